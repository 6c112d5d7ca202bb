/*
 * Tests the filter curves that can be laid over the analyser, in two forms. One holds values per
 * channel and spectrum point and asks an owner when it needs computing; the other holds one value
 * per display point and keeps a change flag. The subclasses here supply simple ramps, so expected
 * values can be worked out by hand, while the base classes do the sizing, the requests and the
 * lookups. The dummies go through the same calls and must contribute nothing.
 */
#include <gtest/gtest.h>

#include "dsp/analyser/KvDummyFilterSpectralPlot.h"
#include "dsp/analyser/KvDummyFilterSpectralPlotGUI.h"

#include <vector>

namespace
{
    /** Stands in for the analyser engine: records the recompute requests it gets. */
    struct RecordingOwner : KvFilterSpectralPlotOwner
    {
        // Only the route is noted and nothing is computed, so a test decides for itself when
        // recompute runs.
        void requestFilterPlotCompute (int routeIndex) noexcept override    { requests.push_back (routeIndex); }

        std::vector<int> requests;
    };

    /** A plot with one point per bin whose curve is the bin number plus the channel. */
    struct RampPlot : KvFilterSpectralPlot
    {
        int buildFrequencyGrid (double sampleRate, int fftSize, ChannelArrays& m, ChannelArrays& f) override
        {
            // The outer arrays arrive sized to the channel count, and the value returned below
            // becomes the plot's point count.
            for (size_t c = 0; c < m.size(); ++c)
            {
                m[c].assign ((size_t) fftSize, 0.0f);
                f[c].assign ((size_t) fftSize, (float) sampleRate);
            }

            return fftSize;
        }

        void computeResponse (ChannelArrays& m, ChannelArrays&) override
        {
            ++computations;

            for (size_t c = 0; c < m.size(); ++c)
                for (size_t i = 0; i < m[c].size(); ++i)
                    m[c][i] = (float) (i + c);
        }

        int computations = 0;
    };

    struct RampPlotGUI : KvFilterSpectralPlotGUI
    {
        int buildGrid (float, float, const float* pointX, int numPoints, std::vector<float>& v, std::vector<float>& f) override
        {
            // The frequency bounds are ignored and the pixel positions serve as frequencies, so a
            // point at x = 3 gets the value 6.
            v.assign ((size_t) numPoints, 0.0f);
            f.assign (pointX, pointX + numPoints);
            return numPoints;
        }

        void computeResponse (std::vector<float>& v, std::vector<float>& f) override
        {
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = 2.0f * f[i];
        }
    };
}

TEST (FilterSpectralPlot, APlotStartsUninstalledAndEmpty)
{
    const KvFilterSpectralPlot plot;
    EXPECT_EQ (plot.getOwner(), nullptr);
    EXPECT_EQ (plot.getRouteIndex(), -1);
    EXPECT_EQ (plot.getPointCount(), 0);
    EXPECT_EQ (plot.getMagnitudes (0), nullptr);
}

TEST (FilterSpectralPlot, PreparingAnInstalledPlotAsksItsOwnerForACompute)
{
    RecordingOwner owner;
    RampPlot plot;

    plot.prepare (48000.0, 16, 2);
    plot.markDirty();
    EXPECT_TRUE (owner.requests.empty()) << "a plot that is not installed asks nobody";
    EXPECT_EQ (plot.getPointCount(), 16);
    EXPECT_EQ (plot.getNumChannels(), 2);

    plot.setOwner (&owner, 0);
    // Setting the owner asks for nothing by itself; the one request comes from this prepare and
    // carries the route.
    plot.prepare (48000.0, 8, 2);
    EXPECT_EQ (owner.requests, std::vector<int> { 0 });

    plot.markDirty();
    EXPECT_EQ (owner.requests, (std::vector<int> { 0, 0 }));

    // The owner is still set here, so the route index alone has to stop the request.
    plot.setOwner (&owner, -1);
    plot.markDirty();
    EXPECT_EQ (owner.requests.size(), 2u) << "route -1 is not installed";
}

