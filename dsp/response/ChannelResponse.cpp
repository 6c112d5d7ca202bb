/*
 * Turns one channel's parameter values into the state of its band models and switches, then
 * multiplies the active bands into a response grid. A static table ties each parameter index to a
 * small function that hands the value to the right model or flag and reports whether that state
 * changed. The constructor pushes the defaults through the same table, so models and stored values
 * agree from the start. Drawing only reads this state: the switches pick the models, and each adds
 * its factor to whatever the grid already holds.
 */
#include "dsp/response/ChannelResponse.h"

#include "core/ParameterTables.h"
#include "dsp/response/BandMagnitudes.h"

#include <cmath>

namespace
{
    bool isOn (float value) noexcept         { return juce::roundToInt (value) != 0; }
    float knob (float value) noexcept        { return juce::jlimit (0.0f, 10.0f, value); }

    bool setFlag (bool& flag, bool newValue) noexcept
    {
        if (flag == newValue)
            return false;

        flag = newValue;
        return true;
    }

    // Both setters run; the curve changes when either model did.
    bool either (bool first, bool second) noexcept   { return first || second; }

    // The passive setters give no result that is used here, so the change test is made against the
    // cache, with the value the model would receive. A knob moved from 12 to 11 is clamped to 10
    // both times, so the second call returns false and leaves the model alone.
    template <typename Setter>
    bool setPassive (float& cached, float newValue, Setter&& setter)
    {
        if (cached == newValue)
            return false;

        cached = newValue;
        setter (newValue);
        return true;
    }
}

