#pragma once

#include "dsp/audition/RampedValue.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>

/**
    Lets one band's region through while a band is auditioned: per channel (at most two)
    a gain, a high-pass section and a low-pass section, each section running zero, one
    or two Butterworth stages at one corner. Every change of corner, stage count or gain
    is faded over 100 ms; with both sections in bypass and the gain at rest a channel
    passes bit for bit.

    Threads: the request* calls on the message thread (atomics with changed flags, by
    exchange); process on the audio thread; prepare on the host's prepare thread, never
    alongside process.
*/
class AuditionFilterBank
{
public:
    explicit AuditionFilterBank (juce::AudioProcessor& owner);

    void prepare (double sampleRate, int numChannels, int maxBlockSize);

    /** Filters the first channels of the block in place; nothing before the first prepare. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Mode: 0 bypass, 1 one stage (12 dB/oct), 2 two stages (24 dB/oct). */
    void requestHighPassCorner (int channel, double cornerHz) noexcept;
    void requestHighPassMode (int channel, int mode) noexcept;
    void requestLowPassCorner (int channel, double cornerHz) noexcept;
    void requestLowPassMode (int channel, int mode) noexcept;
    void requestMute (int channel, bool shouldBeMuted) noexcept;

    /** Publishes the requests made for the channel since its last commit. */
    void commitChannel (int channel) noexcept;

    int getNumChannels() const noexcept         { return numChannels; }

    static constexpr int maxChannels = 2;
    static constexpr double mutedGain = 1.0e-4;
    static constexpr double fadeSeconds = 0.1;
    static constexpr double lowestCorner = 5.0;
    static constexpr double highestCornerPerSampleRate = 0.49;

private:
    using Stage = juce::dsp::StateVariableTPTFilter<double>;
    struct Section;
    using Processor = void (*) (Section&, float*, int) noexcept;

    struct Section
    {
        Section (juce::dsp::StateVariableTPTFilterType type, double initialCorner);

        std::atomic<double> corner;
        std::atomic<int> mode { 0 };
        std::atomic<bool> cornerChanged { false };
        std::atomic<bool> modeChanged { false };

        // Audio thread (and prepare) only from here on.
        RampedValue cornerRamp { RampedValue::Kind::multiplicative };
        RampedValue stage1Weight { RampedValue::Kind::multiplicative, 0.0 };
        RampedValue stage2Weight { RampedValue::Kind::multiplicative, 0.0 };
        Stage stage1, stage2;
        Processor processor = nullptr;
        int appliedMode = 0;
        double stageCutoff = 0.0;
        bool ramping = false;
    };

    struct Channel
    {
        Channel();

        std::atomic<bool> changed { false };
        std::atomic<bool> muted { false };
        std::atomic<bool> gainChanged { false };
        RampedValue gain { RampedValue::Kind::multiplicative };
        Section highPass, lowPass;
    };

    void applyPendingChanges (int channel) noexcept;
    void applyCornerChange (Section&) noexcept;
    void applyModeChange (Section&) noexcept;
    void processGain (Channel&, float* samples, int numSamples) noexcept;
    static void processSection (Section&, float* samples, int numSamples) noexcept;
    double limitCorner (double cornerHz) const noexcept;

    void selectHighPassProcessor (int channel, bool ramping) noexcept;
    void selectLowPassProcessor (int channel, bool ramping) noexcept;
    static void selectProcessor (Section&, bool ramping) noexcept;
    static void bypassProcessor (Section&, float*, int) noexcept;
    static void oneStageProcessor (Section&, float*, int) noexcept;
    static void twoStageProcessor (Section&, float*, int) noexcept;
    static void rampingProcessor (Section&, float*, int) noexcept;

    juce::AudioProcessor& owner;
    int numChannels = -1;
    double sampleRate = 44100.0;
    std::array<Channel, maxChannels> channels;

    JUCE_DECLARE_NON_COPYABLE (AuditionFilterBank)
};
