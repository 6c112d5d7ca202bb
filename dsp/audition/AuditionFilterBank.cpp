/*
 * Filters each channel in place through a gain, then a high-pass, then a low-pass section, with
 * changes handed over from another thread. A request stores a value and its flag, and
 * commitChannel raises the channel's flag; the next process call collects them and sets ramp
 * targets. Each section holds a function pointer to the routine that runs it: a ramping one while
 * anything moves, then a steady one for zero, one or two stages. prepare must come first, since it
 * sizes the ramps and stages and chooses the first routines.
 */
#include "dsp/audition/AuditionFilterBank.h"

#include <cmath>

namespace
{
    // The Q of a second-order Butterworth filter: one stage is 3 dB down at the corner, two in
    // series 6 dB.
    const double butterworthResonance = 1.0 / std::sqrt (2.0);

    // Unlike !=, this is false when either value is NaN.
    bool differs (double a, double b) noexcept    { return a < b || a > b; }
}

//==============================================================================
AuditionFilterBank::Section::Section (juce::dsp::StateVariableTPTFilterType type, double initialCorner)
    : corner (initialCorner)
{
    stage1.setType (type);
    stage2.setType (type);
}

AuditionFilterBank::Channel::Channel()
    : highPass (juce::dsp::StateVariableTPTFilterType::highpass, 10.0),
      lowPass (juce::dsp::StateVariableTPTFilterType::lowpass, 22000.0)
{
}

//==============================================================================
AuditionFilterBank::AuditionFilterBank (juce::AudioProcessor& ownerToUse)
    : owner (ownerToUse)
{
}

// Keeps a corner between 5 Hz and 0.49 of the sample rate, as the JUCE stage requires a cutoff
// above zero and below half the rate. At 44100 Hz the low-pass default of 22000 becomes 21609. The
// requested value itself stays unlimited, so a later prepare at a higher rate can use more of it.
double AuditionFilterBank::limitCorner (double cornerHz) const noexcept
{
    // Written as a negation so that NaN also ends up at the lowest corner.
    if (! (cornerHz >= lowestCorner))
        return lowestCorner;

    return std::min (cornerHz, highestCornerPerSampleRate * sampleRate);
}

// Every ramp starts at what is requested now: a re-prepare keeps a running audition
// (corners, stage counts and mutes) as it was instead of fading it in again from 0 Hz,
// no stages and full level.
void AuditionFilterBank::prepare (double newSampleRate, int numChannelsRequested, int maxBlockSize)
{
    // The negated test catches NaN as well as zero and negative rates; the owner's rate is tried
    // next, then 44100.
    if (! (newSampleRate > 0.0))
        newSampleRate = owner.getSampleRate() > 0.0 ? owner.getSampleRate() : 44100.0;

    sampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, maxBlockSize);
    numChannels = juce::jmax (0, juce::jmin (numChannelsRequested, maxChannels));

    // One channel per spec, because every channel owns its own stages and they are run with
    // channel index 0.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 1 };

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channels[(size_t) c];

        channel.gain.reset (sampleRate, maxBlockSize, fadeSeconds);
        channel.gain.setCurrentAndTarget (channel.muted.load() ? mutedGain : 1.0);

        for (auto* section : { &channel.highPass, &channel.lowPass })
        {
            const auto corner = limitCorner (section->corner.load());
            const auto mode = section->mode.load();

            // Taken over here because selectProcessor chooses the steady routine from appliedMode,
            // not from the request.
            section->appliedMode = mode;
            section->cornerRamp.reset (sampleRate, maxBlockSize, fadeSeconds);
            section->cornerRamp.setCurrentAndTarget (corner);
            section->stage1Weight.reset (sampleRate, maxBlockSize, fadeSeconds);
            section->stage1Weight.setCurrentAndTarget (mode == 1 ? 1.0 : 0.0);
            section->stage2Weight.reset (sampleRate, maxBlockSize, fadeSeconds);
            section->stage2Weight.setCurrentAndTarget (mode == 2 ? 1.0 : 0.0);

            for (auto* stage : { &section->stage1, &section->stage2 })
            {
                // The stage must know the new sample rate before its cutoff is set, since the
                // coefficients depend on both. Preparing also clears the filter state.
                stage->prepare (spec);
                stage->setResonance (butterworthResonance);
                stage->setCutoffFrequency (corner);
            }

            section->stageCutoff = corner;
            // With a mode outside 0..2, selectProcessor assigns nothing, so the null stays and
            // processSection passes the signal through.
            section->processor = nullptr;
        }

        selectHighPassProcessor (c, false);
        selectLowPassProcessor (c, false);
    }
}

