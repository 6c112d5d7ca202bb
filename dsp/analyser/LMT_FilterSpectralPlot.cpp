/*
 * Turns parameter changes into a dB curve per channel for the analyser. The listeners update one
 * pair of channel models, copy the complete settings into the triple buffer and mark the plot
 * dirty. On the worker, computeResponse first applies the newest settings to a second pair of
 * models, then runs their filter sections over the bin grid and combines the result with the
 * output level. The grid must have been built on the present curve storage, since it points into
 * those arrays.
 */
#include "dsp/analyser/LMT_FilterSpectralPlot.h"

#include <cmath>

namespace
{
    bool isOutLevel (int index) noexcept     { return index == OUT_LEVEL_L || index == OUT_LEVEL_R; }
    bool isPassive (int index) noexcept      { return index >= PUL_L_BYPASS && index <= PUL_R_HI_CUT_FREQUENCY; }

    void appendRange (std::vector<int>& indices, int first, int last)
    {
        for (int i = first; i <= last; ++i)
            indices.push_back (i);
    }

    struct LowBinWeight
    {
        int resolution;
        float k, m;
    };

    // At 10 the offset is 0.8, not the 0.85 the other rows suggest; kept as it stands.
    constexpr LowBinWeight lowBinWeights[] =
    {
        { 6,  0.6f,  0.4f },
        { 7,  0.4f,  0.6f },
        { 8,  0.3f,  0.7f },
        { 9,  0.2f,  0.8f },
        { 10, 0.15f, 0.8f },
        { 11, 0.1f,  0.9f },
        { 12, 0.05f, 0.95f },
    };
}

const std::vector<int>& LMT_FilterSpectralPlot::getListenedIndices()
{
    static const auto indices = []
    {
        // Each range takes in every index between its two ends, so the order of the parameter enum
        // decides what is followed.
        std::vector<int> list;
        appendRange (list, EQ_MODE, HPF_R_RESONANCE);
        appendRange (list, HPF_L_SLOPE, HPF_R_RESONANT_ENABLE);
        appendRange (list, LPF_L_BYPASS, EQ1_R_BANDWIDTH);
        appendRange (list, EQ1_L_SHELF_ENABLE, EQ1_R_SHELF_ENABLE);
        appendRange (list, EQ2_L_BYPASS, EQ4_R_BANDWIDTH);
        appendRange (list, EQ4_L_SHELF_ENABLE, EQ4_R_SHELF_ENABLE);
        appendRange (list, PUL_L_BYPASS, PUL_R_HI_CUT_FREQUENCY);
        return list;
    }();

    return indices;
}

// When no row matches, k and m are left as they were.
bool LMT_FilterSpectralPlot::getLowBinWeight (int resolutionToUse, float& k, float& m) noexcept
{
    for (const auto& weight : lowBinWeights)
    {
        if (weight.resolution == resolutionToUse)
        {
            k = weight.k;
            m = weight.m;
            return true;
        }
    }

    return false;
}

LMT_FilterSpectralPlot::LMT_FilterSpectralPlot (KvParamsManager& storeToUse)
    : store (storeToUse)
{
    store.addNonAutomatableListener (this, ANALYSER_RESOLUTION);

    for (auto index : getListenedIndices())
        store.addAutomatableListener (this, index);
}

LMT_FilterSpectralPlot::~LMT_FilterSpectralPlot()
{
    store.removeNonAutomatableListener (this, ANALYSER_RESOLUTION);

    for (auto index : getListenedIndices())
        store.removeAutomatableListener (this, index);
}

void LMT_FilterSpectralPlot::publish()
{
    exchange.write (settings);
}

void LMT_FilterSpectralPlot::automatableParamChanged (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, numAutomatableParams) || ! std::isfinite (value))
        return;

    auto changed = false;

    if (isOutLevel (index))
    {
        auto& level = outLevel[index == OUT_LEVEL_L ? 0 : 1];
        // Compared before the old level is overwritten on the next line.
        changed = level != value;
        level = value;
    }
    else
    {
        // Each channel's model ignores the other channel's indices.
        const auto left = models[0].setParameter (index, value);
        const auto right = models[1].setParameter (index, value);
        // Both models have been set before this test; calling them inside the || would skip the
        // right one whenever the left reports a change. Passive indices count as a change whatever
        // the models answer.
        changed = left || right || isPassive (index);
    }

    settings.values[(size_t) index] = value;
    publish();

    // The settings are published before the request goes out, so a worker that acts on it finds
    // the new values.
    if (changed)
        markDirty();
}

