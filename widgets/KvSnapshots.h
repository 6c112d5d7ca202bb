#pragma once

#include "widgets/Kv_ComponentWithHint.h"
#include <array>

/**
    One numbered snapshot button (1..32), a toggle in the strip's radio group.

    This draws the least: a dark plate with its number, lit red while selected. The
    segment display comes with the snapshot strip's own work.
*/
class SnapshotNumber  : public juce::Button
{
public:
    explicit SnapshotNumber (int number);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The plate, in the button's coordinates. */
    void setFaceBounds (juce::Rectangle<float> bounds);
    juce::Rectangle<float> getFaceBounds() const noexcept   { return faceBounds; }

    const int number;

    static constexpr int radioGroup = 897132;

private:
    juce::Rectangle<float> faceBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotNumber)
};

/**
    The strip of 32 snapshot buttons in two rows of 16, laid out by a unit that keeps
    their proportions at any size. Clicks come out through `onSnapshotClicked` (0-based);
    hovering anywhere over the strip, its buttons included, is one hover.

    Threads: message thread.
*/
class KvSnapshots  : public Kv_ComponentWithHint<juce::Component>
{
public:
    KvSnapshots();

    /** Turns button clamp(n, 0, 31) on without reporting a click. */
    void selectSnapshotButton (int n);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    SnapshotNumber& getButton (int index)   { return *buttons[(size_t) juce::jlimit (0, 31, index)]; }

    std::function<void (int)> onSnapshotClicked;
    juce::Colour background { 0xff1d1c1c };

private:
    bool isPointerOverStrip() const;

    std::array<std::unique_ptr<SnapshotNumber>, 32> buttons;
    bool hovering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvSnapshots)
};
