/*
 * Lets one EQ band be heard on its own by translating a band code per channel into high-pass and
 * low-pass corners, stage counts and mutes for a filter bank. Control arrives through store
 * callbacks: the audition switch subscribes to the two band codes, a new code or a changed band
 * parameter leads to applyRegion, and each group of requests to the bank is closed by
 * commitChannel. Audio takes a separate path through matrix encode, bank and matrix decode, in
 * pieces no longer than the prepared size. Until prepare has run, process leaves the buffer
 * untouched.
 */
#include "dsp/audition/LMT_DspAuditionEqManager.h"
#include "core/ParameterTables.h"

namespace
{
    using P = AutomatableParamId;
    using N = NonAutomatableParamId;

    // EQ MODE comes last so that, on every re-attach, the mutes follow the band settings.
    constexpr int bandParameters[] =
    {
        P::HPF_L_FREQUENCY, P::HPF_R_FREQUENCY, P::LPF_L_FREQUENCY, P::LPF_R_FREQUENCY,
        P::EQ1_L_FREQUENCY, P::EQ1_R_FREQUENCY, P::EQ2_L_FREQUENCY, P::EQ2_R_FREQUENCY,
        P::EQ3_L_FREQUENCY, P::EQ3_R_FREQUENCY, P::EQ4_L_FREQUENCY, P::EQ4_R_FREQUENCY,
        P::EQ1_L_BANDWIDTH, P::EQ1_R_BANDWIDTH, P::EQ2_L_BANDWIDTH, P::EQ2_R_BANDWIDTH,
        P::EQ3_L_BANDWIDTH, P::EQ3_R_BANDWIDTH, P::EQ4_L_BANDWIDTH, P::EQ4_R_BANDWIDTH,
        P::PUL_L_LO_FREQUENCY, P::PUL_R_LO_FREQUENCY,
        P::PUL_L_HI_BOOST_BANDWIDTH, P::PUL_R_HI_BOOST_BANDWIDTH,
        P::PUL_L_HI_BOOST_FREQUENCY, P::PUL_R_HI_BOOST_FREQUENCY,
        P::PUL_L_HI_CUT_FREQUENCY, P::PUL_R_HI_CUT_FREQUENCY,
        P::HPF_L_SLOPE, P::HPF_R_SLOPE,
        P::EQ_MODE
    };

    // Compared with EQ_MODE rounded to an integer; only in this mode does auditioning one channel
    // mute the other.
    constexpr int dualMono = 2;
    constexpr int auditionIndices[] = { N::FILTER_AUDITION_LEFT, N::FILTER_AUDITION_RIGHT };

    // Requested together with mode 0 when an audition ends, so that the bypassed sections do not
    // stay at the last band's corners.
    constexpr double idleHighPassCorner = 20.0;
    constexpr double idleLowPassCorner = 30000.0;
}

// Only a reference to the store is kept, so the store must outlive this object; matrix registers
// its own listeners there while it is built.
LMT_DspAuditionEqManager::LMT_DspAuditionEqManager (juce::AudioProcessor& instance, KvParamsManager& storeToUse)
    : store (storeToUse),
      bank (instance),
      matrix (storeToUse)
{
    // The header gives these atomics no value, so each is set to none before a callback can
    // compare a code with it.
    for (auto& code : auditionBand)
        code.store (AuditionBand::none);
}

LMT_DspAuditionEqManager::~LMT_DspAuditionEqManager()
{
    // A queued update left pending would call attachToParameters on a manager that has already
    // detached, so it is withdrawn first.
    cancelPendingUpdate();
    detachFromParameters();
}

int LMT_DspAuditionEqManager::getAuditionBand (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, (int) auditionBand.size()) ? auditionBand[(size_t) channel].load() : 0;
}

//==============================================================================
void LMT_DspAuditionEqManager::prepare (double sampleRate, int numOutputChannels, int blockSize)
{
    bank.prepare (sampleRate, numOutputChannels, blockSize);
    matrix.prepare (sampleRate, numOutputChannels, blockSize);
    // At least 1 from here on, so the loop in process advances; 0 remains the mark of an
    // unprepared manager.
    maxBlockSize = juce::jmax (1, blockSize);

    // The store and its listener lists belong to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
        attachToParameters();
    else
        triggerAsyncUpdate();
}

