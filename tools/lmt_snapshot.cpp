// Renders the plug-in editor of a fresh instance into a PNG file after setting the values
// given on the command line and letting the message loop settle: headless, or in a window
// on the display with audio running through the instance as a host would run it.
//
//   lmt_snapshot OUT.png [options] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...] [then ...]

#include "chart/handles/ChartHandle.h"
#include "chart/panel/ChartPanel.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "panels/LmtFftSettingsWindowHolder.h"
#include "tests/support/FindComponent.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/RealTimeAudioFeed.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include "tests/support/TolerateXErrors.h"
#include "tools/ToolOutput.h"
#include <cmath>
#include <iostream>
#include <optional>

namespace
{
    // The limits and defaults in this text are written by hand and must follow the code: the waits
    // of 300 and 2500 ms are set in main, the shot count and interval in Options, and the index
    // limits come from the parameter tables. The list of non-automatable values is printed
    // separately from those tables.
    const char* usage =
        "usage: lmt_snapshot OUT.png [options] [a.INDEX=VALUE ...] [n.INDEX=VALUE ...] [then VALUES ...]\n"
        "\n"
        "Renders a fresh instance's editor into OUT.png and prints the image size.\n"
        "  scale=S         SCALE FACTOR (non-automatable 4), 0.5 .. 2.0; default 1.15\n"
        "  strip=0|1       SNAPSHOT VISIBLE (non-automatable 5)\n"
        "  hints=0|1       HINTS VISIBLE (non-automatable 52)\n"
        "  a.INDEX=VALUE   automatable value INDEX (0..85) in plain units within the parameter's\n"
        "                  range, e.g. a.27=-3.5 (lmt_preset --help and lmt_response --help name them)\n"
        "  n.INDEX=VALUE   non-automatable value INDEX (0..56, listed below) of the value's type:\n"
        "                  true/false (or 1/0), a whole number, a number, text, or a list of numbers\n"
        "                  [X,Y], within the range given; e.g. n.1=1 (SELECTED CHANNEL),\n"
        "                  n.12=true n.46=[400,200] (the analyser's cursor read-out at that point)\n"
        "  window=1        show the editor in a window (needs a display, e.g. xvfb-run -a): the\n"
        "                  display's frames then run the fades and the analyser\n"
        "  settings=1      render the analyser settings window's content in place of the editor,\n"
        "                  at the size the editor opens it (720 x 200 times SCALE FACTOR); with\n"
        "                  window=1 the editor opens the real window (ANALYSER SETTINGS WINDOW OPEN)\n"
        "  signal=KIND     prepare the instance (48 kHz, 512 samples) and run audio through it\n"
        "                  in real time: noise (white), sine (1 kHz), or noise+sine\n"
        "  wait=MS         how long the message loop runs before the first image (default 300,\n"
        "                  2500 with a signal: the analyser starts within a second of the\n"
        "                  processor becoming ready)\n"
        "  shots=N         N images, OUT-1.png .. OUT-N.png, interval ms apart (default 1)\n"
        "  interval=MS     time between images (default 100)\n"
        "  then            the values after it are applied once the wait is over, just\n"
        "                  before the first image (to catch a fade on its way)\n"
        "  hover=MASK      the pointer rests on the handle of the band MASK (a section mask of the\n"
        "                  channel shown, e.g. 8 for EQ2) after a click on it, so its value box shows\n"
        "  press=MASK      the mouse is held on the band's handle\n"
        "  drag=MASK:DX,DY the band's handle is held and dragged DX, DY chart units (up is negative)\n"
        "                  The pointer acts once the wait is over and the later values are set;\n"
        "                  where it ends up is printed in the image's pixels.\n"
        "Values are applied in the order given, after the editor is open. Without a window\n"
        "the chart's fades are taken to their ends before each image. Bad input prints the\n"
        "reason and exits with 2.\n";

    enum class ValueType { boolean, whole, number, text, list };

