#pragma once

#include "dsp/response/HiShelfStructCPP.h"
#include "dsp/response/HpfStructCPP.h"
#include "dsp/response/LoShelfStructCPP.h"
#include "dsp/response/LpfStructCPP.h"
#include "dsp/response/ParametricEqStructCPP.h"
#include "dsp/response/PultecStructCPP.h"

/**
    One channel's complete set of band models with the switches that decide which of
    them count, fed with the channel's parameter values: the response the chart draws
    for a channel, as a whole or one section at a time.

    Values arrive as the store's plain values, through the parameter index of this
    channel; each index that shapes the curve is one row of a table.

    Thread: the owner's; nothing here locks.
*/
class ChannelResponse
{
public:
    enum Section
    {
        hpfSection,
        lpfSection,
        eq1Section,
        eq2Section,
        eq3Section,
        eq4Section,
        passiveSection,
        numSections
    };

    /** Channel 0 is the left (or mid) channel, 1 the right (or side). Every control
        starts at its parameter's default. The chart hands the bells their bandwidth as
        q; the analyser's response curve scales it by a third first (bandwidthToQ).
    */
    explicit ChannelResponse (int channel = 0, float bandwidthToQ = 1.0f);

    int getChannel() const noexcept     { return channel; }

    /** Applies a value of one of this channel's parameters; true when the curve changes.
        Other indices and values that are not finite change nothing.
    */
    bool setParameter (int index, float value);

    /** The value last applied through an index, or 0 for an index that is not a control
        of this channel.
    */
    float getParameter (int index) const;

    /** The controls that shape a channel's curve, by the left channel's parameter index
        (the right channel's is one higher).
    */
    static constexpr int numControls = 35;
    static int getControlIndex (int control) noexcept;

    /** The control's parameter name in lower case without its channel letter, words
        joined by underscores ("eq1_gain", "pul_hi_boost_frequency").
    */
    static juce::String getControlKey (int control);

    /** The control with the given key, or -1. */
    static int findControl (juce::StringRef key);

    /** ENGAGE of this channel: off means the unit passes the channel untouched. */
    bool isEngaged() const noexcept     { return engaged; }

    /** True when the channel is engaged and the section is in. */
    bool isSectionActive (Section section) const noexcept;

    /** Multiplies one section's magnitude into the grid when the section is active. */
    void applySection (Section section, ResponseGrid& grid) const;

    /** Multiplies every active section into the grid, in the unit's signal order. */
    void applyResponse (ResponseGrid& grid) const;

    static const char* getSectionName (Section section) noexcept;

    const HpfStructCPP& getHpf() const noexcept                 { return hpf; }
    const LpfStructCPP& getLpf() const noexcept                 { return lpf; }
    const PultecStructCPP& getPassive() const noexcept          { return passive; }

private:
    struct ControlSpec
    {
        int leftIndex;
        bool (*apply) (ChannelResponse&, float);
    };

    static const ControlSpec controlSpecs[];
    static int controlFor (int index, int channel) noexcept;

    const int channel;
    const float bandwidthToQ;
    float values[numControls] {};

    HpfStructCPP hpf;
    LpfStructCPP lpf;
    LoShelfStructCPP eq1Shelf;
    ParametricEqStructCPP eq1, eq2, eq3, eq4;
    HiShelfStructCPP eq4Shelf;
    PultecStructCPP passive;

    bool engaged = true;
    bool hpfBypassed = true;
    bool lpfEngaged = false;
    bool eqEngaged[4] {};
    bool eq1ShelfOn = false;
    bool eq4ShelfOn = false;
    bool passiveEngaged = false;

    // The passive knobs as last applied (clamped), so that an equal value redraws nothing.
    float passiveCache[8];
};