TEST (FilterSpectralPlot, TheCurveIsAddedToASpectrumPointByPoint)
{
    RampPlot plot;
    plot.prepare (44100.0, 4, 2);
    // prepare only sets up the grid; the count of 1 shows that the curve is computed by recompute.
    plot.recompute();
    EXPECT_EQ (plot.computations, 1);

    // Channel 1 of the ramp is 1, 2, 3, 4. The spectrum is one value longer than the plot, and
    // that fifth value must stay at 10.
    std::vector<float> spectrum { 10.0f, 10.0f, 10.0f, 10.0f, 10.0f };
    plot.addResponseTo (spectrum.data(), 1);
    EXPECT_EQ (spectrum, (std::vector<float> { 11.0f, 12.0f, 13.0f, 14.0f, 10.0f }));

    // With two channels, 2 and -1 are both out of range. A null spectrum is ignored even though
    // channel 0 exists.
    plot.addResponseTo (spectrum.data(), 2);
    plot.addResponseTo (spectrum.data(), -1);
    plot.addResponseTo (nullptr, 0);
    EXPECT_EQ (spectrum, (std::vector<float> { 11.0f, 12.0f, 13.0f, 14.0f, 10.0f })) << "unknown channels add nothing";
}

TEST (FilterSpectralPlot, ADummyHoldsNothingAndNeverAsks)
{
    RecordingOwner owner;
    KvDummyFilterSpectralPlot dummy;
    // The dummy sits on a valid route with an owner, so the absence of requests is its own doing.
    // It keeps the channel count it is given, but no points.
    dummy.setOwner (&owner, 1);
    dummy.prepare (48000.0, 4096, 2);

    EXPECT_TRUE (owner.requests.empty());
    EXPECT_EQ (dummy.getPointCount(), 0);
    EXPECT_EQ (dummy.getNumChannels(), 2);
    EXPECT_EQ (dummy.getMagnitudes (0), nullptr);

    std::vector<float> spectrum (8, 1.0f);
    dummy.recompute();
    dummy.addResponseTo (spectrum.data(), 0);
    EXPECT_EQ (spectrum, std::vector<float> (8, 1.0f));
}

TEST (FilterSpectralPlot, ABasePlotPreparesToNoPoints)
{
    KvFilterSpectralPlot plot;
    plot.prepare (48000.0, 1024, 3);
    EXPECT_EQ (plot.getPointCount(), 0);
    EXPECT_EQ (plot.getNumChannels(), 3);

    // A negative channel count is taken as 0 and replaces the 3 of the first call.
    plot.prepare (48000.0, 1024, -2);
    EXPECT_EQ (plot.getNumChannels(), 0);
}

//==============================================================================
TEST (FilterSpectralPlotGUI, PreparingPublishesTheValuesAndMarksTheChange)
{
    RampPlotGUI plot;
    EXPECT_FALSE (plot.isChanged());
    EXPECT_EQ (plot.valueAt (0), 0.0f) << "nothing published yet";

    const float x[] = { 1.0f, 2.0f, 3.0f };
    plot.prepare (20.0f, 20000.0f, x, 3);
    EXPECT_TRUE (plot.isChanged());
    EXPECT_EQ (plot.getPointCount(), 3);

    // The first call does the work and clears the flag, so a second one without a change in
    // between returns false. valueAt gives 0 past the last point, just as it does before the first
    // prepare.
    EXPECT_TRUE (plot.recomputeIfChanged());
    EXPECT_FALSE (plot.isChanged());
    EXPECT_FALSE (plot.recomputeIfChanged());
    EXPECT_EQ (plot.valueAt (2), 6.0f);
    EXPECT_EQ (plot.valueAt (3), 0.0f);

    plot.markChanged();
    EXPECT_TRUE (plot.recomputeIfChanged());
}

TEST (FilterSpectralPlotGUI, ADummyHoldsNothingAndDrawsZero)
{
    KvDummyFilterSpectralPlotGUI dummy;
    dummy.setRouteIndex (1);
    const float x[] = { 1.0f, 2.0f };
    dummy.prepare (20.0f, 20000.0f, x, 2);

    // The route is remembered although no points are kept, so even positions that were handed to
    // prepare read as 0.
    EXPECT_EQ (dummy.getPointCount(), 0);
    EXPECT_EQ (dummy.getRouteIndex(), 1);
    EXPECT_EQ (dummy.valueAt (0), 0.0f);
    EXPECT_EQ (dummy.valueAt (1), 0.0f);
}