    // The type is taken from the default value in the table, so how that default is stored decides
    // what the command line accepts: a default stored as the integer 1 takes whole numbers only,
    // one stored as 1.0 takes fractions too. Whatever matches no test counts as text.
    ValueType typeOf (int index)
    {
        const auto v = nonAutomatableDefaultFor (index);

        if (v.isBool())     return ValueType::boolean;
        if (v.isInt() || v.isInt64())   return ValueType::whole;
        if (v.isDouble())   return ValueType::number;
        if (v.isArray())    return ValueType::list;
        return ValueType::text;
    }

    const char* typeName (ValueType type)
    {
        switch (type)
        {
            case ValueType::boolean:    return "true/false";
            case ValueType::whole:      return "whole number";
            case ValueType::number:     return "number";
            case ValueType::list:       return "[numbers]";
            case ValueType::text:       return "text";
        }

        return "";
    }

    // The non-automatable values whose numbers have a range of their own.
    std::optional<juce::Range<double>> rangeOf (int index)
    {
        // These limits are used both for the help list and for refusing input, so the two agree.
        // The first group takes its limits from the shared table; the others are set here.
        switch (index)
        {
            case SCALE_FACTOR: case ANALYSER_RESOLUTION: case ANALYSER_SPEED: case ANALYSER_SLOPE:
            case ANALYSER_ZOOM: case FILTER_AUDITION_LEFT: case FILTER_AUDITION_RIGHT:
            {
                const auto r = nonAutomatableRangeFor (index);
                return juce::Range<double> (r.start, r.end);
            }

            case SELECTED_CHANNEL: case CHANNEL_FOCUS: case HARDWARE_AB: case LEVEL_METER_TYPE: case GRAPH_SCALE:
                return juce::Range<double> (0.0, 1.0);

            case ANALYSER_I_O_ROUTE_ID:
                return juce::Range<double> (0.0, 3.0);

            default:
                // This relies on the level values being numbered without a gap from IN_LVL_PEAK_L
                // to OUT_LVL_RMS_PH_R. A value inserted between them would get the decibel range
                // as well.
                if (index >= IN_LVL_PEAK_L && index <= OUT_LVL_RMS_PH_R)
                    return juce::Range<double> (-120.0, 20.0);

                // No range means that only the type of the value is checked.
                return std::nullopt;
        }
    }

