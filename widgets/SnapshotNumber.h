#pragma once

#include "widgets/KvDropShadow.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    One numbered snapshot button (1..32) of the strip: a dark rounded plate with a
    two-digit segment display (01..32) whose segments glow red while the button is on, and
    a soft shadow inside the plate. A toggle in the strip's radio group.

    Threads: message thread.
*/
class SnapshotNumber  : public juce::Button
{
public:
    explicit SnapshotNumber (int number);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void resized() override;

    /** The plate, in the button's coordinates; lays the digits out on it. */
    void setFaceBounds (juce::Rectangle<float> bounds);
    juce::Rectangle<float> getFaceBounds() const noexcept   { return faceBounds; }

    /** Every segment of both cells, and the segments of this button's two digits, in the
        design units of the segment table (digitTransform places them on the plate). */
    const juce::Path& getUnlitPath() const noexcept         { return unlitPath; }
    const juce::Path& getLitPath() const noexcept           { return litPath; }
    const juce::AffineTransform& getDigitTransform() const noexcept { return digitTransform; }

    /** The segments (0..15) that show a digit. */
    static std::vector<int> segmentsOf (int digit);

    const int number;
    const juce::Colour faceColour { 0xff111111 };
    const juce::Colour ledColour { 0xfff32426 };

    static constexpr int radioGroup = 897132;

private:
    void layOutDigits();

    juce::Path unlitPath, litPath;
    juce::AffineTransform digitTransform;
    juce::Rectangle<float> faceBounds;
    KvDropShadow innerShadow { juce::Colour (0xff000000), { 0, 2 }, 5, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotNumber)
};
