// Several instances of the built .vst3 side by side in one process, as a DAW with several tracks
// holds them, each with its editor on screen, and as many stand-in units, none chosen yet: each
// instance asks for its device selector once a second. Through the X server, as a user's hand
// and keyboard:
//   - every editor shows its own selector, under its own USB icon;
//   - in every editor in turn, while the others keep asking for theirs: a knob dragged across a
//     second is one gesture holding every value of the drag, heard by that instance's host only;
//     three wheel notches are one gesture; a frequency typed into a handle's value box arrives;
//     a click on the USB icon closes the selector and opens a fresh one at once;
//   - each editor's analyser settings window opens and closes alone;
//   - CONNECT in one editor, held across a second, while the others' selectors show, takes that
//     unit for that instance only, until every instance holds a unit of its own; each unit's knob
//     then reaches its own instance's host and no other;
//   - once no instance asks any more, a selector opened at the USB icon closes as a popup menu
//     does: at Escape, at a press in another editor or in a window of the host's own, and when
//     the host hides its editor's window;
//   - a message box over one editor keeps that editor waiting while another instance shows one
//     (a click in it reaches nothing), is answered in its own editor only, and goes when the host
//     hides the editor's window and comes back with it, still waiting for its answer, also while
//     another instance asks and is answered meanwhile;
//   - a session reopened (the state given back to an instance) closes no gesture it never opened;
//   - editors closed in either order and an instance released while another's editor is open
//     leave the others working; every host heard every gesture it was told of begun and ended;
//   - once the host let everything go, no thread of the plug-in is left and the module unloads.
//
//   LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so LMT_UNIT_STUB_SERIALS=42,1001
//     xvfb-run -a -s "-screen 0 2400x1400x24" lmt_editors 2 <path to KV Lumentrope.vst3>

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "hardware/platform/HidPlatform.h"
#include "tests/support/HeadlessWithoutDisplay.h"
#include "tools/host/ChartGeometry.h"
#include "tools/host/HeardEdits.h"
#include "tools/host/NoUnitsPlatform.h"
#include "tools/host/ProcessThreads.h"
#include "tools/host/Vst3RunLoopHost.h"
#include "tools/host/X11TestScreen.h"
#include "widgets/MainMenu.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>
#include <dlfcn.h>
#include <fstream>
#include <iostream>
#include <map>

namespace
{
    int passed = 0, failed = 0;

    void check (bool condition, const juce::String& what)
    {
        ++(condition ? passed : failed);
        std::cout << (condition ? "PASS " : "FAIL ") << what << std::endl;
    }

    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Runs the message loop until done says so or the time is up (a box's window follows its
    // editor's a few frames late, later still on a loaded machine); the check comes after.
    void pumpUntil (const std::function<bool()>& done, int ms)
    {
        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; ! done() && juce::Time::getMillisecondCounter() < end;)
            pump (20);
    }

    // Under a sanitizer the plug-in runs several times slower: the waits for what its editor
    // shows (a value box, its text field opening) grow with it.
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr int slowness = 4;
   #else
    constexpr int slowness = 1;
   #endif

    using Call = Vst3RunLoopHost::Call;
    using Kind = Call::Kind;

    //==============================================================================
    // The stand-in units, preloaded: their knobs are turned through the control FIFO, and the
    // log names every unit opened.
    struct StandInUnits
    {
        juce::File fifo, log;
        juce::StringArray serials;

        void send (const juce::String& line) const
        {
            for (int i = 0; i < 200 && ! fifo.exists(); ++i)
                pump (10);

            std::ofstream out (fifo.getFullPathName().toStdString());
            out << line << std::endl;
        }

        // The log's lines without the time and round the stand-in ends each with
        // (" | 12.345 s | round 0").
        juce::StringArray logLines() const
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());

            for (auto& line : lines)
                line = line.upToFirstOccurrenceOf (" | ", false, false);

