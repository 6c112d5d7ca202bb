#pragma once

#include "panels/IOMeter.h"
#include "panels/IOMeterRuller.h"

/**
    The unit's level meters on one side of the chart: two bars (left, right) with their
    peak-hold markers, the dB scale on the outer side, "L" and "R" above and "INPUT" or
    "OUTPUT" and "PEAK" or "RMS" below. The chart panel view feeds it the unit's readings;
    the panel neither decays nor holds anything itself.

    Threads: message thread.
*/
class IOMeterPanel  : public juce::Component
{
public:
    explicit IOMeterPanel (bool isOutput);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** 0 PEAK (+3 .. -15 dB), anything else RMS (0 .. -27 dB); nothing when unchanged.
        Stored levels keep their relative values until the next readings. */
    void setMeterType (int type);

    /** A reading in dB for channel 0 or 1. */
    void setLevel (int channel, float dB);
    void setPeakHoldLevel (int channel, float dB);

    int getMeterType() const noexcept               { return meterType; }
    float getTop() const noexcept                   { return top; }
    float getRange() const noexcept                 { return range; }
    const IOMeter& getBar (int channel) const       { return channel == 0 ? barL : barR; }
    const IOMeterPeak& getMarker (int channel) const { return channel == 0 ? markerL : markerR; }
    const IOMeterRuller& getRuler() const noexcept  { return ruler; }
    juce::String getTypeText() const                { return labelType.getText(); }
    const juce::Label& getRouteLabel() const noexcept   { return labelRoute; }

    /** The route caption's font height in design units. */
    static constexpr float routeFontHeight = 12.5f;

private:
    float relative (float dB) const noexcept        { return juce::jlimit (-range, 0.0f, dB - top); }
    juce::String typeText() const                   { return meterType == 0 ? "PEAK" : "RMS"; }

    const bool isOutput;
    juce::Label labelL, labelR, labelRoute, labelType;
    int meterType = 0;
    float top = 3.0f;
    float range = 18.0f;
    IOMeterRuller ruler;
    IOMeterPeak markerL { 0 }, markerR { 1 };
    IOMeter barL { 0 }, barR { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeterPanel)
};
