/*
 * Keeps a buffer of response values and a flag saying that they are out of date. Preparing builds
 * the grid and raises the flag; the next recomputeIfChanged then fills the values for valueAt to
 * read.
 */
#include "dsp/analyser/KvFilterSpectralPlotGUI.h"

#include "dsp/analyser/AtomicFlag.h"

void KvFilterSpectralPlotGUI::computeResponse (std::vector<float>&, std::vector<float>&)
{
}

int KvFilterSpectralPlotGUI::buildGrid (float, float, const float*, int, std::vector<float>&, std::vector<float>&)
{
    return 0;
}

void KvFilterSpectralPlotGUI::prepare (float minHz, float maxHz, const float* pointX, int numPoints)
{
    pointCount = buildGrid (minHz, maxHz, pointX, numPoints, values, frequencies);
    published = values.data();
    changed.store (true);
}

float KvFilterSpectralPlotGUI::valueAt (int index) const noexcept
{
    // A grid that claims more points than its buffer holds is read only as far as it goes.
    if (published == nullptr || ! juce::isPositiveAndBelow (index, juce::jmin (pointCount, (int) values.size())))
        return 0.0f;

    return published[index];
}

void KvFilterSpectralPlotGUI::recompute()
{
    computeResponse (values, frequencies);
    // An override may resize the buffer and so move its storage, hence the pointer is taken again.
    published = values.data();
}

bool KvFilterSpectralPlotGUI::recomputeIfChanged()
{
    if (! consumeFlag (changed))
        return false;

    // The flag is already cleared here, so a change marked during the computation stays pending.
    recompute();
    return true;
}
