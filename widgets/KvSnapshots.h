#pragma once

#include "widgets/Kv_ComponentWithHint.h"
#include "widgets/SnapshotNumber.h"
#include <array>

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
