// Prints one channel's computed response as a table: frequency, each section's dB and
// their sum, for the parameter values given. Every control starts at its parameter's
// default; a section that is bypassed prints 0 dB.
//
//   lmt_response [key=value ...]
//   lmt_response eq1_bypass=0 eq1_gain=6 pul_bypass=0 pul_lo_boost=5 points=61
//
// Keys are the left channel's parameter names in lower case without the channel letter
// ("eq2_frequency", "pul_hi_cut"); low, high and points set the log-spaced grid.
// lmt_response --help lists them with their defaults.

#include "core/ParameterTables.h"
#include "dsp/response/ChannelResponse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{
    struct GridSettings
    {
        int lowHz = 20;
        int highHz = 20000;
        int numPoints = 31;
    };

    void printUsage (std::ostream& out)
    {
        out << "usage: lmt_response [key=value ...]\n\n"
               "grid (log spaced, the last point one step below high):\n"
               "  low=20  high=20000  points=31\n\n"
               "channel controls and their defaults:\n";

        for (int control = 0; control < ChannelResponse::numControls; ++control)
        {
            const auto index = ChannelResponse::getControlIndex (control);
            out << "  " << ChannelResponse::getControlKey (control).paddedRight (' ', 24)
                << juce::String (defaultValueFor (index)) << "\n";
        }
    }

    bool parseNumber (const std::string& text, float& result)
    {
        if (text.empty())
            return false;

        char* end = nullptr;
        result = std::strtof (text.c_str(), &end);
        return end == text.c_str() + text.size() && std::isfinite (result);
    }

    bool applyGridSetting (GridSettings& grid, const std::string& key, float value)
    {
        if (key == "low")     { grid.lowHz = (int) value;     return true; }
        if (key == "high")    { grid.highHz = (int) value;    return true; }
        if (key == "points")  { grid.numPoints = (int) value; return true; }
        return false;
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

        if (equals == std::string::npos || ! parseNumber (argument.substr (equals + 1), value))
        {
            std::cerr << "lmt_response: expected key=number, got \"" << argument << "\"\n\n";
            printUsage (std::cerr);
            return 2;
        }

        const auto key = argument.substr (0, equals);

        if (applyGridSetting (settings, key, value))
            continue;

        const auto control = ChannelResponse::findControl (key);

        if (control < 0)
        {
            std::cerr << "lmt_response: unknown key \"" << key << "\"\n\n";
            printUsage (std::cerr);
            return 2;
        }

        response.setParameter (ChannelResponse::getControlIndex (control), value);
    }

    if (settings.lowHz < 1 || settings.highHz <= settings.lowHz || settings.numPoints < 1 || settings.numPoints > 100000)
    {
        std::cerr << "lmt_response: the grid needs 1 <= low < high and 1..100000 points\n";
        return 2;
    }

    const auto n = (size_t) settings.numPoints;
    std::vector<float> magnitudes (n), omegas (n), sum (n, 0.0f);
    ResponseGrid grid;
    makeLogFrequencyGrid (grid, settings.lowHz, settings.highHz, settings.numPoints, magnitudes.data(), omegas.data());

    std::vector<std::vector<float>> sections;

    for (int s = 0; s < ChannelResponse::numSections; ++s)
    {
        resetResponseMagnitudes (grid);
        response.applySection ((ChannelResponse::Section) s, grid);
        magnitudesToDecibels (grid);
        sections.push_back (magnitudes);
    }

    resetResponseMagnitudes (grid);
    response.applyResponse (grid);
    magnitudesToDecibels (grid);

    std::printf ("%10s", "Hz");

    for (int s = 0; s < ChannelResponse::numSections; ++s)
        std::printf (" %9s", ChannelResponse::getSectionName ((ChannelResponse::Section) s));

    std::printf (" %9s\n", "SUM");

    for (size_t i = 0; i < n; ++i)
    {
        std::printf ("%10.2f", omegas[i] / juce::MathConstants<float>::twoPi);

        for (const auto& section : sections)
            std::printf (" %9.3f", section[i]);

        std::printf (" %9.3f\n", magnitudes[i]);
    }

    return 0;
}