    juce::String numberText (double value)
    {
        // Zeros go before the point, and the point keeps the zeros of the whole part: 20 becomes
        // "20.0000", then "20.", then "20", while 0.5 becomes "0.5000" and then "0.5".
        return juce::String (value, 4, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    void printNonAutomatableList (std::ostream& out)
    {
        out << "\nNon-automatable values (n.INDEX), with their type and range:\n";

        for (int i = 0; i < numNonAutomatableParams; ++i)
        {
            juce::String line;
            line << "  " << juce::String (i).paddedLeft (' ', 2) << "  " << nonAutomatableParamName (i).paddedRight (' ', 30)
                 << typeName (typeOf (i));

            if (const auto range = rangeOf (i))
                line << " " << numberText (range->getStart()) << ".." << numberText (range->getEnd());

            out << line << "\n";
        }
    }

    // The mask picks the band's handle on the chart. The travel is in chart units and is filled in
    // for a drag only.
    struct Pointer
    {
        enum class Kind { none, hover, press, drag };
        Kind kind = Kind::none;
        int mask = 0;
        juce::Point<float> travel;
    };

    struct Options
    {
        bool window = false;
        bool settings = false;
        juce::String signal;
        // A negative wait means none was given; main then picks one that depends on the signal. An
        // explicit wait=0 is therefore kept as 0.
        int waitMs = -1;
        int shots = 1;
        int intervalMs = 100;
        Pointer pointer;
    };

    // For hover and press the whole text is the mask, so "8:3" fails on the colon. For a drag,
    // "8:40,-30" gives mask 8 and travel 40, -30. A failure returns false with the reason in
    // error.
    bool parsePointer (const juce::String& key, const juce::String& text, Pointer& pointer, juce::String& error)
    {
        const auto maskText = key == "drag" ? text.upToFirstOccurrenceOf (":", false, false) : text;
        const auto travel = text.fromFirstOccurrenceOf (":", false, false);

        // The length limit of seven digits keeps the mask well within an int, and zero is refused
        // because it names no band.
        if (! maskText.containsOnly ("0123456789") || maskText.isEmpty() || maskText.length() > 7 || maskText.getIntValue() <= 0)
        {
            error = key + " needs a band's section mask such as 8 (not \"" + text + "\")";
            return false;
        }

        pointer.mask = maskText.getIntValue();
        pointer.kind = key == "hover" ? Pointer::Kind::hover : key == "press" ? Pointer::Kind::press : Pointer::Kind::drag;

        if (pointer.kind == Pointer::Kind::drag)
        {
            const auto x = travel.upToFirstOccurrenceOf (",", false, false), y = travel.fromFirstOccurrenceOf (",", false, false);

            // The text is split at the first comma, so a third number ends up in the DY part,
            // where its comma is refused.
            if (! travel.contains (",") || x.isEmpty() || y.isEmpty() || ! x.containsOnly ("-.0123456789") || ! y.containsOnly ("-.0123456789"))
            {
                error = "drag needs MASK:DX,DY such as 8:40,-30 (not \"" + text + "\")";
                return false;
            }

            pointer.travel = { x.getFloatValue(), y.getFloatValue() };
        }

        return true;
    }

    // The return value says whether the key is an option at all, not whether its value is good; a
    // bad value is reported through error alone. False passes the argument on to parseSetting. A
    // field may be written even when its text is bad, so the caller must stop on an error before
    // using the options.
    bool parseOption (const juce::String& arg, Options& options, juce::String& error)
    {
        const auto key = arg.upToFirstOccurrenceOf ("=", false, false);
        const auto text = arg.fromFirstOccurrenceOf ("=", false, false);

        if (key == "window" || key == "settings")
        {
            if (text != "0" && text != "1")
                error = key + " must be 0 or 1";

            (key == "window" ? options.window : options.settings) = text == "1";
        }
        else if (key == "signal")
        {
            if (text != "noise" && text != "sine" && text != "noise+sine")
                error = "signal must be noise, sine or noise+sine";

            options.signal = text;
        }
        else if (key == "hover" || key == "press" || key == "drag")
        {
            // The result can be dropped here, because parsePointer sets error each time it returns
            // false.
            parsePointer (key, text, options.pointer, error);
        }
        else if (key == "wait" || key == "shots" || key == "interval")
        {
            const auto value = text.getIntValue();

            // Six digits at most keep the number within an int. Zero is allowed for wait and
            // interval but not for shots, which needs at least one image.
            if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 6 || value > 600000
                 || (key == "shots" && (value < 1 || value > 100)))
                error = key + " must be a whole number " + (key == "shots" ? "1..100" : "0..600000 (ms)") + " (not \"" + text + "\")";

            (key == "wait" ? options.waitMs : key == "shots" ? options.shots : options.intervalMs) = value;
        }
        else
        {
            return false;
        }

        return true;
    }

    // For an automatable index the value is a double in plain units. For a non-automatable one it
    // has the type that parseNonAutomatable chose from the value's default.
    struct Setting
    {
        bool automatable;
        int index;
        juce::var value;
    };

    bool parseNumber (const juce::String& text, double& result)
    {
        const auto t = text.trim();

        // The character test keeps out words such as "inf" and "nan", and the digit test keeps out
        // a lone sign or point. A number too large to hold is left to the finite test.
        if (t.isEmpty() || ! t.containsOnly ("-+.0123456789eE") || ! t.containsAnyOf ("0123456789"))
            return false;

        result = t.getDoubleValue();
        return std::isfinite (result);
    }

    // A value as the type of the non-automatable index takes it; an error when it does not fit.
    juce::var parseNonAutomatable (int index, const juce::String& text, juce::String& error)
    {
        // Failure is told through error alone, as an empty var comes back with it. The caller must
        // therefore pass in an empty error and look at it before using the value.
        const auto name = "n." + juce::String (index) + " (" + nonAutomatableParamName (index) + ")";
        const auto type = typeOf (index);
        const auto range = rangeOf (index);
        double number = 0.0;

        switch (type)
        {
            case ValueType::boolean:
                if (text == "true" || text == "1")      return true;
                if (text == "false" || text == "0")     return false;
                error = name + " must be true or false (not \"" + text + "\")";
                return {};

            case ValueType::text:
                return text;

            case ValueType::list:
            {
                if (! text.startsWith ("[") || ! text.endsWith ("]"))
                {
                    error = name + " must be a list of numbers such as [400,200] (not \"" + text + "\")";
                    return {};
                }

                juce::Array<juce::var> values;

                // The brackets are cut off first: "[400,200]" becomes "400,200", which gives two
                // items. One bad item refuses the whole list.
                for (const auto& item : juce::StringArray::fromTokens (text.substring (1, text.length() - 1), ",", ""))
                {
                    if (! parseNumber (item, number))
                    {
                        error = name + " must be a list of numbers such as [400,200] (not \"" + text + "\")";
                        return {};
                    }

                    values.add (number);
                }

                // The cursor position is a point, so exactly two numbers are needed; other lists
                // may have any length.
                if (index == CHART_CURSOR_XY_COORD && values.size() != 2)
                {
                    error = name + " must be two numbers [X,Y] (not \"" + text + "\")";
                    return {};
                }

                return values;
            }

            case ValueType::whole:
            case ValueType::number:
            {
                const bool whole = type == ValueType::whole;

                // The number must be parsed first, since the later tests read it. A whole value
                // refuses 0.5 because its floor is 0. The range limits themselves are allowed, and
                // an index without a range skips that test.
                if (! parseNumber (text, number) || (whole && number != std::floor (number))
                     || (range && (number < range->getStart() || number > range->getEnd())))
                {
                    error = name + " must be " + (whole ? "a whole number" : "a number")
                              + (range ? " " + numberText (range->getStart()) + ".." + numberText (range->getEnd()) : juce::String())
                              + " (not \"" + text + "\")";
                    return {};
                }

                // The value is stored as an int or a double to match the type of the default.
                return whole ? juce::var ((int) number) : juce::var (number);
            }
        }

        return {};
    }

    // The setting is written only on success. The short keys scale, strip and hints end up as the
    // same kind of setting as the n.INDEX form, so apply needs no case for them.
    bool parseSetting (const juce::String& arg, Setting& setting, juce::String& error)
    {
        const auto key = arg.upToFirstOccurrenceOf ("=", false, false);
        const auto text = arg.fromFirstOccurrenceOf ("=", false, false);

        if (! arg.contains ("=") || text.isEmpty())
        {
            error = "expected KEY=VALUE: " + arg;
            return false;
        }

        if (key == "scale" || key == "strip" || key == "hints")
        {
            if (key == "scale")
            {
                // This uses the same check as n.INDEX for the scale factor, but replaces the
                // message so that it names the key the user typed.
                const auto value = parseNonAutomatable (SCALE_FACTOR, text, error);

                if (error.isNotEmpty())
                {
                    error = "scale must be a number 0.5..2 (not \"" + text + "\")";
                    return false;
                }

                setting = { false, SCALE_FACTOR, value };
                return true;
            }

            if (text != "0" && text != "1")
            {
                error = key + " must be 0 or 1 (not \"" + text + "\")";
                return false;
            }

            setting = { false, key == "strip" ? SNAPSHOT_VISIBLE : HINTS_VISIBLE, juce::var (text == "1") };
            return true;
        }

        if (key.startsWith ("a.") || key.startsWith ("n."))
        {
            const bool automatable = key.startsWith ("a.");
            const auto indexText = key.substring (2);
            const int count = automatable ? numAutomatableParams : numNonAutomatableParams;

            // Three digits are enough for either table and keep the conversion from overflowing.
            // The count itself is refused: with 86 automatable values the last index is 85.
            if (! indexText.containsOnly ("0123456789") || indexText.isEmpty() || indexText.length() > 3
                 || ! juce::isPositiveAndBelow (indexText.getIntValue(), count))
            {
                error = "index out of range 0.." + juce::String (count - 1) + ": " + key;
                return false;
            }

            const auto index = indexText.getIntValue();

            if (automatable)
            {
                const auto range = hostParameterRangeFor (index);
                double number = 0.0;

                if (! parseNumber (text, number) || number < range.start || number > range.end)
                {
                    error = key + " (" + automatableParamName (index) + ") must be a number " + numberText (range.start)
                              + ".." + numberText (range.end) + " (not \"" + text + "\")";
                    return false;
                }

                setting = { true, index, number };
                return true;
            }

            const auto value = parseNonAutomatable (index, text, error);

            if (error.isNotEmpty())
                return false;

            setting = { false, index, value };
            return true;
        }

        error = "unknown argument: " + arg;
        return false;
    }

    // The null listener makes this an editor-style write, so in STEREO a channel's value is copied
    // to the other one. The order of the settings therefore matters: a later value for the other
    // channel replaces the copy.
    void apply (KvParamsManager& params, const Setting& s)
    {
        if (s.automatable)
            params.setAutomatableParam (nullptr, s.index, (float) (double) s.value);
        else
            params.setNonAutomatableParam (nullptr, s.index, s.value);
    }

    /** The pointer's part, as the mouse would deliver it to the chart; gives the chart and
        the press position when the mouse is left held (released after the images). */
    bool actWithPointer (KvParamsManager& params, juce::Component& editor, const Pointer& pointer,
                         ChartPanel*& chart, juce::Point<float>& heldAt, juce::String& error)
    {
        using namespace lmt::test;

        // The chart stays null here, which tells main that no button is held and none has to be
        // released.
        if (pointer.kind == Pointer::Kind::none)
            return true;

        chart = findComponent<ChartPanel> (editor);
        auto* handle = chart != nullptr ? chart->getRoot().getHandleFor (pointer.mask) : nullptr;

        if (handle == nullptr)
        {
            error = "no band " + juce::String (pointer.mask) + " on the channel shown";
            return false;
        }

        // No real mouse enters the editor, so the two mouse-over values are set by hand before the
        // chart receives its events.
        params.setNonAutomatableParam (nullptr, MOUSE_OVER_EDITOR, true);
        params.setNonAutomatableParam (nullptr, MOUSE_OVER_CHART, true);
        // The press point is in the chart's own coordinates, as the mouse events need it. For the
        // printed line it is converted to the editor's coordinates, which match the pixels of an
        // editor image taken at scale 1. For a drag the end point is printed.
        const auto at = handle->getBounds().getCentre() - handle->getPointerOffset();
        const auto inImage = editor.getLocalPoint (chart, at + (pointer.kind == Pointer::Kind::drag ? pointer.travel : juce::Point<float>()));
        std::cout << "pointer at " << juce::roundToInt (inImage.x) << "," << juce::roundToInt (inImage.y) << " (image pixels)" << std::endl;
        chart->mouseMove (mouseEvent (*chart, at));
        chart->mouseDown (mouseEvent (*chart, at, leftButtonWith (0), at));

        // A hover is a full click followed by another move, so the pointer rests on the handle
        // with no button down. Clearing the chart keeps main from releasing the button a second
        // time.
        if (pointer.kind == Pointer::Kind::hover)
        {
            chart->mouseUp (mouseEvent (*chart, at, {}, at));
            chart->mouseMove (mouseEvent (*chart, at));
            chart = nullptr;
            return true;
        }

        if (pointer.kind == Pointer::Kind::drag)
        {
            // Each step is measured from the press point, not from the step before. A travel of
            // 40,-30 passes 5,-3.75 first and reaches exactly 40,-30 at step eight.
            for (int step = 1; step <= 8; ++step)
                chart->mouseDrag (mouseEvent (*chart, at + pointer.travel * ((float) step / 8.0f), leftButtonWith (0), at));
        }

        // The button stays down for the images, and main needs this end point to release it at the
        // place where the drag stopped.
        heldAt = at + (pointer.kind == Pointer::Kind::drag ? pointer.travel : juce::Point<float>());
        return true;
    }

    // Without a display no frame comes to run the chart's fades: they are taken to their ends.
    void finishChartFades (juce::Component& component)
    {
        if (auto* chart = lmt::test::findComponent<ChartPanel> (component))
            chart->finishFades();
    }

    // The file of one shot: OUT.png itself, or OUT-1.png, OUT-2.png ... for several.
    juce::File shotFile (const juce::File& target, int shot, int shots)
    {
        // The check before rendering and the write afterwards both take their name from here, so
        // the files checked are the files written.
        return shots == 1 ? target
                          : target.getSiblingFile (target.getFileNameWithoutExtension() + "-" + juce::String (shot) + target.getFileExtension());
    }
}

int main (int argc, char** argv)
{
    if (argc >= 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage;
        printNonAutomatableList (std::cout);
        return 0;
    }

    // An equals sign in the first argument suggests that the file name was left out, as in
    // "lmt_snapshot scale=1", so it is refused instead of creating a file of that name.
    if (argc < 2 || juce::String (argv[1]).contains ("=") || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "lmt_snapshot: the first argument is the PNG file to write\n\n" << usage;
        return 2;
    }

    std::vector<Setting> settings, laterSettings;
    Options options;
    bool later = false;

    for (int i = 2; i < argc; ++i)
    {
        Setting s;
        juce::String error;

        // Only values are affected by "then". Options go into one shared set, so wait or shots has
        // the same effect before or after it.
        if (juce::String (argv[i]) == "then")
        {
            later = true;
            continue;
        }

        // An option with a good value is finished here. With a bad value, error is already set and
        // the test below reports it without calling parseSetting, which would overwrite the
        // reason.
        if (parseOption (argv[i], options, error) && error.isEmpty())
            continue;

        if (error.isNotEmpty() || ! parseSetting (argv[i], s, error))
        {
            std::cerr << "lmt_snapshot: " << error << " (lmt_snapshot --help lists the arguments)\n";
            return 2;
        }

        (later ? laterSettings : settings).push_back (s);
    }

    if (options.window && ! lmt::test::haveDisplay())
    {
        std::cerr << "lmt_snapshot: window=1 needs a display (DISPLAY is not set)\n";
        return 2;
    }

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // Every target is checked before anything is rendered, so a refused file stops the run before
    // the first image of a series is written.
    for (int shot = 1; shot <= options.shots; ++shot)
        if (! ToolOutput::mayWrite ("lmt_snapshot", shotFile (target, shot, options.shots)))
            return ToolOutput::refusedExitCode;

    if (options.waitMs < 0)
        options.waitMs = options.signal.isNotEmpty() ? 2500 : 300;

    juce::ScopedJuceInitialiser_GUI juce;
    // The result stays at failure until the image stage is reached.
    int result = 1;

    {
        // The instance lives in an inner block so that on the normal path it is destroyed before
        // the shared JUCE objects are deleted after the block.
        LumentropePluginInstance instance;
        using Feed = lmt::test::RealTimeAudioFeed;
        std::unique_ptr<Feed> feed;

        if (options.signal.isNotEmpty())
        {
            // The instance must be prepared before the feed is made, because the feed runs audio
            // through it with this sample rate and block size.
            instance.prepareToPlay (Feed::sampleRate, Feed::blockSize);
            feed = std::make_unique<Feed> (instance, options.signal == "noise" ? Feed::Signal::noise
                                                   : options.signal == "sine" ? Feed::Signal::sine
                                                                              : Feed::Signal::noiseAndSine);
        }

        // createEditor hands over ownership. The editor works on the instance, so it has to be
        // destroyed first.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditor());

        if (options.window)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        // The settings window's content, made before the values so that it follows them.
        std::unique_ptr<LmtFftSettingsComponent> settingsContent;

        // With a window the editor is asked to open its real settings window, which is looked up
        // after the wait. Without one the content is built directly on the same parameters.
        if (options.settings && options.window)
            instance.getParams().setNonAutomatableParam (nullptr, ANALYSER_SETTINGS_WINDOW_OPEN, true);
        else if (options.settings)
            settingsContent = std::make_unique<LmtFftSettingsComponent> (&instance.getParams());

        for (auto& s : settings)
            apply (instance.getParams(), s);

        // Queued updates (stereo linking, host parameter hand-backs, animations) settle.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (options.waitMs);

        // The message loop does not run between these writes and the pointer's part, so a fade
        // they start can still be caught on its way.
        for (auto& s : laterSettings)
            apply (instance.getParams(), s);

        ChartPanel* heldChart = nullptr;
        juce::Point<float> heldAt;
        juce::String pointerError;

        // The pointer acts after the later values because the handle is looked up on the channel
        // shown at that moment, which those values may have changed.
        if (! actWithPointer (instance.getParams(), *editor, options.pointer, heldChart, heldAt, pointerError))
        {
            std::cerr << "lmt_snapshot: " << pointerError << std::endl;
            settingsContent.reset();
            editor.reset();
            juce::DeletedAtShutdown::deleteAll();
            return 2;
        }

        // In a window the display's frames need time to run the fades the pointer started. Without
        // one a short run for queued messages is enough, as the fades are taken to their ends
        // before each image.
        if (options.pointer.kind != Pointer::Kind::none)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (options.window ? 400 : 30);

        result = 0;
        juce::Component* shown = editor.get();

        if (settingsContent != nullptr)
        {
            // The scale is read back from the parameters, so a value given either as scale or as
            // n.INDEX counts. At 1.15 the content becomes 828 x 230 pixels.
            const auto scale = (float) (double) instance.getParams().getNonAutomatableParam (SCALE_FACTOR);
            settingsContent->setSize (juce::roundToInt (720.0f * scale), juce::roundToInt (200.0f * scale));
            settingsContent->resized();   // the scale may have changed at an unchanged size
            shown = settingsContent.get();
        }
        else if (options.settings)
        {
            auto* lumentropeEditor = dynamic_cast<LumentropeAudioProcessorEditor*> (editor.get());
            auto* window = lumentropeEditor != nullptr ? lumentropeEditor->getAnalyserSettings().getWindow() : nullptr;

            // A missing window leaves nothing to show, so the image loop is skipped, but the
            // cleanup below still runs.
            if (window == nullptr)
            {
                std::cerr << "lmt_snapshot: the analyser settings window did not open" << std::endl;
                result = 1;
            }

            shown = window != nullptr ? &window->getContent() : nullptr;
        }

        for (int shot = 1; shown != nullptr && shot <= options.shots; ++shot)
        {
            // The first image needs no extra time unless later values were set, as the wait has
            // already passed. With later values and interval=50, three shots come roughly 50, 100
            // and 150 ms after them.
            if (laterSettings.size() > 0 || shot > 1)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (options.intervalMs);

            if (! options.window)
                finishChartFades (*editor);

            // The scale of 1 gives one image pixel per component unit; SCALE FACTOR is already
            // part of the component's size.
            const auto image = shown->createComponentSnapshot (shown->getLocalBounds(), true, 1.0f);
            const auto out = shotFile (target, shot, options.shots);

            if (const auto written = ToolOutput::writePng (out, image); written.wasOk())
            {
                std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << "x" << image.getHeight() << ")" << std::endl;
            }
            else
            {
                // One failed write makes the exit code 1, but the remaining shots are still tried.
                std::cerr << "lmt_snapshot: cannot write " << written.getErrorMessage() << std::endl;
                result = 1;
            }
        }

        // The button is released only after the last image, so every shot shows the handle held.
        if (heldChart != nullptr)
            heldChart->mouseUp (lmt::test::mouseEvent (*heldChart, heldAt, {}, heldAt));

        // The order matters: the feed goes first because it runs audio through the instance, then
        // the components that use its parameters. Resources are released last, and only if they
        // were prepared.
        feed.reset();
        settingsContent.reset();
        editor.reset();

        if (options.signal.isNotEmpty())
            instance.releaseResources();
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
