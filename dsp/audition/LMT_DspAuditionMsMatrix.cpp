/*
 * Converts stereo to mid and side ahead of a filter and back afterwards, cross-fading whenever the
 * matrix is switched in or out. Store callbacks work out whether it is wanted and publish the
 * answer through atomics; encode picks that up at the start of a block and retargets the ramps.
 * encode also keeps a copy of the input for decode to mix back in, so the two form a pair on the
 * same block, and decode belongs only after an encode that returned true. prepare sizes that copy;
 * before then encode returns false.
 */
#include "dsp/audition/LMT_DspAuditionMsMatrix.h"
#include "core/ParameterTables.h"

namespace
{
    constexpr int msMode = 1;
    constexpr double fadeSeconds = 0.1;
}

template <typename SampleType>
LMT_DspAuditionMsMatrix<SampleType>::LMT_DspAuditionMsMatrix (KvParamsManager& storeToUse)
    : store (storeToUse)
{
    store.addAutomatableListener (this, AutomatableParamId::EQ_MODE, true);
    store.addNonAutomatableListener (this, NonAutomatableParamId::FILTER_AUDITION_LEFT, true);
    store.addNonAutomatableListener (this, NonAutomatableParamId::FILTER_AUDITION_RIGHT, true);
    store.addNonAutomatableListener (this, NonAutomatableParamId::AUDITING_OPTION);
    store.addNonAutomatableListener (this, NonAutomatableParamId::SELECTED_CHANNEL);
}

template <typename SampleType>
LMT_DspAuditionMsMatrix<SampleType>::~LMT_DspAuditionMsMatrix()
{
    store.removeAutomatableListener (this, AutomatableParamId::EQ_MODE);
    store.removeNonAutomatableListener (this, NonAutomatableParamId::AUDITING_OPTION);
    store.removeNonAutomatableListener (this, NonAutomatableParamId::FILTER_AUDITION_LEFT);
    store.removeNonAutomatableListener (this, NonAutomatableParamId::FILTER_AUDITION_RIGHT);
    store.removeNonAutomatableListener (this, NonAutomatableParamId::SELECTED_CHANNEL);
}

//==============================================================================
template <typename SampleType>
bool LMT_DspAuditionMsMatrix<SampleType>::evaluateWanted (int eqMode) const
{
    // The mode is passed in because its callback delivers the new value, while the switch and the
    // codes are read from the store. A code on either channel is enough.
    return eqMode == msMode
        && (bool) store.getNonAutomatableParam (NonAutomatableParamId::AUDITING_OPTION)
        && ((int) store.getNonAutomatableParam (NonAutomatableParamId::FILTER_AUDITION_LEFT) != 0
             || (int) store.getNonAutomatableParam (NonAutomatableParamId::FILTER_AUDITION_RIGHT) != 0);
}

template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::publishWanted (bool isWantedNow) noexcept
{
    // The value goes in before its flag: once the audio thread sees the flag, it finds this value
    // or a newer one. Several changes within one block collapse into the last.
    wanted.exchange (isWantedNow);
    wantedChanged.exchange (true);
}

template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::automatableParamChanged (int index, float value)
{
    if (index == AutomatableParamId::EQ_MODE)
        publishWanted (evaluateWanted (juce::roundToInt (value)));
}

template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::nonAutomatableParamChanged (int index, juce::var value)
{
    switch (index)
    {
        case NonAutomatableParamId::SELECTED_CHANNEL:
            selectedChannel.exchange ((int) value);
            selectedChannelChanged.exchange (true);
            break;

        case NonAutomatableParamId::AUDITING_OPTION:
        case NonAutomatableParamId::FILTER_AUDITION_LEFT:
        case NonAutomatableParamId::FILTER_AUDITION_RIGHT:
            // The delivered value is ignored and all inputs are read afresh, so the store must
            // already hold the new value when it calls.
            publishWanted (evaluateWanted (juce::roundToInt (store.getAutomatableParam (AutomatableParamId::EQ_MODE))));
            break;

        default:
            break;
    }
}

//==============================================================================
template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::prepare (double sampleRate, int numChannels, int blockSize)
{
    numChannels = juce::jmax (0, numChannels);
    blockSize = juce::jmax (1, blockSize);

    if (dry.getNumChannels() != numChannels || dry.getNumSamples() != blockSize)
        dry.setSize (numChannels, blockSize);

    // Only atomics the listeners keep current are read: the store belongs to the
    // message thread, and the host may prepare on another one.
    wantedChanged.exchange (false);
    // The flags are cleared before the values are loaded: a change arriving in between raises its
    // flag again and is applied by the next encode. In the opposite order it could be lost.
    selectedChannelChanged.exchange (false);
    const auto isWantedNow = wanted.load();
    const auto channel = selectedChannel.load();

    retargetWeights (isWantedNow);
    midGain.setTarget (channel == 0 ? 1.0 : 0.0);
    sideGain.setTarget (channel == 1 ? 1.0 : 0.0);

    // reset puts each ramp at the target just set, so playback starts in the final state without a
    // fade.
    for (auto* ramp : { &msWeight, &lrWeight, &wetWeight, &dryWeight, &midGain, &sideGain })
        ramp->reset (sampleRate, blockSize, fadeSeconds);

    // retargetWeights may have counted ramps that reset has since stopped, so the state is worked
    // out again.
    active.exchange (isWantedNow && numChannels > 1);
}