            return lines;
        }

        // The serial of the first unit opened after the log had that many lines, or empty.
        juce::String openedSince (int lines) const
        {
            const auto now = logLines();

            for (int i = lines; i < now.size(); ++i)
                if (now[i].startsWith ("open "))
                    return now[i].fromFirstOccurrenceOf ("open ", false, false).trim();

            return {};
        }
    };

    //==============================================================================
    // The bar's controls where the product's menu bar lays them out (design units, the bar
    // 1250 x 31), taken from the menu itself, built once on a reference instance that sees no
    // units.
    struct BarLayout
    {
        juce::Point<float> usb, analyserSettings, snapshotNumber;

        static BarLayout measure()
        {
            HidPlatform::setDefault (std::make_shared<NoUnitsPlatform>());
            LumentropePluginInstance reference;
            MainMenu menu (reference.getParams(), reference);
            menu.setBounds (0, 0, 1250, KvMainMenu::barHeight);
            return { menu.getUsbButton().getBounds().toFloat().getCentre(),
                     menu.getAnalyserSettingsButton().getBounds().toFloat().getCentre(),
                     menu.getSnapshotNumberButton().getBounds().toFloat().getCentre() };
        }
    };

    // One instance's editor on the screen: its window's corner, the editor's scale and where the
    // root view starts (the view fills the editor's bottom, 1250 x 706 design units).
    struct EditorPlace
    {
        int x = 0, y = 0, width = 0, height = 0;

        double scale() const    { return width / 1250.0; }
        double top() const      { return height - 706.0 * scale(); }

        // A point of the menu bar, or of the root view, in design units.
        juce::Point<int> bar (double px, double py) const     { return { x + juce::roundToInt (px * scale()), y + juce::roundToInt (py * scale()) }; }
        juce::Point<int> view (double px, double py) const    { return { x + juce::roundToInt (px * scale()), y + juce::roundToInt (top() + py * scale()) }; }

        juce::Rectangle<int> area() const                     { return { x, y, width, height }; }
    };

    // Where the device selector lies with that many rows: right under the bar, six units in from
    // the right edge of the root view (its rows 270 x 24 design units), and a row's CONNECT
    // button (98 wide, 100 in from the row's right end).
    juce::Rectangle<int> selectorArea (const EditorPlace& e, int rows)
    {
        const auto a = e.view (973.0, 1.0), b = e.view (1243.0, 1.0 + 24.0 * rows);
        return { a.x, a.y, b.x - a.x, b.y - a.y };
    }

    juce::Point<int> connectButton (const EditorPlace& e, int row)     { return e.view (1192.0, 24.0 * row + 13.0); }

    // The share of pixels that differ clearly (by more than threshold in a colour) between two
    // grabs of the same area.
    double differingShare (const std::vector<unsigned int>& a, const std::vector<unsigned int>& b, int threshold = 24)
    {
        if (a.empty() || a.size() != b.size())
            return 0.0;

        size_t differing = 0;

        for (size_t i = 0; i < a.size(); ++i)
        {
            for (int shift : { 0, 8, 16 })
            {
                if (std::abs ((int) ((a[i] >> shift) & 0xff) - (int) ((b[i] >> shift) & 0xff)) > threshold)
                {
                    ++differing;
                    break;
                }
            }
        }

        return (double) differing / (double) a.size();
    }

    juce::String percent (double share)     { return juce::String (share * 100.0, 1) + " %"; }

    //==============================================================================
    // Calls into the host (begin, value, end) on any parameter, by every instance but one.
    int editsElsewhere (const std::vector<std::vector<Call>>& all, int but)
    {
        int edits = 0;

        for (size_t j = 0; j < all.size(); ++j)
            if ((int) j != but)
                edits += (int) std::count_if (all[j].begin(), all[j].end(), [] (const Call& c)
                {
                    return c.kind == Kind::beginEdit || c.kind == Kind::performEdit || c.kind == Kind::endEdit;
                });

        return edits;
    }

    //==============================================================================
    class SideBySide
    {
    public:
        SideBySide (int numInstances, const juce::String& bundlePath, StandInUnits u)
            : count (numInstances), path (bundlePath), units (std::move (u)), layout (BarLayout::measure())
        {
        }

        int run()
        {
            screen = X11TestScreen::open();

            if (screen == nullptr)
            {
                check (false, "an X display with XTest for the editors (run under xvfb-run)");
                return 1;
            }

            // The stand-in's own control thread starts with its first use, here: it is the
            // stand-in library's, not the plug-in's.
            if (auto* init = reinterpret_cast<int (*)()> (dlsym (RTLD_DEFAULT, "hid_init")))
                init();

            // This program's own timer thread, which the small host's run loop uses, starts
            // with the first turn of the message loop.
            pump (100);
            const auto threadsBefore = ProcessThreads::current();

            if (! openEverything())
                return finish();

            // The instances ask for their selectors from the first second on.
            pump (2500);
            checkEverySelectorShows();

            for (int i = 0; i < count; ++i)
                checkOneEditorWhileTheOthersAsk (i);

            checkAnalyserWindows();
            checkConnectingOneByOne();
            checkUnitKnobsReachTheirOwnInstance();
            checkSelectorClosesAsAPopupMenu();
            checkMessageBoxesStayWithTheirEditors();
            checkReopenedSession();
            checkClosingAndReleasingInAnyOrder();
            checkGesturesBalanced();

            host.release();
            checkNothingLeft (threadsBefore);
            return finish();
        }

    private:
        bool openEverything()
        {
            juce::String error;

            if (! host.load (path, error))
            {
                std::cerr << "lmt_editors: cannot load " << path << ": " << error << std::endl;
                return false;
            }

            for (int i = 1; i < count; ++i)
            {
                if (host.addInstance (error) != i)
                {
                    check (false, "instance " + juce::String (i + 1) + " is made in the same process (" + error + ")");
                    return false;
                }
            }

            history.resize ((size_t) count);
            places.resize ((size_t) count);

            // A window manager, where one runs, places windows as asked once it has started (until
            // then it takes a new window as one it found on the screen, and frames it where it lies).
            screen->waitForWindowManager();

            // Two editors a row, each in a window of its own.
            for (int i = 0; i < count; ++i)
            {
                auto& place = places[(size_t) i];
                place.x = (i % 2) * 1200;
                place.y = (i / 2) * 700;
                const auto window = screen->createWindow (hostWindowWidth, 690, place.x, place.y, X11TestScreen::Placement::keptWhereAsked);
                hostWindows.push_back (window);
                const bool opened = host.openEditor (i, window, place.width, place.height);
                takePlaceOnScreen (place, window);
                check (opened && place.width > 0 && place.height > 0,
                       "editor " + juce::String (i + 1) + " opens in its own window (" + juce::String (place.width) + "x"
                         + juce::String (place.height) + " at " + juce::String (place.x) + ", " + juce::String (place.y) + ")");

                if (! opened)
                    return false;
            }

            parkPointer();
            return true;
        }

        int finish()
        {
            std::cout << passed << " passed, " << failed << " failed" << std::endl;
            return failed == 0 ? 0 : 1;
        }

        juce::String name (int i) const     { return "editor " + juce::String (i + 1); }

        // Where the keyboard is, for a check that fails.
        juce::String keyboardHolder()
        {
            const auto focus = screen->keyboardFocusWindow();

            for (size_t i = 0; i < hostWindows.size(); ++i)
                if (screen->isWithin (focus, hostWindows[i]))
                    return "in " + name ((int) i) + "'s window" + (focus == hostWindows[i] ? "" : " (its view)");

            return "elsewhere (" + juce::String::toHexString ((juce::int64) focus) + ")";
        }

        // The calls each host heard since it was last asked; every one is kept for the balance
        // check at the end.
        std::vector<std::vector<Call>> takeAll()
        {
            std::vector<std::vector<Call>> all ((size_t) count);

            for (int i = 0; i < count; ++i)
            {
                all[(size_t) i] = host.takeCalls (i);
                auto& kept = history[(size_t) i];
                kept.insert (kept.end(), all[(size_t) i].begin(), all[(size_t) i].end());
            }

            return all;
        }

        // The calls each host heard from now until that parameter's gesture in instance i has
        // ended, and a moment more; a minute at most (a hang bound: a busy machine delivers the
        // end of a gesture late, never sooner than the editor says).
        std::vector<std::vector<Call>> takeUntilGestureEnds (int i, juce::int64 parameter)
        {
            std::vector<std::vector<Call>> all ((size_t) count);
            const auto collect = [&]
            {
                const auto more = takeAll();

                for (size_t j = 0; j < more.size(); ++j)
                    all[j].insert (all[j].end(), more[j].begin(), more[j].end());
            };

            pumpUntil ([&] { collect(); return editsOf (all[(size_t) i], parameter, false).calls.contains ("end"); }, 60000);
            pump (300);
            collect();
            return all;
        }

        // Away from every editor, so that nothing is hovered.
        void parkPointer()
        {
            screen->moveTo (2390, 1390);
            pump (100);
        }

        void clickAt (juce::Point<int> p, int holdMs = 120)
        {
            screen->moveTo (p.x, p.y);
            pump (150);
            screen->pressLeft();
            pump (holdMs);
            screen->releaseLeft();
            // A window manager takes each press first (to give the keyboard to the window pressed
            // in) and passes it on when it gets to it: late on a busy machine.
            screen->waitForWindowManager();
            pump (300);
        }

        std::vector<unsigned int> grabSelector (int i, int rows)
        {
            const auto a = selectorArea (places[(size_t) i], rows);
            return screen->grab (a.getX(), a.getY(), a.getWidth(), a.getHeight());
        }

        //==============================================================================
        void checkEverySelectorShows()
        {
            for (int i = 0; i < count; ++i)
                selectorsShown.push_back (grabSelector (i, count));
        }

        void checkOneEditorWhileTheOthersAsk (int i)
        {
            const auto& e = places[(size_t) i];
            const auto gain = host.findParameterId ("EQ2 L gain");
            double eq2Gain = 0.0;
            takeAll();

            // A knob dragged up in eight steps over more than a second: its own selector and the
            // others' are asked for meanwhile.
            {
                const auto knob = e.view (279.0 + 69.0, 665.0 + 20.5);
                screen->moveTo (knob.x, knob.y);
                pump (150);
                screen->pressLeft();
                // The steps follow once the press has reached the editor: a window manager holds
                // the pointer still until it has passed the press on, and the server merges moves
                // made meanwhile into one.
                screen->waitForWindowManager();
                pump (150);

                for (int step = 1; step <= 8; ++step)
                {
                    screen->moveTo (knob.x, knob.y - juce::roundToInt (6 * step * e.scale()));
                    pump (160);
                }

                screen->releaseLeft();
                screen->waitForWindowManager();

                const auto all = takeUntilGestureEnds (i, gain);
                const auto heard = editsOf (all[(size_t) i], gain, false);
                const auto elsewhere = editsElsewhere (all, i);

                check (heard.isOneGesture() && heard.values.size() >= 7 && elsewhere == 0,
                       name (i) + ": a drag on EQ2's gain knob across the selectors' requests is one gesture with every step's value ("
                         + juce::String ((int) heard.values.size()) + " of 8: " + heard.text() + "), none heard by another instance ("
                         + juce::String (elsewhere) + "; its window taken at " + juce::String (e.x) + ", " + juce::String (e.y) + ", now at "
                         + juce::String (screen->screenPositionOf (hostWindows[(size_t) i]).first) + ", "
                         + juce::String (screen->screenPositionOf (hostWindows[(size_t) i]).second) + ")");
            }

            // Three wheel notches on the same knob.
            {
                const auto knob = e.view (279.0 + 69.0, 665.0 + 20.5);
                screen->moveTo (knob.x, knob.y);
                pump (300);
                takeAll();

                for (int n = 0; n < 3; ++n)
                {
                    screen->wheelNotch (true);
                    pump (150);
                }

                const auto all = takeUntilGestureEnds (i, gain);
                const auto heard = editsOf (all[(size_t) i], gain, false);
                const auto elsewhere = editsElsewhere (all, i);

                check (heard.text() == "begin, value, value, value, end" && elsewhere == 0,
                       name (i) + ": three wheel notches on EQ2's gain knob are one gesture of three values (" + heard.text()
                         + "), none heard by another instance (" + juce::String (elsewhere) + ")");

                if (! heard.values.empty())
                    eq2Gain = parameterRangeFor (EQ2_L_GAIN).convertFrom0to1 (heard.values.back());
            }

            checkTypedFrequency (i, eq2Gain);

            // A click on the USB icon while the selector shows: a fresh one is there at once,
            // in the same handling of the click. On a busy machine the editor may show its press
            // (the selector closed) a while before its release: the area is taken once it shows
            // a selector again, as it showed one before (a minute is a hang bound).
            {
                clickAt (e.bar (layout.usb.x, layout.usb.y));
                parkPointer();
                pumpUntil ([&] { return i >= (int) selectorsShown.size()
                                     || differingShare (selectorsShown[(size_t) i], grabSelector (i, count)) < 0.05; }, 60000);
                selectorsAfterUsbClick.push_back (grabSelector (i, count));
            }
        }

        // EQ2 engaged by its on/off button, the pointer on its handle (537 Hz, at the gain the
        // knob was left at) so that the value box shows, a double click on the box's frequency
        // field, then "1000" and Return.
        void checkTypedFrequency (int i, double gainDb)
        {
            const auto& e = places[(size_t) i];
            takeAll();
            clickAt (e.view (279.0 + 69.0, 542.0 + 20.0));

            // Until the band is engaged (the click's gesture has ended; a minute is a hang bound),
            // and a moment more for its handle to show.
            pumpUntil ([&]
            {
                const auto all = takeAll();
                return std::any_of (all[(size_t) i].begin(), all[(size_t) i].end(), [] (const Call& c) { return c.kind == Kind::endEdit; });
            }, 60000);
            pump (300 * slowness);

            using namespace ChartGeometry;
            const auto handleX = chartX (537.0), handleY = chartY (gainDb);
            const auto handle = e.view (chartLeft + handleX, chartTop + handleY);
            const auto fieldPoint = valueFieldOfHandleAt (handleX, handleY);
            const auto field = e.view (fieldPoint.x, fieldPoint.y);
            const auto fieldArea = juce::Rectangle<int> (field.x - 20, field.y - 5, 40, 10);
            const auto grabField = [&] { return screen->grab (fieldArea.getX(), fieldArea.getY(), fieldArea.getWidth(), fieldArea.getHeight()); };

            // The pointer on the handle until its value box shows (a slow run lags behind the
            // pointer; a minute is a hang bound), then on the box's field.
            const auto withoutBox = grabField();
            screen->moveTo (handle.x, handle.y);
            pumpUntil ([&] { return differingShare (withoutBox, grabField()) > 0.2; }, 60000);
            const auto boxShowed = differingShare (withoutBox, grabField()) > 0.2;
            pump (300 * slowness);
            screen->moveTo (field.x, field.y);
            pump (300 * slowness);

            // The field as it shows before its text editor opens: the typing waits for it to open.
            const auto closed = grabField();

            screen->doubleClickLeft();

            // Until the field's text editor shows (a minute is a hang bound).
            const auto fieldOpen = [&] { return differingShare (closed, grabField()) > 0.2; };
            pumpUntil (fieldOpen, 60000);
            const auto opened = fieldOpen();

            pump (300 * slowness);
            takeAll();
            screen->typeText ("1000");
            screen->pressKey ("Return");

            // What the host heard once the typed value's gesture has ended.
            const auto frequency = host.findParameterId ("EQ2 L frequency");
            const auto all = takeUntilGestureEnds (i, frequency);
            const auto heard = editsOf (all[(size_t) i], frequency, false);
            const auto& range = parameterRangeFor (EQ2_L_FREQUENCY);
            const auto expected = (float) range.snapToLegalValue (1000.0);
            const auto typed = heard.values.empty() ? -1.0f : (float) range.convertFrom0to1 (heard.values.back());
            const auto elsewhere = editsElsewhere (all, i);

            check (heard.calls.size() == 3 && heard.isOneGesture() && std::abs (typed - expected) < 0.5f && elsewhere == 0,
                   name (i) + ": 1000 typed into EQ2's frequency field arrives as begin, " + juce::String (expected, 0) + " Hz, end ("
                     + heard.text() + ", " + juce::String (typed, 1) + " Hz), none heard by another instance (" + juce::String (elsewhere)
                     + "; the value box " + (boxShowed ? "showed" : "never showed") + ", its field " + (opened ? "opened" : "never opened")
                     + ", the keyboard " + keyboardHolder() + ")");
            parkPointer();
        }

        //==============================================================================
        std::vector<std::vector<int>> analyserWindows()    { return screen->findWindowsNamed ("KV vOXA Analyser Settings"); }

        // The window centred on that editor.
        bool isOver (const std::vector<int>& window, int i) const
        {
            const auto centre = juce::Point<int> (window[0] + window[2] / 2, window[1] + window[3] / 2);
            return places[(size_t) i].area().contains (centre);
        }

        void checkAnalyserWindows()
        {
            auto toggle = [this] (int i)
            {
                clickAt (places[(size_t) i].bar (layout.analyserSettings.x, layout.analyserSettings.y));
                parkPointer();
            };

            auto describe = [this] (const std::vector<std::vector<int>>& windows)
            {
                juce::StringArray where;

                for (auto& w : windows)
                {
                    int over = -1;

                    for (int i = 0; i < count; ++i)
                        over = isOver (w, i) ? i : over;

                    where.add (over >= 0 ? "over " + name (over) : juce::String ("elsewhere"));
                }

                return juce::String ((int) windows.size()) + " open" + (where.isEmpty() ? "" : ": " + where.joinIntoString (", "));
            };

            // Each icon in turn opens its editor's window, then each in turn closes it again.
            for (int round = 0; round < 2 * count; ++round)
            {
                const auto i = round % count;
                const auto opening = round < count;
                const auto expected = opening ? i + 1 : count - i - 1;
                toggle (i);

                // Until that many windows show, each once its window manager placed it (a minute is a
                // hang bound), and a moment more for one too many.
                std::vector<std::vector<int>> windows;
                long overThis = 0;
                pumpUntil ([&]
                {
                    windows = analyserWindows();
                    overThis = std::count_if (windows.begin(), windows.end(), [&] (auto& w) { return isOver (w, i); });
                    return (int) windows.size() == expected && overThis == (opening ? 1 : 0);
                }, 60000);
                pump (300);
                windows = analyserWindows();
                overThis = std::count_if (windows.begin(), windows.end(), [&] (auto& w) { return isOver (w, i); });

                check ((int) windows.size() == expected && overThis == (opening ? 1 : 0),
                       name (i) + "'s analyser settings icon " + (opening ? "opens one window of its own over it, the others' stay ("
                                                                          : "closes its own window only (")
                         + describe (windows) + ")");
            }

            takeAll();
        }

        //==============================================================================
        // CONNECT on row i of editor i's selector, while the others' show: instance i takes that
        // unit (the rows list the units in the order the stand-in enumerates them); the last
        // instance is left one free unit and takes it by itself. Opening a unit to read its
        // serial number is its first open, attaching it the second.
        void checkConnectingOneByOne()
        {
            for (int i = 0; i + 1 < count; ++i)
            {
                const auto& e = places[(size_t) i];
                // Held across the instance's next request for a fresh selector: the press is not
                // cut short by the rows being rebuilt.
                clickAt (e.bar (layout.usb.x, layout.usb.y));
                clickAt (connectButton (e, i), 1300);
                parkPointer();

                pumpUntil ([&] { return countOpens (units.serials[i]) >= 2; }, 60000);

                check (countOpens (units.serials[i]) == 2,
                       name (i) + ": CONNECT on its selector's row " + juce::String (i + 1) + " while the others' selectors show attaches unit "
                         + units.serials[i] + " (opened " + juce::String (countOpens (units.serials[i])) + " times)");
                pump (1000);
            }

            const auto& lastSerial = units.serials[count - 1];

            pumpUntil ([&] { return countOpens (lastSerial) >= 2; }, 60000);

            check (countOpens (lastSerial) == 2, name (count - 1) + "'s instance takes the one unit left, " + lastSerial + ", by itself");
            pump (1500);

            // No instance asks any more: a click in each editor closes what selector is left.
            for (int i = 0; i < count; ++i)
                clickAt (places[(size_t) i].bar (layout.snapshotNumber.x, layout.snapshotNumber.y));

            parkPointer();

            // Until every selector has gone (a minute is a hang bound).
            pumpUntil ([&]
            {
                for (int i = 0; i < count; ++i)
                {
                    const auto without = grabSelector (i, count);

                    if (differingShare (selectorsShown[(size_t) i], without) <= 0.05
                        || (i < (int) selectorsAfterUsbClick.size() && differingShare (selectorsAfterUsbClick[(size_t) i], without) <= 0.05))
                        return false;
                }

                return true;
            }, 60000);
            pump (300);

            for (int i = 0; i < count; ++i)
            {
                const auto without = grabSelector (i, count);
                const auto shown = differingShare (selectorsShown[(size_t) i], without);
                check (shown > 0.05, name (i) + " showed its own selector under its USB icon while every instance asked for one ("
                                       + juce::String (shown * 100.0, 1) + " % of the area differs from the area without it)");

                if (i < (int) selectorsAfterUsbClick.size())
                {
                    const auto fresh = differingShare (selectorsAfterUsbClick[(size_t) i], without);
                    check (fresh > 0.05, name (i) + ": a click on its USB icon while the selector showed left a fresh selector there at once ("
                                           + juce::String (fresh * 100.0, 1) + " % differs)");
                }
            }

            takeAll();
        }

        int countOpens (const juce::String& serial) const
        {
            const auto lines = units.logLines();
            return (int) std::count (lines.begin(), lines.end(), "open " + serial);
        }

        void checkUnitKnobsReachTheirOwnInstance()
        {
            const auto id = host.findParameterId ("EQ1 L gain");
            takeAll();

            for (int i = 0; i < count; ++i)
            {
                // Knob steps 135 + 10 i: +1.0, +2.0, +3.0 dB ...
                units.send ("@" + units.serials[i] + " knob 11 " + juce::String (135 + 10 * i));
                const auto all = takeUntilGestureEnds (i, id);
                const auto heard = editsOf (all[(size_t) i], id, false);
                const auto expected = (double) (1 + i);
                const auto last = heard.values.empty() ? -100.0 : parameterRangeFor (EQ1_L_GAIN).convertFrom0to1 (heard.values.back());
                juce::StringArray others;

                for (int j = 0; j < count; ++j)
                    if (j != i && ! editsOf (all[(size_t) j], id, false).calls.isEmpty())
                        others.add (name (j) + " (" + editsOf (all[(size_t) j], id, false).text() + ")");

                check (heard.isOneGesture() && std::abs (last - expected) < 0.05 && others.isEmpty(),
                       "unit " + units.serials[i] + "'s EQ1 L gain knob reaches " + name (i) + "'s instance only (" + heard.text()
                         + ", " + juce::String (last, 1) + " dB; also heard by: " + (others.isEmpty() ? juce::String ("none") : others.joinIntoString (", ")) + ")");
            }
        }

        //==============================================================================
        // Every instance holds a unit now and none asks for its selector: it shows only when the
        // user clicks the USB icon, and each way of closing it is seen alone.
        void checkSelectorClosesAsAPopupMenu()
        {
            const auto& e = places[0];
            const auto other = places[1];

            // A window of the host's own, in the gap between the editors' columns (a strip no
            // window manager frames, which would make it wider than the gap).
            const auto gapCentre = (places[0].x + hostWindowWidth + places[1].x) / 2;
            const auto hostWindow = juce::Rectangle<int> (gapCentre - 3, places[0].y + 10, 6, 600);
            screen->createWindow (hostWindow.getWidth(), hostWindow.getHeight(), hostWindow.getX(), hostWindow.getY(),
                                  X11TestScreen::Placement::unmanaged);
            parkPointer();
            pump (300);
            const auto without = grabSelector (0, count);

            struct Closer
            {
                const char* name;
                std::function<void()> act;
            };

            const Closer closers[] {
                { "Escape", [&] { screen->moveTo (e.view (600.0, 300.0).x, e.view (600.0, 300.0).y); pump (100); screen->pressKey ("Escape"); } },
                { "a press in another editor", [&] { clickAt (other.bar (layout.snapshotNumber.x, layout.snapshotNumber.y)); } },
                { "a press in a window of the host's own", [&] { clickAt (hostWindow.getCentre()); } },
                { "the host hiding the editor's window", [&]
                  {
                      screen->setMapped (hostWindows[0], false);
                      pump (400);
                      screen->setMapped (hostWindows[0], true);
                  } },
            };

            for (const auto& closer : closers)
            {
                // Until the selector shows, and until it has gone (a minute is a hang bound each).
                clickAt (e.bar (layout.usb.x, layout.usb.y));
                parkPointer();
                pumpUntil ([&] { return differingShare (grabSelector (0, count), without) > 0.05; }, 60000);
                pump (200);
                const auto shown = differingShare (grabSelector (0, count), without);

                takeAll();
                closer.act();
                parkPointer();
                pumpUntil ([&] { return differingShare (grabSelector (0, count), without) < 0.01; }, 60000);
                pump (400);
                const auto left = differingShare (grabSelector (0, count), without);
                const auto all = takeAll();
                const auto heard = editsElsewhere (all, -1);

                check (shown > 0.05 && left < 0.01 && heard == 0,
                       name (0) + "'s selector, opened at its USB icon, closes at " + closer.name + " (" + juce::String (shown * 100.0, 1)
                         + " % of its area differed while it showed, " + juce::String (left * 100.0, 1) + " % after; host calls: "
                         + juce::String (heard) + ")");
            }
        }

        //==============================================================================
        // The channel-mode question in the first two editors.
        void checkMessageBoxesStayWithTheirEditors()
        {
            const auto centre = [this] (int i)
            {
                const auto c = places[(size_t) i].area().getCentre();
                return screen->grab (c.x - 120, c.y - 40, 240, 80);
            };
            const auto autoQ = [this] (int i) { return places[(size_t) i].view (279.0 + 99.0 + 16.5, 542.0 + 86.0 + 16.5); };
            // M/S in the first editor, DUAL in the second (header's mode buttons, design units).
            const auto msButton = [this] (int i) { return places[(size_t) i].view (i == 0 ? 189.0 : 234.0, 52.0); };

            // The box's grey lies close to the chart's: any visible change counts. A box covers the whole
            // middle; without it, the middle differs in a few pixels at most (the pointer's traces).
            const auto boxShare = [] (const std::vector<unsigned int>& a, const std::vector<unsigned int>& b) { return differingShare (a, b, 6); };

            // Where the boxes' windows are against the editors, for a check that fails.
            const auto whereBoxesAre = [this]
            {
                juce::StringArray parts;

                for (const auto& w : screen->findWindowsNamed ("You are about to change channel mode."))
                    parts.add ("a box at " + juce::String (w[0]) + ", " + juce::String (w[1]) + " (" + juce::String (w[2]) + " x " + juce::String (w[3]) + ")");

                for (int i = 0; i < 2; ++i)
                {
                    const auto a = places[(size_t) i].area();
                    parts.add (name (i) + " at " + juce::String (a.getX()) + ", " + juce::String (a.getY()) + " (" + juce::String (a.getWidth())
                               + " x " + juce::String (a.getHeight()) + ")");
                }

                return parts.joinIntoString ("; ");
            };

            parkPointer();
            const auto plain0 = centre (0), plain1 = centre (1);
            takeAll();

            // Each box waited for until it shows (a busy machine and a window manager take a while).
            clickAt (msButton (0));
            parkPointer();
            pumpUntil ([&] { return boxShare (plain0, centre (0)) > 0.8; }, 60000);
            pump (100);
            const auto box0 = centre (0);
            clickAt (msButton (1));
            parkPointer();
            pumpUntil ([&] { return boxShare (plain1, centre (1)) > 0.8; }, 60000);
            pump (100);
            const auto box1 = centre (1);

            check (boxShare (plain0, box0) > 0.8 && boxShare (plain1, box1) > 0.8,
                   "M/S in " + name (0) + " and then DUAL in " + name (1) + " asks over each editor ("
                     + percent (boxShare (plain0, box0)) + " and " + percent (boxShare (plain1, box1))
                     + " of their middles changed; " + whereBoxesAre() + ")");

            // The first editor waits for its box although the second box came later.
            takeAll();
            clickAt (autoQ (0));
            auto all = takeAll();
            check (editsElsewhere (all, -1) == 0 && boxShare (centre (1), box1) < 0.2,
                   "a click in " + name (0) + " while both ask reaches nothing (" + juce::String (editsElsewhere (all, -1))
                     + " host calls) and leaves " + name (1) + "'s question as it is");

            // That click brought the first box forward in its editor: Escape there answers it NO,
            // and only it.
            screen->pressKey ("Escape");
            parkPointer();
            pumpUntil ([&] { return boxShare (centre (0), plain0) < 0.2; }, 60000);
            pump (100);
            all = takeAll();
            check (boxShare (centre (0), plain0) < 0.2 && boxShare (centre (1), box1) < 0.2 && editsElsewhere (all, -1) == 0,
                   "Escape in " + name (0) + " answers its own question NO, changing nothing, and " + name (1) + "'s stays");

            // The second answered in its own editor: a click there brings it forward, Escape answers it.
            takeAll();
            clickAt (autoQ (1));
            screen->pressKey ("Escape");
            parkPointer();
            pumpUntil ([&] { return boxShare (centre (1), plain1) < 0.2; }, 60000);
            pump (100);
            all = takeAll();
            const auto after = boxShare (centre (1), plain1);
            check (after < 0.2 && editsElsewhere (all, -1) == 0,
                   name (1) + "'s question keeps its editor waiting until Escape there answers it NO (" + juce::String (editsElsewhere (all, -1))
                     + " host calls; " + percent (after) + " of its middle differs from before it asked)");

            // The host hides the second editor's window while it asks: the box's window goes with it,
            // the question still open, and comes back with it over the editor, which still waits.
            const auto title = std::string ("You are about to change channel mode.");
            const auto floating = [&] { return (int) screen->findWindowsNamed (title).size(); };
            clickAt (msButton (1));
            parkPointer();
            pumpUntil ([&] { return boxShare (plain1, centre (1)) > 0.8; }, 60000);
            pump (100);
            const auto asking = boxShare (plain1, centre (1));
            const auto floatingWhileAsking = floating();
            screen->setMapped (hostWindows[1], false);
            pumpUntil ([&] { return floating() == 0; }, 60000);
            const auto floatingWhileHidden = floating();
            takeAll();
            screen->setMapped (hostWindows[1], true);
            pumpUntil ([&] { return floating() == 1 && boxShare (plain1, centre (1)) > 0.8; }, 60000);
            const auto back = boxShare (plain1, centre (1));
            const auto floatingAgain = floating();
            check (asking > 0.8 && floatingWhileAsking == 1 && floatingWhileHidden == 0 && floatingAgain == 1 && back > 0.8,
                   name (1) + "'s question goes with its window when the host hides it and comes back with it ("
                     + juce::String (floatingWhileAsking) + ", " + juce::String (floatingWhileHidden) + " and " + juce::String (floatingAgain)
                     + " windows of its own shown before, while and after; " + percent (back) + " of its middle covered after; " + whereBoxesAre() + ")");

            clickAt (autoQ (1));
            all = takeAll();
            const auto waited = editsElsewhere (all, -1) == 0;
            screen->pressKey ("Escape");
            parkPointer();
            pumpUntil ([&] { return boxShare (centre (1), plain1) < 0.2 && floating() == 0; }, 60000);
            pump (100);
            all = takeAll();
            const auto answered = boxShare (centre (1), plain1);
            check (waited && answered < 0.2 && floating() == 0 && editsElsewhere (all, -1) == 0,
                   name (1) + " back on the screen still waits for its question, which Escape there answers NO ("
                     + percent (answered) + " of its middle differs from before it asked)");

            // Hidden with its editor's window while the first instance asks too: the first box shows
            // alone, the hidden one stays hidden and comes back when its window does, each editor
            // waiting for its own.
            clickAt (msButton (1));
            parkPointer();
            pumpUntil ([&] { return floating() == 1 && boxShare (plain1, centre (1)) > 0.8; }, 60000);
            pump (100);
            screen->setMapped (hostWindows[1], false);
            pumpUntil ([&] { return floating() == 0; }, 60000);
            clickAt (msButton (0));
            parkPointer();
            pumpUntil ([&] { return floating() == 1 && boxShare (plain0, centre (0)) > 0.8; }, 60000);
            pump (100);
            const auto firstAsks = boxShare (plain0, centre (0));
            const auto floatingBoth = floating();
            const auto whereWhileFirstAsks = whereBoxesAre();
            takeAll();
            clickAt (autoQ (0));
            all = takeAll();
            const auto firstWaited = editsElsewhere (all, -1) == 0;
            screen->pressKey ("Escape");
            parkPointer();
            pumpUntil ([&] { return boxShare (centre (0), plain0) < 0.2 && floating() == 0; }, 60000);
            pump (100);
            all = takeAll();
            const auto firstAnswered = boxShare (centre (0), plain0);
            const auto floatingAfterFirst = floating();
            check (firstAsks > 0.8 && floatingBoth == 1 && firstWaited && firstAnswered < 0.2 && floatingAfterFirst == 0
                     && editsElsewhere (all, -1) == 0,
                   name (0) + " asks and is answered while " + name (1) + "'s question is hidden with its window ("
                     + juce::String (floatingBoth) + " and " + juce::String (floatingAfterFirst) + " windows of their own shown while "
                     + name (0) + " asked and after; " + percent (firstAsks) + " of its middle covered; " + whereWhileFirstAsks + ")");

            screen->setMapped (hostWindows[1], true);
            pumpUntil ([&] { return floating() == 1 && boxShare (plain1, centre (1)) > 0.8; }, 60000);
            const auto backAfterOther = boxShare (plain1, centre (1));
            const auto floatingBack = floating();
            clickAt (autoQ (1));
            all = takeAll();
            const auto secondWaited = editsElsewhere (all, -1) == 0;
            screen->pressKey ("Escape");
            parkPointer();
            pumpUntil ([&] { return boxShare (centre (1), plain1) < 0.2 && floating() == 0; }, 60000);
            pump (100);
            all = takeAll();
            const auto secondAnswered = boxShare (centre (1), plain1);
            check (backAfterOther > 0.8 && floatingBack == 1 && secondWaited && secondAnswered < 0.2 && floating() == 0
                     && editsElsewhere (all, -1) == 0,
                   name (1) + "'s question comes back with its window after " + name (0) + "'s was answered, still waited for, and Escape there answers it NO ("
                     + percent (backAfterOther) + " of its middle covered after)");

            checkEditorStillWorks (0, "its question was answered");
            checkEditorStillWorks (1, "its question was answered");
        }

        //==============================================================================
        // As a host reopening a session: the first instance gets its own state back.
        void checkReopenedSession()
        {
            takeAll();
            const auto state = host.getState (0);
            check (host.setState (0, state), "the first instance takes a saved state back as on a session's reopening");
            pump (1500);
            takeAll();
        }

        void checkEditorStillWorks (int i, const juce::String& after)
        {
            takeAll();
            clickAt (places[(size_t) i].view (279.0 + 99.0 + 16.5, 542.0 + 86.0 + 16.5));   // EQ2's AUTO-Q toggle
            parkPointer();
            const auto autoQ = host.findParameterId ("EQ2 L autoQ");
            const auto all = takeUntilGestureEnds (i, autoQ);
            const auto heard = editsOf (all[(size_t) i], autoQ, false);
            check (heard.isOneGesture() && heard.values.size() == 1,
                   name (i) + " still takes a click after " + after + " (" + heard.text() + " on EQ2 L autoQ)");
        }

        void checkClosingAndReleasingInAnyOrder()
        {
            // The second editor closes first, then the first instance's editor works on.
            host.closeEditor (1);
            pump (300);
            checkEditorStillWorks (0, name (1) + " closed");

            // The second one opens again, and the first closes while it is open.
            {
                const auto window = screen->createWindow (hostWindowWidth, 690, 1200, 0, X11TestScreen::Placement::keptWhereAsked);
                hostWindows[1] = window;
                auto& place = places[1];
                check (host.openEditor (1, window, place.width, place.height), name (1) + " opens again");
                takePlaceOnScreen (place, window);
                pump (1000);
                host.closeEditor (0);
                pump (300);
                checkEditorStillWorks (1, name (0) + " closed");
            }

            // An instance released while another's editor is open.
            host.releaseInstance (0);
            pump (500);
            checkEditorStillWorks (1, "the first instance was released");

            for (int i = 1; i < count; ++i)
                host.closeEditor (i);

            pump (300);
        }

        void checkGesturesBalanced()
        {
            takeAll();

            for (int i = 0; i < count; ++i)
            {
                std::map<unsigned int, int> open;
                juce::StringArray faults;

                for (auto& c : history[(size_t) i])
                {
                    if (c.kind == Kind::beginEdit && open[c.parameterId]++ > 0)
                        faults.addIfNotAlreadyThere ("a second begin on " + host.getParameterTitle (c.parameterId));

                    if (c.kind == Kind::endEdit && open[c.parameterId]-- == 0)
                    {
                        faults.addIfNotAlreadyThere ("an end without a begin on " + host.getParameterTitle (c.parameterId));
                        open[c.parameterId] = 0;
                    }
                }

                for (auto& [id, depth] : open)
                    if (depth > 0)
                        faults.addIfNotAlreadyThere ("a begin left open on " + host.getParameterTitle (id));

                check (faults.isEmpty(), "the host of instance " + juce::String (i + 1) + " heard every gesture begun and ended once ("
                                           + (faults.isEmpty() ? juce::String ("none amiss") : faults.joinIntoString ("; ")) + ")");
            }
        }

        void checkNothingLeft (const std::set<int>& threadsBefore)
        {
            const auto left = host.unloadOnceThreadsEnded (threadsBefore, pump);
            check (left.threads.isEmpty(), "once the host let every instance and the factory go, no thread of the plug-in remains ("
                                             + (left.threads.isEmpty() ? juce::String ("none") : left.threads.joinIntoString (", ")) + ")");

            if (left.threads.isEmpty())
                check (! left.moduleMapped, "the module is unloaded and the program goes on");
        }

        const int count;
        const juce::String path;
        const StandInUnits units;
        const BarLayout layout;

        // Where a host window is on the screen once a window manager, where one runs, has framed
        // it (its frame's corner stays where asked, the window itself moves in by the frame):
        // read back once it has kept still a moment.
        void takePlaceOnScreen (EditorPlace& place, unsigned long window)
        {
            // A window manager shows the window only once it has framed and placed it: until then
            // it lies where it was asked, as it would on a bare display (a minute is a hang bound).
            pumpUntil ([&] { return screen->isViewable (window); }, 60000);
            auto last = screen->screenPositionOf (window);

            for (int still = 0, waited = 0; still < 300 && waited < 5000; waited += 50)
            {
                pump (50);
                const auto now = screen->screenPositionOf (window);
                still = now == last ? still + 50 : 0;
                last = now;
            }

            place.x = last.first;
            place.y = last.second;
        }

        static constexpr int hostWindowWidth = 1190;

        std::unique_ptr<X11TestScreen> screen;
        Vst3RunLoopHost host;
        std::vector<EditorPlace> places;
        std::vector<unsigned long> hostWindows;
        std::vector<std::vector<Call>> history;
        std::vector<std::vector<unsigned int>> selectorsShown, selectorsAfterUsbClick;
    };
}