//==============================================================================
void AuditionFilterBank::requestHighPassCorner (int c, double cornerHz) noexcept
{
    // Tested against maxChannels rather than the prepared count, so requests made before prepare
    // are kept and picked up by it.
    if (! juce::isPositiveAndBelow (c, maxChannels))
        return;

    auto& section = channels[(size_t) c].highPass;
    // The value goes in before its flag, so whoever sees the flag set also reads this value or a
    // newer one.
    section.corner.exchange (cornerHz);
    section.cornerChanged.exchange (true);
}

void AuditionFilterBank::requestHighPassMode (int c, int mode) noexcept
{
    if (! juce::isPositiveAndBelow (c, maxChannels))
        return;

    auto& section = channels[(size_t) c].highPass;
    section.mode.exchange (mode);
    section.modeChanged.exchange (true);
}

void AuditionFilterBank::requestLowPassCorner (int c, double cornerHz) noexcept
{
    if (! juce::isPositiveAndBelow (c, maxChannels))
        return;

    auto& section = channels[(size_t) c].lowPass;
    section.corner.exchange (cornerHz);
    section.cornerChanged.exchange (true);
}

void AuditionFilterBank::requestLowPassMode (int c, int mode) noexcept
{
    if (! juce::isPositiveAndBelow (c, maxChannels))
        return;

    auto& section = channels[(size_t) c].lowPass;
    section.mode.exchange (mode);
    section.modeChanged.exchange (true);
}

void AuditionFilterBank::requestMute (int c, bool shouldBeMuted) noexcept
{
    if (! juce::isPositiveAndBelow (c, maxChannels))
        return;

    auto& channel = channels[(size_t) c];
    channel.muted.exchange (shouldBeMuted);
    channel.gainChanged.exchange (true);
}

// Call after the requests that belong together. Until then their flags are normally left unread,
// as applyPendingChanges looks at this one flag first.
void AuditionFilterBank::commitChannel (int c) noexcept
{
    if (juce::isPositiveAndBelow (c, maxChannels))
        channels[(size_t) c].changed.exchange (true);
}

//==============================================================================
void AuditionFilterBank::process (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numSamples = (int) block.getNumSamples();
    // Before the first prepare numChannels is -1, so the loop does not run.
    const auto channelsToProcess = juce::jmin (numChannels, (int) block.getNumChannels());

    for (int c = 0; c < channelsToProcess; ++c)
    {
        auto& channel = channels[(size_t) c];
        auto* samples = block.getChannelPointer ((size_t) c);

        applyPendingChanges (c);
        processGain (channel, samples, numSamples);
        processSection (channel.highPass, samples, numSamples);
        processSection (channel.lowPass, samples, numSamples);
    }
}

void AuditionFilterBank::applyPendingChanges (int c) noexcept
{
    auto& channel = channels[(size_t) c];

    // A plain load first: the exchange is a locked write, too dear for every block.
    if (! channel.changed.load (std::memory_order_acquire) || ! channel.changed.exchange (false))
        return;

    // The channel flag was cleared before these are read, so a commit arriving from here on raises
    // it again and is handled in the next block at the latest.
    if (channel.highPass.cornerChanged.exchange (false))
    {
        // Even a bypassed section goes through the ramping routine here: its weights are 0, so the
        // output stays dry while the corner moves, and bypass returns afterwards.
        applyCornerChange (channel.highPass);
        selectHighPassProcessor (c, true);
    }

    if (channel.lowPass.cornerChanged.exchange (false))
    {
        applyCornerChange (channel.lowPass);
        selectLowPassProcessor (c, true);
    }

    if (channel.highPass.modeChanged.exchange (false))
    {
        applyModeChange (channel.highPass);
        selectHighPassProcessor (c, true);
    }

    if (channel.lowPass.modeChanged.exchange (false))
    {
        applyModeChange (channel.lowPass);
        selectLowPassProcessor (c, true);
    }

    if (channel.gainChanged.exchange (false))
        channel.gain.setTarget (channel.muted.load() ? mutedGain : 1.0);
}

void AuditionFilterBank::applyCornerChange (Section& section) noexcept
{
    section.cornerRamp.setTarget (limitCorner (section.corner.load()));
}

void AuditionFilterBank::applyModeChange (Section& section) noexcept
{
    const auto mode = section.mode.load();

    // The steady processor that follows a fade is chosen from what was applied here,
    // never from a request that may have arrived since.
    if (mode >= 0 && mode <= 2)
        section.appliedMode = mode;

    // At most one weight is headed for 1. Two stages need only the second weight, since the second
    // stage is already fed by the first; mode 0 sends both to 0 and leaves the dry signal.
    section.stage1Weight.setTarget (mode == 1 ? 1.0 : 0.0);
    section.stage2Weight.setTarget (mode == 2 ? 1.0 : 0.0);
}