template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::retargetWeights (bool isWantedNow) noexcept
{
    // Each pair adds up to 1 and moves linearly over the same number of steps, so the sum holds
    // during a fade: a quarter of the way in, the weights are 0.25 and 0.75.
    const auto ms = isWantedNow ? 1.0 : 0.0;
    msWeight.setTarget (ms);
    wetWeight.setTarget (ms);
    lrWeight.setTarget (1.0 - ms);
    dryWeight.setTarget (1.0 - ms);

    // A fade-out still needs encode and decode, so the matrix stays active after it is no longer
    // wanted until the weights arrive.
    active.exchange ((isWantedNow || anyWeightRamping()) && dry.getNumChannels() > 1);
}

template <typename SampleType>
bool LMT_DspAuditionMsMatrix<SampleType>::anyWeightRamping() const noexcept
{
    return msWeight.isRamping() || wetWeight.isRamping() || lrWeight.isRamping() || dryWeight.isRamping();
}

// The heard component jumps while the matrix is idle and cross-fades while it runs.
template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::applyPendingRequests() noexcept
{
    // Plain loads first: the exchanges are locked writes, too dear for every block.
    if (selectedChannelChanged.load (std::memory_order_acquire) && selectedChannelChanged.exchange (false))
    {
        const auto channel = selectedChannel.load();
        // Read before retargetWeights below can raise active: if both requests meet an idle
        // matrix, the component jumps and only the weights fade.
        const auto immediate = ! active.load();
        // 0 selects mid and 1 side; any other number turns both off.
        midGain.setTarget (channel == 0 ? 1.0 : 0.0, immediate);
        sideGain.setTarget (channel == 1 ? 1.0 : 0.0, immediate);
    }

    if (wantedChanged.load (std::memory_order_acquire) && wantedChanged.exchange (false))
        retargetWeights (wanted.load());
}

//==============================================================================
template <typename SampleType>
bool LMT_DspAuditionMsMatrix<SampleType>::encode (juce::dsp::AudioBlock<SampleType> block) noexcept
{
    // Comes before the early return, so that requests are also taken over on blocks that are not
    // encoded.
    applyPendingRequests();

    const auto numSamples = juce::jmin ((int) block.getNumSamples(), dry.getNumSamples());

    if (block.getNumChannels() < 2 || dry.getNumChannels() < 2 || ! active.load())
        return false;

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);

    // Copied before the loop overwrites the block in place, because decode needs the unfiltered
    // input.
    dry.copyFrom (0, 0, left, numSamples);
    dry.copyFrom (1, 0, right, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = (SampleType) msWeight.next();
        const auto f = (SampleType) lrWeight.next();
        const auto l = left[i];
        const auto r = right[i];
        // With l = 1 and r = 0.5, mid is 0.75 and side 0.25. As the halving happens here, decode
        // needs no scaling: mid + side is 1 and mid - side is 0.5.
        const auto mid = (SampleType) ((l + r) * (SampleType) 0.5);
        const auto side = (SampleType) ((l - r) * (SampleType) 0.5);

        left[i] = d * mid + f * l;
        right[i] = d * side + f * r;
    }

    return true;
}

template <typename SampleType>
void LMT_DspAuditionMsMatrix<SampleType>::decode (juce::dsp::AudioBlock<SampleType> block) noexcept
{
    if (block.getNumChannels() < 2 || dry.getNumChannels() < 2)
        return;

    const auto numSamples = juce::jmin ((int) block.getNumSamples(), dry.getNumSamples());
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const auto* dryLeft = dry.getReadPointer (0);
    const auto* dryRight = dry.getReadPointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = (SampleType) midGain.next();
        const auto s = (SampleType) sideGain.next();
        const auto w = (SampleType) wetWeight.next();
        const auto y = (SampleType) dryWeight.next();

        // For mid 0.75 and side 0.25, hearing mid alone gives 0.75 on both outputs; side alone
        // gives 0.25 left and -0.25 right.
        const auto mid = left[i] * m;
        const auto side = right[i] * s;

        left[i] = y * dryLeft[i] + (mid + side) * w;
        right[i] = y * dryRight[i] + (mid - side) * w;
    }

    // Switches off after the block in which a fade-out ends, when the copy has weight 1 and the
    // filtered signal 0. wanted is tested too, since a steady audition has no weight ramping.
    active.exchange (wanted.load() || anyWeightRamping());
}

// The member definitions live in this source file, so another sample type needs its own line here
// to link.
template class LMT_DspAuditionMsMatrix<float>;
