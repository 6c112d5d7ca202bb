/*
 * Empties the display plot, freeing both arrays by swapping, and gives 0 for any index.
 */
#include "dsp/analyser/KvDummyFilterSpectralPlotGUI.h"

void KvDummyFilterSpectralPlotGUI::prepare (float, float, const float*, int)
{
    pointCount = 0;
    std::vector<float>().swap (values);
    std::vector<float>().swap (frequencies);
    published = nullptr;
}

float KvDummyFilterSpectralPlotGUI::valueAt (int) const noexcept
{
    return 0.0f;
}