int main (int argc, char** argv)
{
    lmt::test::stayHeadlessWithoutDisplay();

    const juce::String usage (
        "usage: lmt_editors <instances> <path to KV Lumentrope.vst3>\n"
        "Loads the bundle through a small VST3 host of its own and makes that many instances (2 to 4) in this\n"
        "process, each with its editor on the X display (xvfb-run, a screen of at least 2400x1400 for three or\n"
        "four), with the stand-in units preloaded (LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so,\n"
        "LMT_UNIT_STUB_SERIALS with at least as many serials as instances) and none chosen yet. Through the X\n"
        "server it checks that every editor shows its own device selector, takes drags, wheel notches and typed\n"
        "values for its own instance only while the others ask for their selectors, reopens its selector at a\n"
        "click on its USB icon, opens and closes its own analyser settings window, and that CONNECT in each\n"
        "takes a unit of its own whose knob reaches that instance only; that a selector opened at the USB icon\n"
        "closes at Escape, at a press in another editor or in a window of the host's own and when the host hides\n"
        "the editor's window; that a message box keeps its own editor waiting while another instance shows one,\n"
        "is answered there only and goes and comes back with its editor's window, also while another instance asks;\n"
        "then that a reopened session closes no\n"
        "gesture it never opened, that editors closed in any order and a released instance leave the others\n"
        "working, that every gesture was begun and ended once, and that no thread is left once all is let go.\n"
        "Prints PASS or FAIL per check; exits with 1 when any fails, 2 on bad arguments.");

    if (argc >= 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage << std::endl;
        return 0;
    }

    const auto count = argc == 3 ? juce::String (argv[1]).getIntValue() : 0;

    if (argc != 3 || ! juce::String (argv[1]).containsOnly ("0123456789") || count < 2 || count > 4)
    {
        std::cerr << "lmt_editors: expected a number of instances from 2 to 4 and one .vst3 bundle\n\n" << usage << std::endl;
        return 2;
    }

    juce::StringArray serials;
    serials.addTokens (juce::SystemStats::getEnvironmentVariable ("LMT_UNIT_STUB_SERIALS", {}), ",", {});
    serials.trim();
    serials.removeEmptyStrings();

    if (! juce::SystemStats::getEnvironmentVariable ("LD_PRELOAD", {}).contains ("lmt_unit_stub") || serials.size() < count)
    {
        std::cerr << "lmt_editors: needs the stand-in units preloaded (LD_PRELOAD=<build>/tools/lmt_unit_stub/liblmt_unit_stub.so)"
                     " and LMT_UNIT_STUB_SERIALS naming at least " << count << " units" << std::endl;
        return 2;
    }

    // The stand-in reads its FIFO's and log's paths when the plug-in first looks for units.
    const auto fifo = juce::File::createTempFile (".fifo");
    const auto log = juce::File::createTempFile (".log");
    setenv ("LMT_UNIT_STUB_CONTROL", fifo.getFullPathName().toRawUTF8(), 1);
    setenv ("LMT_UNIT_STUB_LOG", log.getFullPathName().toRawUTF8(), 1);

    int result = 2;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).getFullPathName();

        if (! juce::File (path).exists() || ! juce::VST3PluginFormat().fileMightContainThisPluginType (path))
        {
            std::cerr << "lmt_editors: cannot load " << path << ": not a .vst3 bundle" << std::endl;
            result = 1;
        }
        else
        {
            SideBySide sideBySide (count, path, StandInUnits { fifo, log, serials });
            result = sideBySide.run();
        }

        juce::DeletedAtShutdown::deleteAll();
    }

    fifo.deleteFile();
    log.deleteFile();
    return result;
}
