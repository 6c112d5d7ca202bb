#pragma once

#include "dsp/analysis/KV_DspProcessor.h"

#include <memory>
#include <vector>

/**
    The newest hop of every channel for a peak meter, each channel through a FIFO of its
    own, so that channels can be fed separately (a mono source feeds every channel).

    Threads: as KV_DspProcessor.
*/
class KV_PeakProcessorStereo  : public KV_DspProcessor
{
public:
    KV_PeakProcessorStereo() : KV_DspProcessor ({ HopRule::frameMilliseconds, 4, 0.0 }) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void pushChannel (const juce::AudioBuffer<float>& block, int channel) override;
    void push (const juce::AudioBuffer<float>& block) override;
    bool processChannel (int channel) override;
    bool process() override;

    int getNumReady (int channel) const noexcept   { return channelFifos[(size_t) channel]->getNumReady(); }

private:
    std::vector<std::unique_ptr<juce::AbstractFifo>> channelFifos;
    std::vector<juce::AudioBuffer<float>> channelBuffers;
};
