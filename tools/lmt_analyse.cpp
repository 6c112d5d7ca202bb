// Runs the real analyser (a plug-in instance, its engine, the chart builder and the
// response plot on the input route) with no window over a WAV file or a generated
// signal, and prints the last spectrum of one route: one line per FFT bin below half
// the transform size, "Hz dB", the level as the row mapping receives it (after the 2/N
// gain, the window, the floor and the response curve). With png=FILE it also draws the
// display path and the rulers into an image.
//
//   lmt_analyse [file.wav] [key=value ...]
//   lmt_analyse sine=1000 resolution=12
//   lmt_analyse mix.wav route=output png=mix.png width=1000 height=400
//
// lmt_analyse --help lists the keys.

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "dsp/analyser/AnalyserLockstep.h"
#include "dsp/analyser/KvFftChartBuilder.h"
#include "dsp/analyser/KvFftRuller.h"
#include "dsp/analyser/LMT_FilterSpectralPlot.h"
#include "tools/ToolOutput.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <algorithm>
#include <iostream>
#include <map>
#include <string>

namespace
{
    // Samples per processBlock call. prepareToPlay is told the same number, so a block may be
    // shorter (the last one of a signal often is) but must not be longer.
    constexpr int blockSize = 512;

    // What the command line asked for. parseArguments fills it, and a zero or empty value in
    // sineHz, rate, noise, wav or png means the key was not given; the defaults for those are
    // chosen where the values are used.
    struct Options
    {
        juce::File wav;
        double sineHz = 0.0;
        // Empty for a sine, else "white" or "pink"; parseArguments lets no other text in.
        juce::String noise;
        float levelDb = 0.0f;
        double seconds = 2.0;
        int resolution = 10;
        // 0 means the WAV's own rate, or 48000 for a generated signal. A rate given along with a
        // WAV replaces the file's rate without resampling: the samples stay the same and the bins
        // are labelled by the given rate.
        double rate = 0.0;
        bool outputRoute = false;
        juce::File png;
        int width = 1000;
        int height = 400;
    };

    void printUsage (std::ostream& out)
    {
        out << "usage: lmt_analyse [file.wav] [key=value ...]\n\n"
               "Runs the analyser with no window and prints the last spectrum of a route,\n"
               "one line per bin: Hz dB (the level the row mapping receives).\n\n"
               "signal (without a WAV file; a sine when none is given):\n"
               "  sine=HZ          a sine at HZ, below half the sample rate (default 1000)\n"
               "  noise=white|pink noise instead of a sine\n"
               "  level=DBFS       peak level of the sine, or of the noise, -120..0 (default 0)\n"
               "  seconds=S        length of the generated signal, 0.01..600 (default 2)\n\n"
               "analysis:\n"
               "  resolution=6..12 ANALYSER RESOLUTION (default 10: 8192 points)\n"
               "  rate=HZ          sample rate, 8000..384000 (default: the WAV's own, else 48000)\n"
               "  route=input|output  the route printed and drawn (default input)\n\n"
               "image:\n"
               "  png=FILE         also draw the display path and the rulers\n"
               "  width=W height=H size of the image, 100..8000 each (default 1000 x 400)\n"
               "Bad input prints the reason and exits with 2.\n";
    }

    // Checks the characters first, because getDoubleValue reports no error: plain words would come
    // back as 0, and "12abc" as 12. The result is written before the final check, so a caller may
    // use it after a true return and not otherwise.
    bool parseNumber (const juce::String& text, double& result)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
            return false;

