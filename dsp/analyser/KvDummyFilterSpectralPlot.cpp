/*
 * Empties the plot: no points, and one array per channel that holds no memory.
 */
#include "dsp/analyser/KvDummyFilterSpectralPlot.h"

namespace
{
    void resizeAndFree (KvFilterSpectralPlot::ChannelArrays& arrays, size_t numChannels)
    {
        arrays.resize (numChannels);

        // Swapping with a temporary frees the storage, which clear() would keep as capacity.
        for (auto& array : arrays)
            std::vector<float>().swap (array);
    }
}

void KvDummyFilterSpectralPlot::prepare (double, int, int numChannels)
{
    pointCount = 0;

    const auto channels = (size_t) juce::jmax (0, numChannels);
    resizeAndFree (magnitudes, channels);
    resizeAndFree (frequencies, channels);
}