void LMT_FilterSpectralPlot::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != ANALYSER_RESOLUTION)
        return;

    resolution = (int) value;
    settings.resolution = resolution;
    publish();
    markDirty();
}

//==============================================================================
// Worker

int LMT_FilterSpectralPlot::buildFrequencyGrid (double newSampleRate, int fftSize, ChannelArrays& curves,
                                                ChannelArrays& omegas)
{
    sampleRate = newSampleRate;
    numPoints = fftSize;

    // The rate is rounded first, so one below half a hertz also ends here with no points.
    if (juce::roundToInt (sampleRate) <= 0 || numPoints <= 0)
        return 0;

    const auto channels = juce::jmin ((size_t) 2, curves.size(), omegas.size());

    for (size_t c = 0; c < channels; ++c)
    {
        // The arrays get their final size before the grid is built, because the grid keeps a
        // pointer to this storage and a later reallocation would make computeResponse reject it.
        curves[c].assign ((size_t) numPoints, 0.0f);
        omegas[c].assign ((size_t) numPoints, 0.0f);
        makeBinFrequencyGrid (grid[c], (float) sampleRate, numPoints, curves[c].data(), omegas[c].data());
    }

    return numPoints;
}

void LMT_FilterSpectralPlot::applyNewestSettings()
{
    // The first run continues even if nothing was published, so that the models receive the slot's
    // values, which are zero by default. Later runs stop here unless a new set has arrived.
    if (! exchange.acquire() && appliedOnce)
        return;

    const auto& newest = exchange.readSlot();

    for (auto index : getListenedIndices())
    {
        const auto value = newest.values[(size_t) index];

        // After the first run only values that differ from the last applied set reach the models.
        if (appliedOnce && value == applied.values[(size_t) index])
            continue;

        workerModels[0].setParameter (index, value);
        workerModels[1].setParameter (index, value);
    }

    applied = newest;
    appliedOnce = true;
}

void LMT_FilterSpectralPlot::computeResponse (ChannelArrays& curves, ChannelArrays&)
{
    applyNewestSettings();

    const auto channels = juce::jmin ((size_t) 2, curves.size());

    for (size_t c = 0; c < channels; ++c)
    {
        auto& curve = curves[c];
        auto& g = grid[c];

        // A grid built for other storage (or none) is not used.
        if (curve.empty() || g.magnitudes != curve.data() || g.numPoints != (int) curve.size())
        {
            std::fill (curve.begin(), curve.end(), 0.0f);
            continue;
        }

        const auto& model = workerModels[c];
        resetResponseMagnitudes (g);

        // A model that is not engaged gives a flat 0 dB curve; the output level is left out as
        // well.
        if (! model.isEngaged())
        {
            std::fill (curve.begin(), curve.end(), 0.0f);
            continue;
        }

        if (model.isSectionActive (ChannelResponse::hpfSection))
        {
            // The high-pass goes first, while the grid holds no other section's response, so the
            // weighting below affects it alone.
            model.applySection (ChannelResponse::hpfSection, g);
            magnitudesToDecibels (g);

            float k = 0.0f, m = 0.0f;
            const auto lowest = g.numPoints / 3;

            // The factor scales decibels, not magnitudes. With 4096 points the lowest third is
            // 1365 bins; resolution 9 gives 0.2 / 1364 + 0.8, about 0.80015, so -20 dB becomes
            // about -16 dB. Requiring more than one bin keeps the divisor above zero.
            if (lowest > 1 && getLowBinWeight (applied.resolution, k, m))
                juce::FloatVectorOperations::multiply (g.magnitudes, k / (float) (lowest - 1) + m, lowest);

            decibelsToMagnitudes (g);
        }

        // Counts on the sections after the high-pass being numbered in sequence from lpfSection up
        // to numSections.
        for (int section = ChannelResponse::lpfSection; section < ChannelResponse::numSections; ++section)
            model.applySection ((ChannelResponse::Section) section, g);

        magnitudesToDecibels (g);

        const auto level = applied.values[(size_t) (c == 0 ? OUT_LEVEL_L : OUT_LEVEL_R)];
        // Negating and then adding gives level minus response: a response of 6 dB with a level of
        // -2 dB ends at -8 dB.
        juce::FloatVectorOperations::negate (g.magnitudes, g.magnitudes, g.numPoints);
        juce::FloatVectorOperations::add (g.magnitudes, level, g.numPoints);
    }
}
