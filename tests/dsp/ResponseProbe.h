#pragma once

#include "dsp/response/ResponseGrid.h"

#include <initializer_list>
#include <vector>

namespace lmt::test
{
    /** A response grid at chosen frequencies (Hz) with buffers of its own, for asking a
        model what it gives at a few points.
    */
    struct ResponseProbe
    {
        explicit ResponseProbe (std::vector<float> frequenciesHz)
            : hz (std::move (frequenciesHz)), magnitudes (hz.size(), 1.0f), omegas (hz.size())
        {
            for (size_t i = 0; i < hz.size(); ++i)
                omegas[i] = juce::MathConstants<float>::twoPi * hz[i];

            grid = { 0, 0, (int) hz.size(), magnitudes.data(), omegas.data() };
        }

        ResponseProbe (std::initializer_list<float> frequenciesHz)
            : ResponseProbe (std::vector<float> (frequenciesHz)) {}

        ResponseProbe (ResponseProbe&&) = default;
        ResponseProbe (const ResponseProbe&) = delete;

        /** Log-spaced points as the chart lays them out. */
        static ResponseProbe logSpaced (int lowHz, int highHz, int numPoints)
        {
            ResponseProbe probe (std::vector<float> ((size_t) numPoints, 0.0f));
            makeLogFrequencyGrid (probe.grid, lowHz, highHz, numPoints, probe.magnitudes.data(), probe.omegas.data());

            for (int i = 0; i < numPoints; ++i)
                probe.hz[(size_t) i] = probe.omegas[(size_t) i] / juce::MathConstants<float>::twoPi;

            probe.reset();
            return probe;
        }

        void reset()    { resetResponseMagnitudes (grid); }

        /** The magnitudes in dB, leaving the grid linear. */
        std::vector<float> decibels() const
        {
            std::vector<float> db (magnitudes);
            ResponseGrid copy { grid.lowHz, grid.highHz, grid.numPoints, db.data(), const_cast<float*> (omegas.data()) };
            magnitudesToDecibels (copy);
            return db;
        }

        template <typename Model>
        std::vector<float> decibelsOf (const Model& model)
        {
            reset();
            model.applyToResponse (grid);
            return decibels();
        }

        std::vector<float> hz, magnitudes, omegas;
        ResponseGrid grid;
    };
}
