#pragma once

#include "dsp/response/FilterStructCpp.h"
#include "dsp/response/PassiveEqNetwork.h"

/** The pot law of the passive section's lo boost and lo cut: linear up to 79, then
    stretched so that the top fifth of the travel reaches the pot's end (256 at 100).
*/
float passiveKnobTaper (float x) noexcept;

/**
    The passive section: its curve comes from the R-L-C network itself, because its
    controls interact. Each setter takes the parameter's plain value (knobs 0..10,
    frequencies in Hz), moves one or two leaves through a fitted law and re-evaluates
    only the nodes above them. Knob values are stored times ten.

    The network is built with the components as drawn; the stored defaults (20 Hz,
    3 kHz, 5 kHz, every knob at 0) reach the leaves only through the setters.

    Thread: the owner's (the chart's message thread, or the analyser plot's).
*/
class PultecStructCPP : public FilterStructCpp
{
public:
    PultecStructCPP();
    ~PultecStructCPP() override;

    PultecStructCPP (const PultecStructCPP&) = default;
    PultecStructCPP& operator= (const PultecStructCPP&) = default;

    void applyToResponse (ResponseGrid& grid) const override;

    void setLoFrequency (float frequencyHz) noexcept;
    void setLoBoost (float knob) noexcept;
    void setLoCut (float knob) noexcept;
    void setHiBoost (float knob) noexcept;
    void setHiBoostBandwidth (float knob) noexcept;
    void setHiBoostFrequency (float frequencyHz) noexcept;
    void setHiCut (float knob) noexcept;
    void setHiCutFrequency (float frequencyHz) noexcept;

    float getLoFrequency() const noexcept           { return loFrequency; }
    float getLoBoost() const noexcept               { return loBoost; }
    float getLoCut() const noexcept                 { return loCut; }
    float getHiBoostFrequency() const noexcept      { return hiBoostFrequency; }
    float getHiBoost() const noexcept               { return hiBoost; }
    float getHiBoostBandwidth() const noexcept      { return hiBoostBandwidth; }
    float getHiCutFrequency() const noexcept        { return hiCutFrequency; }
    float getHiCut() const noexcept                 { return hiCut; }

    const PassiveEqNetwork& getNetwork() const noexcept  { return network; }

    /** A leaf's present component value (ohms, farads or henries). */
    float getLeafValue (int nodeIndex) const noexcept;

private:
    void setLeaf (int nodeIndex, float value) noexcept;

    float loFrequency = 20.0f;
    float loBoost = 0.0f;
    float loCut = 0.0f;
    float hiBoostFrequency = 3000.0f;
    float hiBoost = 0.0f;
    float hiBoostBandwidth = 0.0f;
    float hiCutFrequency = 5000.0f;
    float hiCut = 0.0f;
    PassiveEqNetwork network;
};