        result = trimmed.getDoubleValue();
        return std::isfinite (result);
    }

    // The numeric keys and the values each takes.
    struct NumericKey
    {
        // One row of the key table. Both limits are themselves allowed values, and unit is the
        // text that follows them in the error message.
        const char* key;
        double lowest, highest;
        bool wholeNumber;
        const char* unit;
        // Writes the number into its field. parseArguments calls it after the range and
        // whole-number checks, so the casts to int in the table lose nothing.
        std::function<void (Options&, double)> store;
    };

    // Built on the first call and kept until the program ends, so the reference and the iterators
    // parseArguments takes from it stay valid.
    const std::vector<NumericKey>& numericKeys()
    {
        static const std::vector<NumericKey> keys {
            { "sine",       1.0,     192000.0, false, " Hz",   [] (Options& o, double v) { o.sineHz = v; } },
            { "level",      -120.0,  0.0,      false, " dB",   [] (Options& o, double v) { o.levelDb = (float) v; } },
            { "seconds",    0.01,    600.0,    false, " s",    [] (Options& o, double v) { o.seconds = v; } },
            { "resolution", 6.0,     12.0,     true,  "",      [] (Options& o, double v) { o.resolution = (int) v; } },
            { "rate",       8000.0,  384000.0, false, " Hz",   [] (Options& o, double v) { o.rate = v; } },
            { "width",      100.0,   8000.0,   true,  " px",   [] (Options& o, double v) { o.width = (int) v; } },
            { "height",     100.0,   8000.0,   true,  " px",   [] (Options& o, double v) { o.height = (int) v; } },
        };

        return keys;
    }

    // Prints six decimals, then strips zeros and a bare point: 0.01 becomes "0.010000" and then
    // "0.01", 8000 becomes "8000." and then "8000". The point must go last, since it is what keeps
    // the first trim away from the zeros of a whole number.
    juce::String numberText (double value)
    {
        return juce::String (value, 6, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }

    // Returns an empty string on success, else the reason for the first argument refused; options
    // may be partly filled by then. A key given twice keeps its last value, whereas a second WAV
    // file is an error.
    juce::String parseArguments (int argc, char** argv, Options& options)
    {
        for (int i = 1; i < argc; ++i)
        {
            const juce::String argument (argv[i]);

            if (! argument.containsChar ('='))
            {
                if (options.wav != juce::File())
                    return "only one WAV file can be analysed";

                // A relative path is resolved against the working directory; getChildFile takes an
                // absolute one as it stands.
                options.wav = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
                continue;
            }

            // Split at the first '=', so the value may hold more of them: png=a=b.png names the
            // file "a=b.png".
            const auto key = argument.upToFirstOccurrenceOf ("=", false, false);
            const auto text = argument.fromFirstOccurrenceOf ("=", false, false);

            if (key == "noise")
            {
                if (text != "white" && text != "pink")
                    return "noise must be white or pink";

                options.noise = text;
                continue;
            }

            if (key == "route")
            {
                if (text != "input" && text != "output")
                    return "route must be input or output";

                options.outputRoute = text == "output";
                continue;
            }

            if (key == "png")
            {
                if (text.isEmpty())
                    return "png needs a file name";

                options.png = juce::File::getCurrentWorkingDirectory().getChildFile (text);
                continue;
            }

            const auto& keys = numericKeys();
            const auto found = std::find_if (keys.begin(), keys.end(), [&] (const NumericKey& k) { return key == k.key; });

            if (found == keys.end())
                return "unknown key: \"" + argument + "\" (lmt_analyse --help lists the keys)";

            // One message serves text that is no number, a value out of range and a fraction where
            // none is allowed. For resolution=13 it reads: resolution must be a whole number 6..12
            // (not "13").
            const auto range = juce::String (found->key) + " must be " + (found->wholeNumber ? "a whole number " : "")
                                 + numberText (found->lowest) + ".." + numberText (found->highest) + found->unit;
            double number = 0.0;

            // parseNumber has to come first: the comparisons mean something once it has set the
            // number.
            if (! parseNumber (text, number) || number < found->lowest || number > found->highest
                 || (found->wholeNumber && number != std::floor (number)))
                return range + " (not \"" + text + "\")";

            found->store (options, number);
        }

        // The checks across keys wait until the loop is done, so the order of the arguments does
        // not matter. The sine key starts at 1 Hz, so a value above 0 means it was given.
        if (options.sineHz > 0.0 && options.noise.isNotEmpty())
            return "give either sine or noise";

        if (options.wav != juce::File() && (options.sineHz > 0.0 || options.noise.isNotEmpty()))
            return "give either a WAV file or a generated signal (sine or noise)";

        // A sine at or above half the sample rate would show as its alias.
        const auto rate = options.rate > 0.0 ? options.rate : 48000.0;

        // With rate=8000, sine=4000 is refused and sine=3999 passes. A sine not given is 0 here
        // and passes too; the 1000 Hz used for it later is below half of even the lowest rate
        // allowed, 8000.
        if (options.wav == juce::File() && options.sineHz >= rate / 2.0)
            return "sine must be below " + numberText (rate / 2.0) + " Hz, half the sample rate of "
                     + numberText (rate) + " Hz (not " + numberText (options.sineHz) + ")";

        return {};
    }

    /** The signal, one block at a time, both channels. */
    struct Source
    {
        virtual ~Source() = default;
        // Fills the whole block with the signal from sample number position on. run calls it with
        // rising positions and no gaps, which the noise generator depends on because it carries
        // its state from one call to the next.
        virtual void read (juce::AudioBuffer<float>& block, juce::int64 position) = 0;
    };

    // What a WAV file's header promises in its data chunk and what the file holds of it.
    // The framework's reader plays a file cut short after its header as silence, which
    // would be analysed as a quiet signal; it is refused instead.
    struct WavDataExtent
    {
        // False when the file could not be opened, is not RIFF or RF64 WAVE, or has no data chunk
        // the walk could reach; the byte counts then mean nothing.
        bool found = false;
        juce::int64 promisedBytes = 0, heldBytes = 0;
    };

    // Walks the chunks from the header until it meets the data chunk, reading their ids and sizes
    // but not the audio.
    WavDataExtent findWavData (const juce::File& file)
    {
        WavDataExtent extent;
        juce::FileInputStream in (file);

        if (in.failedToOpen())
            return extent;

        // Zeroed, so that a file too short to fill them fails the comparisons below instead of
        // comparing leftover memory.
        char riff[4] {}, wave[4] {};
        in.read (riff, 4);
        // Steps over the RIFF size, which is not needed here.
        in.readInt();
        in.read (wave, 4);
        const auto isRf64 = std::memcmp (riff, "RF64", 4) == 0;

        if ((! isRf64 && std::memcmp (riff, "RIFF", 4) != 0) || std::memcmp (wave, "WAVE", 4) != 0)
            return extent;

        // -1 stands for no ds64 chunk seen so far.
        juce::int64 rf64DataBytes = -1;

        while (! in.isExhausted())
        {
            char id[4] {};

            if (in.read (id, 4) != 4)
                break;

            // The size is an unsigned 32-bit number while readInt is signed. Without the cast
            // through uint32, a chunk of 2 GiB or more would get a negative size, and 0xffffffff
            // would be -1 and miss the comparison below.
            const auto size = (juce::int64) (juce::uint32) in.readInt();
            // The start of the chunk's content. The skip at the end of the loop counts from here,
            // so it lands right even after part of a ds64 chunk has been read.
            const auto start = in.getPosition();

            // RF64 keeps its 64-bit sizes in this chunk; 16 bytes cover the two that are read.
            if (std::memcmp (id, "ds64", 4) == 0 && size >= 16)
            {
                in.readInt64();   // the RIFF size
                rf64DataBytes = in.readInt64();
            }
            else if (std::memcmp (id, "data", 4) == 0)
            {
                extent.found = true;
                // In an RF64 file a data size of 0xffffffff is a marker for "see ds64". Any other
                // size is taken as written.
                extent.promisedBytes = isRf64 && size == 0xffffffff && rf64DataBytes >= 0 ? rf64DataBytes : size;
                // What lies between the chunk's start and the file's end, limited to the promise:
                // of 1000 promised bytes, a file ending 600 bytes after the start holds 600, and
                // one with further chunks behind the data still holds 1000.
                extent.heldBytes = juce::jlimit ((juce::int64) 0, extent.promisedBytes, in.getTotalLength() - start);
                return extent;
            }

            // Chunks are padded to an even length, and the pad byte is not counted in the size:
            // after a chunk of 5 bytes the next one begins 6 bytes on.
            if (! in.setPosition (start + size + (size & 1)))
                break;
        }

        return extent;
    }

    // Owns the reader and feeds its samples to both channels of the block.
    struct WavSource : Source
    {
        explicit WavSource (std::unique_ptr<juce::AudioFormatReader> r) : reader (std::move (r)) {}

        void read (juce::AudioBuffer<float>& block, juce::int64 position) override
        {
            reader->read (&block, 0, block.getNumSamples(), position, true, true);

            // A mono file feeds both channels.
            if (reader->numChannels == 1)
                block.copyFrom (1, 0, block, 0, 0, block.getNumSamples());
        }

        std::unique_ptr<juce::AudioFormatReader> reader;
    };

    // Makes the sine or the noise, the same in both channels. It keeps a reference to the options,
    // which must outlive it.
    struct GeneratedSource : Source
    {
        GeneratedSource (const Options& o, double rateToUse) : options (o), rate (rateToUse)
        {
            // The floor of -400 dB is given because the default one is -100 dB, at or below which
            // the gain becomes 0; level=-120 would be silence instead of 0.000001.
            gain = juce::Decibels::decibelsToGain (options.levelDb, -400.0f);
        }

        void read (juce::AudioBuffer<float>& block, juce::int64 position) override
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto value = options.noise.isEmpty() ? sine (position + i) : noise();
                block.setSample (0, i, value);
                block.setSample (1, i, value);
            }
        }

        // Computed from the sample's index in the whole signal, so the phase runs on across
        // blocks. The index is kept in double: 600 s at 384000 Hz is 230400000 samples, more than
        // a float can count one by one.
        float sine (juce::int64 index) const
        {
            const auto hz = options.sineHz > 0.0 ? options.sineHz : 1000.0;
            return gain * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) index / rate);
        }

        // Moves the generator and the filter on by one sample, so the values depend on the order
        // of the calls, not on a position.
        float noise()
        {
            const auto white = random.nextFloat() * 2.0f - 1.0f;

            if (options.noise == "white")
                return gain * white;

            // Paul Kellet's economy pink filter, scaled to about the white peak.
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            // The filtered sum can go beyond full scale; the limit keeps the peak within the gain
            // asked for.
            return gain * juce::jlimit (-1.0f, 1.0f, (b0 + b1 + b2 + white * 0.1848f) * 0.25f);
        }

        const Options& options;
        double rate;
        float gain = 1.0f;
        // A fixed seed, so the same options give the same noise on each run.
        juce::Random random { 1 };
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    };

    // Draws from back to front: background, grid, filled curve, its outline, axis labels,
    // read-out. The builder must already hold the final spectrum, so run calls this after its last
    // deliverSpectrum.
    juce::Result writePng (const Options& options, const KvFftChartBuilder& builder, int route)
    {
        juce::Image image (juce::Image::ARGB, options.width, options.height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff181419));

        // The rulers as the analyser view sets them up: Lato at 14.0875, the module's
        // scale colours, a grid of 0.28175-pixel lines.
        KvFftRuller ruler;
        const auto x = 0, y = 0, w = options.width, h = options.height;
        ruler.setArea (x, y, w, h);
        // Both ranges come from the builder, so the grid and labels use the same scales as the
        // curve.
        ruler.setFrequencyRange (builder.getMinHz(), builder.getMaxHz());
        ruler.setDbRange (builder.getMinDb(), builder.getMaxDb());
        ruler.setGridLineThickness (0.28175f);
        ruler.applyGridColourPreset();
        ruler.applyLabelColourPreset();
        ruler.setCursorTextColour (juce::Colour (0xffa0a0a0));

        const auto fontHeight = 14.0875f;
        ruler.setAxisFont (Fonts::latoRegular().withHeight (fontHeight));
        ruler.setLabelFont (Fonts::latoBold().withHeight (fontHeight), 0xff181419);
        ruler.setLevelBoxOrigin (0.75f * fontHeight, 0.0f);
        ruler.setFrequencyBoxOrigin (0.0f, -1.7f * fontHeight);

        juce::Path grid;
        ruler.buildGridLines (grid);
        g.setColour (juce::Colour (0xffbddaff).withAlpha (0.25f));
        // Filled, not stroked: the line thickness was already given to the ruler.
        g.fillPath (grid);

        const auto& path = builder.getPath (route);
        const auto colour = route == 0 ? juce::Colour (0xff5fa8d3) : juce::Colour (0xffe0a040);
        g.setColour (colour.withAlpha (0.35f));
        g.fillPath (path);
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.5f));

        ruler.paintAxisLabels (g);

        // The read-out where the cursor would show the loudest point of the curve.
        const auto& points = builder.getDisplayPoints (route);

        // The first and last points are left out of the search, so at least three are needed for
        // one to remain.
        if (points.size() > 2)
        {
            auto loudest = points[1];

            for (size_t k = 1; k + 1 < points.size(); ++k)
                if (points[k].y < loudest.y)
                    loudest = points[k];

            // Moves the copy to where the sloped curve is drawn; the builder's own points stay as
            // they are.
            builder.getSlopeTransform().transformPoint (loudest.x, loudest.y);
            ruler.setCursorPosition (loudest.x, loudest.y);
            ruler.setCursorVisible (true);
            ruler.paintCursorReadout (g);
        }

        return ToolOutput::writePng (options.png, image);
    }

    // Feeds the signal through a plug-in instance in step with the analyser's worker, then prints
    // the route's last spectrum. Returns 0 on success, 2 for a WAV file it refuses and 1 when the
    // analysis or the image fails.
    int run (const Options& options)
    {
        std::unique_ptr<Source> source;
        auto rate = options.rate > 0.0 ? options.rate : 48000.0;
        juce::int64 length = 0;

        if (options.wav != juce::File())
        {
            juce::WavAudioFormat format;
            auto stream = options.wav.createInputStream();
            // createReaderFor takes over the stream, and the true has it deleted when no reader
            // can be made. A file that could not be opened gives a null stream and so a null
            // reader, reported below.
            std::unique_ptr<juce::AudioFormatReader> reader (stream != nullptr ? format.createReaderFor (stream.release(), true)
                                                                               : nullptr);

            if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate <= 0.0)
            {
                std::cerr << "lmt_analyse: cannot read \"" << options.wav.getFullPathName() << "\" as a WAV file\n";
                return 2;
            }

            const auto extent = findWavData (options.wav);
            // Turns byte counts into seconds for the message: 44100 Hz, 2 channels and 16 bits
            // make 176400 bytes a second.
            const auto bytesPerSecond = reader->sampleRate * reader->numChannels * reader->bitsPerSample / 8.0;

            if (extent.found && extent.heldBytes < extent.promisedBytes)
            {
                const auto seconds = [bytesPerSecond] (juce::int64 bytes)
                {
                    return juce::String ((double) bytes / bytesPerSecond, 3) + " s";
                };

                std::cerr << "lmt_analyse: \"" << options.wav.getFullPathName() << "\" is cut short: its header promises "
                          << extent.promisedBytes << " bytes of audio (" << seconds (extent.promisedBytes) << "), the file holds "
                          << extent.heldBytes << " (" << seconds (extent.heldBytes) << "); "
                          << (extent.promisedBytes - extent.heldBytes) << " bytes (" << seconds (extent.promisedBytes - extent.heldBytes)
                          << ") are missing\n";
                return 2;
            }

            if (options.rate <= 0.0)
                rate = reader->sampleRate;

            // Read before the reader is moved into the source, after which the pointer here is
            // null.
            length = reader->lengthInSamples;
            source = std::make_unique<WavSource> (std::move (reader));
        }
        else
        {
            // Rounded, so a product a hair below a whole number does not lose a sample; 2 s at
            // 48000 Hz give 96000.
            length = (juce::int64) std::llround (options.seconds * rate);
            source = std::make_unique<GeneratedSource> (options, rate);
        }

        LumentropePluginInstance instance;
        auto& engine = instance.getFftProcessor();
        auto& store = instance.getParams();
        const auto route = options.outputRoute ? 1 : 0;

        store.setNonAutomatableParam (nullptr, ANALYSER_RESOLUTION, options.resolution);
        AnalyserLockstep::applyResolution (engine, options.resolution);
        engine.setEnabled (true);

        auto builder = AnalyserLockstep::makeViewBuilder (engine, options.width, options.height);
        builder->setSpeed (0.75f);

        // The display's clock follows the audio, not the wall: the run is faster than
        // real time, and the curves must fall as they would on screen.
        auto audioMs = 0.0;
        // Captured by reference: each new value of audioMs set below moves the builder's clock.
        builder->setClock ([&audioMs] { return audioMs; });

        // The processor is told its rate and block size before it prepares, as a host does.
        instance.setRateAndBufferSizeDetails (rate, blockSize);
        instance.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        const auto started = AnalyserLockstep::settle (engine, [&]
        {
            // processBlock works in place, so the block is cleared again before each call to keep
            // the input silent.
            block.clear();
            instance.processBlock (block, midi);
        });

        if (! started || ! engine.isWorkerRunning())
        {
            std::cerr << "lmt_analyse: the analyser did not start\n";
            return 1;
        }

        engine.setFilterPlot (std::make_unique<LMT_FilterSpectralPlot> (store), 0);
        builder->setRouteVisible (0, route == 0);
        builder->setRouteVisible (1, route == 1);

        // Read after settling, so it is the size in use; the bin frequencies are computed from it.
        const auto n = engine.getActiveFftSize();

        if (length < n)
            std::cerr << "lmt_analyse: the signal is shorter than one frame (" << n << " samples); the spectrum is partly empty\n";

        for (juce::int64 position = 0; position < length; position += blockSize)
        {
            const auto count = (int) juce::jmin ((juce::int64) blockSize, length - position);
            // The last block may be short: 1000 samples go in as 512 and 488. The final true
            // reuses the memory already allocated.
            block.setSize (2, count, false, false, true);
            source->read (block, position);
            // The time of the samples fed before this block, so the spectrum delivered next is
            // timed by the audio behind it: at position 48000 and 48000 Hz it is 1000 ms.
            audioMs = 1000.0 * (double) position / rate;
            engine.deliverSpectrum();
            instance.processBlock (block, midi);

            // Audio is fed faster than real time, so each block waits for the worker before the
            // next one is sent.
            if (! AnalyserLockstep::waitUntilConsumed (engine))
            {
                std::cerr << "lmt_analyse: the worker stopped reading\n";
                return 1;
            }
        }

        // The loop delivers ahead of each block, so what the last block produced still has to be
        // delivered here, at the time the signal ends.
        audioMs = 1000.0 * (double) length / rate;
        engine.deliverSpectrum();
        const auto* levels = engine.getFrontLevels (route);

        if (levels == nullptr || engine.getNumSpectraPublished() == 0)
        {
            std::cerr << "lmt_analyse: no spectrum was computed (the signal is shorter than a hop)\n";
            return 1;
        }

        std::printf ("# %s route, %d points at %.0f Hz, hop %d\n# Hz dB\n",
                     route == 0 ? "input" : "output", n, rate, engine.getHopSize());

        // Bin k lies at k * rate / n: with 8192 points at 48000 Hz the bins are 5.859 Hz apart,
        // and the last one printed, 4095, is at 23994.141 Hz. The spectrum goes to standard output
        // and messages to standard error, so it can be piped on its own.
        for (int bin = 0; bin < n / 2; ++bin)
            std::printf ("%.3f %.3f\n", (double) bin * rate / n, (double) levels[bin]);

        if (options.png != juce::File())
        {
            // The spectrum has been printed by now, so a failed image changes the exit code but
            // not the text.
            if (const auto written = writePng (options, *builder, route); written.failed())
            {
                std::cerr << "lmt_analyse: cannot write " << written.getErrorMessage() << "\n";
                return 1;
            }

            std::cerr << "lmt_analyse: wrote " << options.png.getFullPathName() << "\n";
        }

        return 0;
    }
}

int main (int argc, char** argv)
{
    // Looked for ahead of any parsing, so --help works even beside arguments that would be
    // refused.
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == "--help" || argument == "-h")
        {
            printUsage (std::cout);
            return 0;
        }
    }

    Options options;
    const auto error = parseArguments (argc, argv, options);

    if (error.isNotEmpty())
    {
        std::cerr << "lmt_analyse: " << error << "\n";
        return 2;
    }

    // Asked before the analysis, so a refused image file does not cost a whole run.
    if (options.png != juce::File() && ! ToolOutput::mayWrite ("lmt_analyse", options.png))
        return ToolOutput::refusedExitCode;

    // JUCE must be initialised before run creates the plug-in instance, fonts and image, and must
    // stay so until they are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = run (options);
    // run has destroyed its instance and builder by now, and the initialiser above is still alive
    // while the remaining shared objects are deleted.
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