// Each row: the left channel's index and how its value reaches the models. Bandwidths
// reach the bells scaled by the owner's bandwidth-to-q factor; the passive knobs are
// clamped to 0..10 and the passive frequencies taken as they come.
const ChannelResponse::ControlSpec ChannelResponse::controlSpecs[] =
{
    { ENGAGE_L,                 [] (ChannelResponse& r, float v) { return setFlag (r.engaged, isOn (v)); } },
    { HPF_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.hpfBypassed, isOn (v)); } },
    { HPF_L_FREQUENCY,          [] (ChannelResponse& r, float v) { return r.hpf.setFrequency (v); } },
    { HPF_L_RESONANCE,          [] (ChannelResponse& r, float v) { return r.hpf.setResonance (v); } },
    { LPF_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.lpfEngaged, ! isOn (v)); } },
    { LPF_L_FREQUENCY,          [] (ChannelResponse& r, float v) { return r.lpf.setFrequency (v); } },
    { EQ1_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.eqEngaged[0], ! isOn (v)); } },
    { EQ1_L_FREQUENCY,          [] (ChannelResponse& r, float v) { return either (r.eq1.setFrequency (v), r.eq1Shelf.setFrequency (v)); } },
    { EQ1_L_GAIN,               [] (ChannelResponse& r, float v) { return either (r.eq1.setGain (v), r.eq1Shelf.setGain (v)); } },
    { EQ1_L_BANDWIDTH,          [] (ChannelResponse& r, float v) { return r.eq1.setQ (v * r.bandwidthToQ); } },
    { EQ2_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.eqEngaged[1], ! isOn (v)); } },
    { EQ2_L_FREQUENCY,          [] (ChannelResponse& r, float v) { return r.eq2.setFrequency (v); } },
    { EQ2_L_GAIN,               [] (ChannelResponse& r, float v) { return r.eq2.setGain (v); } },
    { EQ2_L_BANDWIDTH,          [] (ChannelResponse& r, float v) { return r.eq2.setQ (v * r.bandwidthToQ); } },
    { EQ3_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.eqEngaged[2], ! isOn (v)); } },
    { EQ3_L_FREQUENCY,          [] (ChannelResponse& r, float v) { return r.eq3.setFrequency (v); } },
    { EQ3_L_GAIN,               [] (ChannelResponse& r, float v) { return r.eq3.setGain (v); } },
    { EQ3_L_BANDWIDTH,          [] (ChannelResponse& r, float v) { return r.eq3.setQ (v * r.bandwidthToQ); } },
    { EQ4_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.eqEngaged[3], ! isOn (v)); } },
    { EQ4_L_FREQUENCY,          [] (ChannelResponse& r, float v) { return either (r.eq4.setFrequency (v), r.eq4Shelf.setFrequency (v)); } },
    { EQ4_L_GAIN,               [] (ChannelResponse& r, float v) { return either (r.eq4.setGain (v), r.eq4Shelf.setGain (v)); } },
    { EQ4_L_BANDWIDTH,          [] (ChannelResponse& r, float v) { return r.eq4.setQ (v * r.bandwidthToQ); } },
    { PUL_L_BYPASS,             [] (ChannelResponse& r, float v) { return setFlag (r.passiveEngaged, ! isOn (v)); } },
    { PUL_L_LO_BOOST,           [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[0], knob (v), [&r] (float x) { r.passive.setLoBoost (x); }); } },
    { PUL_L_LO_CUT,             [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[1], knob (v), [&r] (float x) { r.passive.setLoCut (x); }); } },
    { PUL_L_LO_FREQUENCY,       [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[2], v, [&r] (float x) { r.passive.setLoFrequency (x); }); } },
    { PUL_L_HI_BOOST,           [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[3], knob (v), [&r] (float x) { r.passive.setHiBoost (x); }); } },
    { PUL_L_HI_BOOST_BANDWIDTH, [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[4], knob (v), [&r] (float x) { r.passive.setHiBoostBandwidth (x); }); } },
    { PUL_L_HI_BOOST_FREQUENCY, [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[5], v, [&r] (float x) { r.passive.setHiBoostFrequency (x); }); } },
    { PUL_L_HI_CUT,             [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[6], knob (v), [&r] (float x) { r.passive.setHiCut (x); }); } },
    { PUL_L_HI_CUT_FREQUENCY,   [] (ChannelResponse& r, float v) { return setPassive (r.passiveCache[7], v, [&r] (float x) { r.passive.setHiCutFrequency (x); }); } },
    { HPF_L_SLOPE,              [] (ChannelResponse& r, float v) { return r.hpf.setSlope (isOn (v) ? 1 : 0); } },
    { HPF_L_RESONANT_ENABLE,    [] (ChannelResponse& r, float v) { return r.hpf.setResonant (isOn (v)); } },
    { EQ1_L_SHELF_ENABLE,       [] (ChannelResponse& r, float v) { return setFlag (r.eq1ShelfOn, isOn (v)); } },
    { EQ4_L_SHELF_ENABLE,       [] (ChannelResponse& r, float v) { return setFlag (r.eq4ShelfOn, isOn (v)); } },
};

// Any channel number other than 0 becomes 1, because it is added to a left index to reach the
// matching right one. The bandwidth rows already read bandwidthToQ while the body applies the
// defaults, so it has to be set before then.
ChannelResponse::ChannelResponse (int channelToUse, float bandwidthToQToUse)
    : channel (channelToUse == 0 ? 0 : 1),
      bandwidthToQ (bandwidthToQToUse)
{
    // The header declares the table without a bound, so its length can be checked only where the
    // table is defined. The loops over it run to numControls and would read past the end of a
    // shorter one.
    static_assert (std::size (controlSpecs) == numControls, "one row per control");

    // Clamped knobs lie in 0..10 and can never equal -1, so each knob's default gets through to
    // the passive model in the loop below. A start value of 0 would swallow a default of 0 and
    // leave the model at its own initial setting.
    std::fill (std::begin (passiveCache), std::end (passiveCache), -1.0f);

    for (int control = 0; control < numControls; ++control)
    {
        const auto value = defaultValueFor (controlSpecs[control].leftIndex);
        values[control] = value;
        controlSpecs[control].apply (*this, value);
    }
}

