#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The peak-hold marker over one level bar: one segment drawn at the level's position.
    Also the base of the bar itself, which shares its segment layout: 6 units per segment,
    5 high, the left bar's segments rounded on their left end and the right bar's on their
    right.

    Levels are relative to the top of the bar, within -range .. 0 dB.

    Threads: message thread.
*/
class IOMeterPeak  : public juce::Component
{
public:
    /** channel 0 (left) or 1 (right). */
    explicit IOMeterPeak (int channel);

    void paint (juce::Graphics&) override;
    void resized() override;

    void setRange (float newRange);

    /** A level relative to the top; repaints only when the drawing changes. */
    void setLevel (float relativeDb);

    float getLevel() const noexcept         { return level; }
    int getSegmentCount() const noexcept    { return segmentCount; }
    float getSegmentsPerDb() const noexcept { return segmentsPerDb; }

    /** How many segments, from the top, the level leaves unlit (0 .. segmentCount). */
    int getUnlitSegments() const noexcept;

    const juce::Path& getSegmentPath() const noexcept   { return segmentPath; }

protected:
    void createSegmentPath();

    const int channel;
    float segmentHeight = 5.0f;
    float pitch = 6.0f;
    int segmentCount = 54;
    float segmentsPerDb = 3.0f;
    float range = 18.0f;
    float level = -100.0f;
    juce::Path segmentPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeterPeak)
};
