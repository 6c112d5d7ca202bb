#pragma once

#include "core/KvParamsManager.h"
#include "core/ParameterTables.h"
#include "dsp/analyser/KvFilterSpectralPlot.h"
#include "dsp/analyser/TripleBuffer.h"
#include "dsp/response/ChannelResponse.h"

#include <array>

/**
    The unit's response laid over the input spectrum: per channel, OUT LEVEL minus the
    equaliser's response in dB at every FFT bin, so that the analyser shows the input as
    the unit will shape it.

    The parameter listeners keep the message thread's models and publish the values as a
    whole; the worker applies the newest whole set to models of its own before each
    recompute, so a curve never mixes an old and a new setting and no lock is taken.

    Threads: construction, destruction and the listeners on the message thread;
    buildFrequencyGrid and computeResponse on the analyser's worker.
*/
class LMT_FilterSpectralPlot : public KvFilterSpectralPlot,
                               public KvParamsManager::AutomatableParamListener,
                               public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit LMT_FilterSpectralPlot (KvParamsManager& store);
    ~LMT_FilterSpectralPlot() override;

    void computeResponse (ChannelArrays& magnitudes, ChannelArrays& frequencies) override;
    int buildFrequencyGrid (double sampleRate, int fftSize, ChannelArrays& magnitudes,
                            ChannelArrays& frequencies) override;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The unit's bandwidth knob reaches the bells' q scaled by this. */
    static constexpr float bandwidthToQ = 0.333f;

    /** The weight of the HPF's dB in the lowest third of the bins, k / (T - 1) + m, by
        ANALYSER RESOLUTION; false for a resolution that weights nothing.
    */
    static bool getLowBinWeight (int resolution, float& k, float& m) noexcept;

    /** The automatable indices the plot follows, in the order it registers them. */
    static const std::vector<int>& getListenedIndices();

    // The message thread's view of the settings.
    float getOutLevel (int channel) const noexcept      { return outLevel[channel == 0 ? 0 : 1]; }
    int getResolution() const noexcept                  { return resolution; }

private:
    struct Settings
    {
        std::array<float, numAutomatableParams> values {};
        int resolution = 0;
    };

    void publish();
    void applyNewestSettings();

    KvParamsManager& store;

    // Message thread
    int resolution = 0;
    ChannelResponse models[2] { ChannelResponse (0, bandwidthToQ), ChannelResponse (1, bandwidthToQ) };
    float outLevel[2] { -10000.0f, -10000.0f };
    Settings settings;
    TripleBuffer<Settings> exchange;

    // Worker
    double sampleRate = 44100.0;
    int numPoints = 4096;
    ChannelResponse workerModels[2] { ChannelResponse (0, bandwidthToQ), ChannelResponse (1, bandwidthToQ) };
    Settings applied;
    bool appliedOnce = false;
    ResponseGrid grid[2];

    JUCE_DECLARE_NON_COPYABLE (LMT_FilterSpectralPlot)
};