int ChannelResponse::controlFor (int index, int channel) noexcept
{
    for (int control = 0; control < numControls; ++control)
        if (controlSpecs[control].leftIndex + channel == index)
            return control;

    return -1;
}

// The value is stored before the row runs and stays as given, even where the row rounds or clamps
// it. The result covers switches and models whether or not their section is active, so flipping
// the shelf switch of a bypassed band still returns true.
bool ChannelResponse::setParameter (int index, float value)
{
    const auto control = controlFor (index, channel);

    // NaN is turned away here because it never compares equal, not even to itself, so the equality
    // tests further down would report a change on each call.
    if (control < 0 || ! std::isfinite (value))
        return false;

    values[control] = value;
    return controlSpecs[control].apply (*this, value);
}

float ChannelResponse::getParameter (int index) const
{
    const auto control = controlFor (index, channel);
    return control < 0 ? 0.0f : values[control];
}

int ChannelResponse::getControlIndex (int control) noexcept
{
    return juce::isPositiveAndBelow (control, numControls) ? controlSpecs[control].leftIndex : -1;
}

juce::String ChannelResponse::getControlKey (int control)
{
    const auto index = getControlIndex (control);

    if (index < 0)
        return {};

    // Splitting at spaces lets the channel letter be removed as a whole word, so the L in LPF or
    // LO stays. A name of EQ1 L GAIN would become eq1_gain.
    auto words = juce::StringArray::fromTokens (automatableParamName (index), " ", {});
    words.removeString ("L");
    return words.joinIntoString ("_").toLowerCase();
}

int ChannelResponse::findControl (juce::StringRef key)
{
    for (int control = 0; control < numControls; ++control)
        if (getControlKey (control) == key)
            return control;

    return -1;
}

bool ChannelResponse::isSectionActive (Section section) const noexcept
{
    if (! engaged)
        return false;

    switch (section)
    {
        // The high-pass flag is stored as a bypass and the other sections' flags as engaged, so
        // this is the one case that inverts its flag.
        case hpfSection:      return ! hpfBypassed;
        case lpfSection:      return lpfEngaged;
        case eq1Section:      return eqEngaged[0];
        case eq2Section:      return eqEngaged[1];
        case eq3Section:      return eqEngaged[2];
        case eq4Section:      return eqEngaged[3];
        case passiveSection:  return passiveEngaged;
        case numSections:     break;
    }

    return false;
}

void ChannelResponse::applySection (Section section, ResponseGrid& grid) const
{
    if (! isSectionActive (section))
        return;

    switch (section)
    {
        case hpfSection:      hpf.applyToResponse (grid); break;
        case lpfSection:      lpf.applyToResponse (grid); break;
        // The table sends frequency and gain to both the bell and the shelf, so the shelf switch
        // can pick either one here without the values being sent again.
        case eq1Section:      eq1ShelfOn ? eq1Shelf.applyToResponse (grid) : eq1.applyToResponse (grid); break;
        case eq2Section:      eq2.applyToResponse (grid); break;
        case eq3Section:      eq3.applyToResponse (grid); break;
        case eq4Section:      eq4ShelfOn ? eq4Shelf.applyToResponse (grid) : eq4.applyToResponse (grid); break;
        case passiveSection:  passive.applyToResponse (grid); break;
        case numSections:     break;
    }
}

// Sections run in enum order, so reordering the enum changes the order of the multiplications.
// When the channel is not engaged, every section is inactive and the grid is left as it was.
void ChannelResponse::applyResponse (ResponseGrid& grid) const
{
    for (int section = 0; section < numSections; ++section)
        applySection ((Section) section, grid);
}

const char* ChannelResponse::getSectionName (Section section) noexcept
{
    // Indexed by the enum value, so the names must stay in the order of Section.
    static const char* const names[] = { "HPF", "LPF", "EQ1", "EQ2", "EQ3", "EQ4", "PASSIVE" };
    return juce::isPositiveAndBelow ((int) section, (int) numSections) ? names[section] : "";
}