void LMT_DspAuditionEqManager::handleAsyncUpdate()
{
    attachToParameters();
}

void LMT_DspAuditionEqManager::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (maxBlockSize <= 0)
        return;

    const auto numChannels = (size_t) buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    auto* const* channelData = buffer.getArrayOfWritePointers();

    // With 512 prepared, a buffer of 1200 samples runs as 512, 512 and 176, which keeps each piece
    // within the sizes given to bank and matrix.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const auto length = juce::jmin (maxBlockSize, numSamples - start);
        juce::dsp::AudioBlock<float> block (channelData, numChannels, (size_t) start, (size_t) length);

        const auto encoded = matrix.encode (block);
        bank.process (block);

        if (encoded)
            matrix.decode (block);
    }
}

//==============================================================================
void LMT_DspAuditionEqManager::attachToParameters()
{
    // Adding a listener replays the current value, so with auditing on this call also brings in
    // the two band codes. It goes first: auditionBand then holds the codes when the band
    // parameters are replayed, and a matching parameter re-applies its region even if
    // auditionCodeChanged returned early on an unchanged code.
    store.addNonAutomatableListener (this, N::AUDITING_OPTION);

    for (auto index : bandParameters)
        store.addAutomatableListener (this, index);
}

void LMT_DspAuditionEqManager::detachFromParameters()
{
    store.removeNonAutomatableListener (this, N::AUDITING_OPTION);

    for (auto index : auditionIndices)
        store.removeNonAutomatableListener (this, index);

    for (auto index : bandParameters)
        store.removeAutomatableListener (this, index);
}

//==============================================================================
void LMT_DspAuditionEqManager::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == N::AUDITING_OPTION)
    {
        if ((bool) value)
        {
            // The codes are heard only while auditing is on; a code written while it is off does
            // not reach the bank.
            for (auto auditionIndex : auditionIndices)
                store.addNonAutomatableListener (this, auditionIndex);

            return;
        }

        // Switching auditing off ends any running audition: this listener hears the 0.
        for (auto auditionIndex : auditionIndices)
        {
            // The write has to precede the removal below: the 0 travels through this very listener
            // to auditionCodeChanged, which idles the filters and lifts the mutes.
            if ((int) store.getNonAutomatableParam (auditionIndex) != 0)
                store.setNonAutomatableParam (nullptr, auditionIndex, 0);

            store.removeNonAutomatableListener (this, auditionIndex);
        }

        return;
    }

    if (index == N::FILTER_AUDITION_LEFT)
        auditionCodeChanged (0, (int) value);
    else if (index == N::FILTER_AUDITION_RIGHT)
        auditionCodeChanged (1, (int) value);
}

void LMT_DspAuditionEqManager::auditionCodeChanged (int channel, int code)
{
    auto& current = auditionBand[(size_t) channel];

    if (current.load() == code)
        return;

    current.exchange (code);

    if (code == AuditionBand::none)
    {
        bank.requestHighPassCorner (channel, idleHighPassCorner);
        bank.requestHighPassMode (channel, 0);
        bank.requestLowPassCorner (channel, idleLowPassCorner);
        bank.requestLowPassMode (channel, 0);

        // An audition may have muted the opposite channel, so mutes are lifted on every channel.
        // The commits also cover the filter requests made just above.
        for (int c = 0; c < AuditionFilterBank::maxChannels; ++c)
        {
            bank.requestMute (c, false);
            bank.commitChannel (c);
        }

        return;
    }

    const auto* rule = auditionBandRuleFor (code);

    if (rule == nullptr)
        return;

    // The -1 means that no parameter has just changed, so readParameter takes both values from the
    // store.
    applyRegion (channel, *rule, -1, 0.0f);

    // Covers dual mono being on before the band is entered; automatableParamChanged covers a
    // switch to it during an audition.
    if (juce::roundToInt (store.getAutomatableParam (P::EQ_MODE)) == dualMono)
        muteChannel (1 - channel);
}