void AuditionFilterBank::processGain (Channel& channel, float* samples, int numSamples) noexcept
{
    auto& gain = channel.gain;

    // Three cases: a gain per sample during a fade, one constant factor at rest (1.0e-4, or -80
    // dB, when muted), and at exactly 1 no write at all, which keeps the samples bit for bit.
    if (gain.isRamping())
    {
        gain.fillBuffer (numSamples);
        juce::FloatVectorOperations::multiply (samples, gain.getRampBuffer(), numSamples);
    }
    else if (differs (gain.getCurrent(), 1.0))
    {
        juce::FloatVectorOperations::multiply (samples, (float) gain.getCurrent(), numSamples);
    }
}

// The ramping processor only clears the section's flag; the switch to the steady one
// happens here, after its call has returned.
void AuditionFilterBank::processSection (Section& section, float* samples, int numSamples) noexcept
{
    if (section.processor == nullptr || section.processor == &bypassProcessor)
        return;

    // Filter states decaying on silence must not turn into denormals. Set only where a
    // filter runs: switching the FPU mode costs more than a bypassed block.
    juce::ScopedNoDenormals noDenormals;
    section.processor (section, samples, numSamples);

    if (section.processor == &rampingProcessor && ! section.ramping)
        selectProcessor (section, false);
}

//==============================================================================
void AuditionFilterBank::selectHighPassProcessor (int c, bool ramping) noexcept
{
    selectProcessor (channels[(size_t) c].highPass, ramping);
}

void AuditionFilterBank::selectLowPassProcessor (int c, bool ramping) noexcept
{
    selectProcessor (channels[(size_t) c].lowPass, ramping);
}

// Sets the flag and the function pointer together; processSection relies on both to notice a
// finished fade. The steady choice indexes the table by appliedMode, so 0, 1 and 2 must stay in
// that order.
void AuditionFilterBank::selectProcessor (Section& section, bool ramping) noexcept
{
    if (ramping)
    {
        section.ramping = true;
        section.processor = &rampingProcessor;
        return;
    }

    section.ramping = false;

    static constexpr Processor steadyProcessors[] = { &bypassProcessor, &oneStageProcessor, &twoStageProcessor };

    if (juce::isPositiveAndBelow (section.appliedMode, (int) std::size (steadyProcessors)))
        section.processor = steadyProcessors[section.appliedMode];
}

void AuditionFilterBank::bypassProcessor (Section&, float*, int) noexcept
{
}

namespace
{
    template <typename StageType>
    void runStageOverBlock (StageType& stage, float* samples, int numSamples) noexcept
    {
        // The block refers to this pointer array and to the samples without copying, so the array
        // has to outlive the process call.
        float* channelPointers[] = { samples };
        juce::dsp::AudioBlock<float> view (channelPointers, 1, (size_t) numSamples);
        stage.process (juce::dsp::ProcessContextReplacing<float> (view));
    }
}

void AuditionFilterBank::oneStageProcessor (Section& section, float* samples, int numSamples) noexcept
{
    runStageOverBlock (section.stage1, samples, numSamples);
}

void AuditionFilterBank::twoStageProcessor (Section& section, float* samples, int numSamples) noexcept
{
    runStageOverBlock (section.stage1, samples, numSamples);
    runStageOverBlock (section.stage2, samples, numSamples);
}

// Cross-fades between the dry signal, one stage and two stages while sweeping the
// corner geometrically; both stages keep running so that either can be faded in.
void AuditionFilterBank::rampingProcessor (Section& section, float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Each ramp advances once per sample, and the loop runs on after the last one ends: the
        // rest of the block uses the settled values, which give the same mix as the steady
        // routine.
        const auto corner = section.cornerRamp.next();
        const auto w1 = section.stage1Weight.next();
        const auto w2 = section.stage2Weight.next();

        // Cleared on the sample that ends the last ramp, so that the fade lasts exactly
        // its 100 ms when that sample closes a block.
        if (! (section.cornerRamp.isRamping() || section.stage1Weight.isRamping() || section.stage2Weight.isRamping()))
            section.ramping = false;

        // New coefficients are costly, so they are computed only when the corner has moved; a fade
        // of weights alone skips this.
        if (differs (corner, section.stageCutoff))
        {
            section.stageCutoff = corner;
            section.stage1.setCutoffFrequency (corner);
            section.stage2.setCutoffFrequency (corner);
        }

        const auto x = (double) samples[i];
        // The rounding to float matches the steady routines, which store each stage's output in
        // the float block, so the handover causes no change in precision.
        const auto y1 = (double) (float) section.stage1.processSample (0, x);
        const auto y2 = (double) (float) section.stage2.processSample (0, y1);

        // The dry share is whatever the weights leave over. From one stage to two, w1 = 0.25 and
        // w2 = 0.5 give a quarter dry, a quarter y1 and half y2.
        samples[i] = (float) ((1.0 - (w1 + w2)) * x + w1 * y1 + w2 * y2);
    }

    // Single-sample processing does not flush tiny state values by itself, so it is done once per
    // block here.
    section.stage1.snapToZero();
    section.stage2.snapToZero();
}
