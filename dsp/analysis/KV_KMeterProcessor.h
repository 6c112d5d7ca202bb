#pragma once

#include "dsp/analysis/KV_DspProcessor.h"
#include "dsp/analysis/KWeightingFilter.h"

#include <atomic>
#include <vector>

/**
    The newest 600 ms window, refreshed at 60 frames per second, for a K-system meter; with
    K-weighting on, a second window set carries the same audio through the K-weighting
    filter (for a loudness reading next to the plain one).

    Threads: as KV_DspProcessor; setKWeighting from any thread.
*/
class KV_KMeterProcessor  : public KV_DspProcessor
{
public:
    KV_KMeterProcessor() : KV_DspProcessor ({ HopRule::sixtiethOfSecond, 4, 600.0 }) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels) override;
    void push (const juce::AudioBuffer<float>& block) override;
    bool process() override;

    void setKWeighting (bool on) noexcept       { kWeighting.store (on); }
    bool isKWeighting() const noexcept          { return kWeighting.load(); }

    /** The newest complete K-weighted window (channels x window length). */
    const juce::AudioBuffer<float>& getWeightedOutput() const noexcept  { return weightedOutput; }

private:
    std::atomic<bool> kWeighting { false };
    std::vector<KWeightingFilter> filters;
    juce::AudioBuffer<float> weightedFifoBuffer;
    KV_WindowSet weightedWindows;
    juce::AudioBuffer<float> weightedOutput;
};
