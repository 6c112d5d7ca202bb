#pragma once

#include "core/KvParamsManager.h"
#include "dsp/audition/RampedValue.h"
#include <juce_dsp/juce_dsp.h>
#include <atomic>

/**
    Turns the block into mid and side around the audition filter bank while a band is
    auditioned in MS MODE, and lets only the component shown by SELECTED CHANNEL be
    heard; every switch is cross-faded linearly over 100 ms.

    Threads: the listeners run on the message thread and only publish requests (atomics
    with changed flags); encode and decode run on the audio thread, which alone steps
    and retargets the ramps, at the start of the next block; prepare runs on the host's
    prepare thread, never alongside encode or decode.
*/
template <typename SampleType>
class LMT_DspAuditionMsMatrix  : public KvParamsManager::AutomatableParamListener,
                                 public KvParamsManager::NonAutomatableParamListener
{
public:
    explicit LMT_DspAuditionMsMatrix (KvParamsManager& store);
    ~LMT_DspAuditionMsMatrix() override;

    void prepare (double sampleRate, int numChannels, int blockSize);

    /** True when the block was turned into mid/side and must be decoded after filtering. */
    bool encode (juce::dsp::AudioBlock<SampleType> block) noexcept;
    void decode (juce::dsp::AudioBlock<SampleType> block) noexcept;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    bool isWanted() const noexcept      { return wanted.load(); }
    bool isActive() const noexcept      { return active.load(); }

private:
    bool evaluateWanted (int eqMode) const;
    void publishWanted (bool isWantedNow) noexcept;
    void applyPendingRequests() noexcept;
    void retargetWeights (bool isWantedNow) noexcept;
    bool anyWeightRamping() const noexcept;

    KvParamsManager& store;
    std::atomic<bool> wanted { false };

    // Audio thread (and prepare) only.
    RampedValue msWeight { RampedValue::Kind::linear, 1.0 };
    RampedValue lrWeight { RampedValue::Kind::linear, 0.0 };
    RampedValue wetWeight { RampedValue::Kind::linear, 1.0 };
    RampedValue dryWeight { RampedValue::Kind::linear, 0.0 };
    RampedValue midGain { RampedValue::Kind::linear, 1.0 };
    RampedValue sideGain { RampedValue::Kind::linear, 0.0 };
    juce::AudioBuffer<SampleType> dry;

    std::atomic<bool> active { false };

    // Requests from the message thread, applied by the audio thread.
    std::atomic<bool> wantedChanged { false };
    std::atomic<int> selectedChannel { 0 };
    std::atomic<bool> selectedChannelChanged { false };

    JUCE_DECLARE_NON_COPYABLE (LMT_DspAuditionMsMatrix)
};
