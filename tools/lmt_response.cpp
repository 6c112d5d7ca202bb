// Prints one channel's computed response as a table: frequency, each section's dB and
// their sum, for the parameter values given. Every control starts at its parameter's
// default, so every section starts bypassed and prints 0 dB until its bypass is set to 0;
// a value outside the unit's range for its control is refused.
//
//   lmt_response [key=value ...]
//   lmt_response eq1_bypass=0 eq1_gain=6 pul_bypass=0 pul_lo_boost=5 points=61
//
// Keys are the left channel's parameter names in lower case without the channel letter
// ("eq2_frequency", "pul_hi_cut"); low, high and points set the log-spaced grid.
// lmt_response --help lists them with their defaults.

#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/response/ChannelResponse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
    // Whole hertz and a whole point count. The defaults stand for keys not given, so low is
    // compared with high only after all arguments are read.
    struct GridSettings
    {
        int lowHz = 20;
        int highHz = 20000;
        int numPoints = 31;
    };

    void printUsage (std::ostream& out)
    {
        out << "usage: lmt_response [key=value ...]\n\n"
               "Prints the left channel's response: frequency, each section's dB and their sum.\n"
               "Every section starts bypassed, as the unit does, and prints 0 dB: engage one with its\n"
               "bypass at 0, e.g. lmt_response eq2_bypass=0 eq2_gain=6 (the passive section: pul_bypass=0;\n"
               "engage=0 bypasses the whole channel).\n\n"
               "grid (log spaced, the last point one step below high; whole numbers):\n"
               "  low=20  high=20000 (1..1000000 Hz, low below high)  points=31 (1..100000)\n\n"
               "channel controls, their defaults and the ranges the unit takes:\n";

        for (int control = 0; control < ChannelResponse::numControls; ++control)
        {
            const auto index = ChannelResponse::getControlIndex (control);
            const auto range = hostParameterRangeFor (index);
            out << "  " << ChannelResponse::getControlKey (control).paddedRight (' ', 24)
                << juce::String (defaultValueFor (index)).paddedRight (' ', 10)
                << juce::String (range.start) << ".." << juce::String (range.end) << "\n";
        }

        out << "Bad input prints the reason and exits with 2.\n";
    }

    // The whole text must be a number: for "6dB" strtof stops at the d, end falls short of the
    // text's end and the value is refused. Infinity and NaN, which strtof accepts, fail the finite
    // test.
    bool parseNumber (const std::string& text, float& result)
    {
        // Without this an empty text would pass as 0, because strtof leaves end at the start,
        // which is then also the text's end.
        if (text.empty())
            return false;

        char* end = nullptr;
        result = std::strtof (text.c_str(), &end);
        return end == text.c_str() + text.size() && std::isfinite (result);
    }

    bool isGridKey (const std::string& key)
    {
        return key == "low" || key == "high" || key == "points";
    }

    // A key that is neither low nor high sets the point count, so isGridKey has to be asked first.
    // The cast loses nothing: main lets through only whole numbers up to 1000000, which a float
    // holds exactly.
    void applyGridSetting (GridSettings& grid, const std::string& key, float value)
    {
        (key == "low" ? grid.lowHz : key == "high" ? grid.highHz : grid.numPoints) = (int) value;
    }
}

int main (int argc, char** argv)
{
    ChannelResponse response;
    GridSettings settings;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);

        if (argument == "--help" || argument == "-h")
        {
            printUsage (std::cout);
            return 0;
        }

        const auto equals = argument.find ('=');
        float value = 0.0f;

        // The text is split at the first equals sign, so "low=20=30" leaves "20=30" and fails as a
        // number. The npos test must come first, as the substring is only meaningful once a sign
        // was found.
        if (equals == std::string::npos || ! parseNumber (argument.substr (equals + 1), value))
        {
            std::cerr << "lmt_response: expected key=number, got \"" << argument << "\" (--help lists the keys)\n";
            return 2;
        }

        const auto key = argument.substr (0, equals);

        if (isGridKey (key))
        {
            const auto highest = key == "points" ? 100000.0f : 1000000.0f;

            if (value != std::floor (value) || value < 1.0f || value > highest)
            {
                std::cerr << "lmt_response: " << key << " must be a whole number 1.." << (int) highest
                          << " (not " << argument.substr (equals + 1) << ")\n";
                return 2;
            }

            applyGridSetting (settings, key, value);
            continue;
        }

        // A control number and a parameter index are different things: findControl gives the
        // first, and getControlIndex turns it into the index that the range table and setParameter
        // take.
        const auto control = ChannelResponse::findControl (key);

        if (control < 0)
        {
            std::cerr << "lmt_response: unknown key \"" << key << "\" (--help lists the keys)\n";
            return 2;
        }

        // The models are only meaningful over the unit's own ranges.
        const auto index = ChannelResponse::getControlIndex (control);
        const auto range = hostParameterRangeFor (index);

        // The limits are inclusive and compared as floats, the type the value was read in. Against
        // a double limit of 0.1, a typed 0.1 would be refused, since the nearest float lies
        // slightly above it.
        if (value < (float) range.start || value > (float) range.end)
        {
            std::cerr << "lmt_response: " << key << " must be " << juce::String (range.start) << ".."
                      << juce::String (range.end) << " (not " << argument.substr (equals + 1) << ")\n";
            return 2;
        }

        response.setParameter (index, value);
    }

    // Checked after the loop because either end may still be the default: low=30000 alone fails
    // against the default high of 20000. Equal ends are refused too, as they leave no span to
    // divide.
    if (settings.highHz <= settings.lowHz)
    {
        std::cerr << "lmt_response: low must be below high (" << settings.lowHz << ", " << settings.highHz << ")\n";
        return 2;
    }

    const auto n = (size_t) settings.numPoints;
    std::vector<float> magnitudes (n), omegas (n), sum (n, 0.0f);
    ResponseGrid grid;
    // The grid works directly in these two vectors, so they must keep their size and outlive it.
    // Each pass below leaves its result in magnitudes.
    makeLogFrequencyGrid (grid, settings.lowHz, settings.highHz, settings.numPoints, magnitudes.data(), omegas.data());

    std::vector<std::vector<float>> sections;

    for (int s = 0; s < ChannelResponse::numSections; ++s)
    {
        // Each section is computed alone. The reset is needed because the pass before left
        // decibels in the buffer, and push_back stores a copy, so the next reset does not disturb
        // a finished column.
        resetResponseMagnitudes (grid);
        response.applySection ((ChannelResponse::Section) s, grid);
        magnitudesToDecibels (grid);
        sections.push_back (magnitudes);
    }

    // The SUM column is computed afresh through applyResponse, not added up from the printed
    // columns. It stays in magnitudes until the table is printed, so nothing may reuse the grid
    // after this.
    resetResponseMagnitudes (grid);
    response.applyResponse (grid);
    magnitudesToDecibels (grid);

    std::printf ("%10s", "Hz");

    for (int s = 0; s < ChannelResponse::numSections; ++s)
        std::printf (" %9s", ChannelResponse::getSectionName ((ChannelResponse::Section) s));

    std::printf (" %9s\n", "SUM");

    for (size_t i = 0; i < n; ++i)
    {
        // The grid holds angular frequencies in radians per second; dividing by two pi gives
        // hertz, so about 6283.19 prints as 1000.00.
        std::printf ("%10.2f", omegas[i] / juce::MathConstants<float>::twoPi);

        for (const auto& section : sections)
            std::printf (" %9.3f", section[i]);

        std::printf (" %9.3f\n", magnitudes[i]);
    }

    return 0;
}