void LMT_DspAuditionEqManager::automatableParamChanged (int index, float value)
{
    if (index == P::EQ_MODE)
    {
        if (juce::roundToInt (value) != dualMono)
            return;

        // If both channels hold a code, the left one wins and the right is muted.
        if (auditionBand[0].load() != AuditionBand::none)
            muteChannel (1);
        else if (auditionBand[1].load() != AuditionBand::none)
            muteChannel (0);

        return;
    }

    // A change re-derives the region exactly as entering the band does, so that what is
    // heard depends on the band's settings only, not on the order in which they came.
    for (int channel = 0; channel < AuditionFilterBank::maxChannels; ++channel)
    {
        const auto* rule = auditionBandRuleFor (auditionBand[(size_t) channel].load());

        if (rule != nullptr && (rule->frequency[channel] == index || rule->second[channel] == index))
            applyRegion (channel, *rule, index, value);
    }
}

//==============================================================================
float LMT_DspAuditionEqManager::readParameter (int index, int changedIndex, float changedValue) const
{
    // The value delivered with the callback replaces the stored one, so the result does not hinge
    // on whether the store already holds it.
    return index == changedIndex ? changedValue : store.getAutomatableParam (index);
}

void LMT_DspAuditionEqManager::applyRegion (int channel, const AuditionBandRule& rule, int changedIndex, float changedValue)
{
    const auto frequency = (double) readParameter (rule.frequency[channel], changedIndex, changedValue);
    // A negative index marks a band without a second parameter. It is tested before the read, so
    // it cannot match the -1 that means no change.
    const auto second = rule.second[channel] >= 0 ? readParameter (rule.second[channel], changedIndex, changedValue) : 0.0f;

    auto stages = rule.stages;

    // A rule with 0 stages takes its count from the second parameter: a value rounding to 0 gives
    // one stage, anything else two.
    if (stages == 0)
        stages = juce::roundToInt (second) != 0 ? 2 : 1;

    double highPassCorner = 0.0, lowPassCorner = 0.0;
    int highPassMode = 0, lowPassMode = 0;

    // One-sided regions use a single section and leave the other mode at 0. A frequency of 100
    // with belowCornerPlus50 asks for a low-pass at 150; 3000 with aboveCornerMinus200 asks for a
    // high-pass at 2800.
    switch (rule.region)
    {
        case AuditionRegion::belowCorner:           lowPassCorner = frequency;          lowPassMode = stages;  break;
        case AuditionRegion::belowCornerPlus50:     lowPassCorner = frequency + 50.0;   lowPassMode = stages;  break;
        case AuditionRegion::aboveCorner:           highPassCorner = frequency;         highPassMode = stages; break;
        case AuditionRegion::aboveCornerMinus200:   highPassCorner = frequency - 200.0; highPassMode = stages; break;

        case AuditionRegion::bellEdges:
        {
            // The first edge feeds the high-pass and the second the low-pass, so what lies between
            // them remains.
            const auto edges = auditionBandEdges ((float) frequency, second);
            highPassCorner = (double) edges.first;
            lowPassCorner = (double) edges.second;
            highPassMode = lowPassMode = stages;
            break;
        }

        case AuditionRegion::highBoostEdges:
        {
            const auto corners = auditionHighBoostCorners (frequency, (double) second);
            highPassCorner = corners.first;
            lowPassCorner = corners.second;
            highPassMode = lowPassMode = stages;
            break;
        }

        // Leaves before any request or commit, so the channel keeps its present settings.
        case AuditionRegion::none:
        default:
            return;
    }

    // A bypassed section keeps its corner: only its stages fade out.
    if (highPassMode != 0)
        bank.requestHighPassCorner (channel, highPassCorner);

    bank.requestHighPassMode (channel, highPassMode);

    if (lowPassMode != 0)
        bank.requestLowPassCorner (channel, lowPassCorner);

    bank.requestLowPassMode (channel, lowPassMode);
    bank.commitChannel (channel);
}

void LMT_DspAuditionEqManager::muteChannel (int channel)
{
    bank.requestMute (channel, true);
    bank.commitChannel (channel);
}
