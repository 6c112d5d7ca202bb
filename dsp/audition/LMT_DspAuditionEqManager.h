#pragma once

#include "core/KvParamsManager.h"
#include "dsp/audition/AuditionBand.h"
#include "dsp/audition/AuditionFilterBank.h"
#include "dsp/audition/LMT_DspAuditionMsMatrix.h"
#include <array>
#include <atomic>

/**
    Turns the band code in FILTER AUDITION (LEFT)/(RIGHT) into the filter bank's corners,
    stage counts and mutes, re-deriving them whenever a parameter of the auditioned band
    changes, and runs the mid/side matrix and the bank in order for the instance.

    Threads: listeners, attach and detach on the message thread; process on the audio
    thread (it touches only the bank and the matrix); prepare on the host's prepare
    thread, which re-attaches at once on the message thread and otherwise through an
    async update.
*/
class LMT_DspAuditionEqManager  : public KvParamsManager::AutomatableParamListener,
                                  public KvParamsManager::NonAutomatableParamListener,
                                  private juce::AsyncUpdater
{
public:
    LMT_DspAuditionEqManager (juce::AudioProcessor& instance, KvParamsManager& store);
    ~LMT_DspAuditionEqManager() override;

    void prepare (double sampleRate, int numOutputChannels, int blockSize);

    /** Audio thread: encode, filter, decode; a block longer than prepared goes in pieces. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Listens to the audition switch and every band parameter, hearing each value at once. */
    void attachToParameters();
    void detachFromParameters();

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The code last received for a channel (0 left, 1 right). */
    int getAuditionBand (int channel) const noexcept;

private:
    void handleAsyncUpdate() override;

    void auditionCodeChanged (int channel, int code);
    void applyRegion (int channel, const AuditionBandRule& rule, int changedIndex, float changedValue);
    void muteChannel (int channel);
    float readParameter (int index, int changedIndex, float changedValue) const;

    KvParamsManager& store;
    AuditionFilterBank bank;
    LMT_DspAuditionMsMatrix<float> matrix;
    std::array<std::atomic<int>, AuditionFilterBank::maxChannels> auditionBand;
    int maxBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE (LMT_DspAuditionEqManager)
};
