#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

/**
    A popup menu shown inside a component of its editor instead of in a window of its own.

    The framework's popup menus are modal, and modal state is one for the whole process: with
    several plug-in instances open, a popup of one editor blocks the pointer, wheel and keys of
    every other editor, the press that dismisses it is taken from another editor, and its
    closing raises and focuses whatever another instance has open. A popup that an instance
    opens by itself, again and again, must not do that: this one takes no part in modal state.
    It lies under a target area of its parent where the framework places a popup (below it,
    kept inside the parent), draws the look's popup background, shows the menu's custom components
    as they are (the rows stay the menu's) and paints its other items, which do nothing. It
    closes as a popup menu does: when its owner closes it, at Escape in its editor, at a press
    anywhere else (in its editor, in another plug-in's editor, in the host's own windows), and
    when its editor's window goes out of sight. A press that closes it goes on to what it was
    meant for.

    Threads: message thread.
*/
class InPlacePopupMenu  : public juce::Component
{
public:
    InPlacePopupMenu();
    ~InPlacePopupMenu() override;

    /** Shows the menu in parent under the target area (in the parent's coordinates), with the
        look's popup background and item sizes; items without a component of their own are
        standardItemHeight high. onClosed runs once when it closes, however that happens.
        For passThroughMs after it shows, presses on it go to what lies beneath (and close it):
        a popup that appears by itself must not catch a press aimed at what was there. */
    void show (const juce::PopupMenu& menu, juce::LookAndFeel& look, juce::Component& parent,
               juce::Rectangle<int> targetArea, int standardItemHeight, std::function<void()> onClosed,
               int passThroughMs = 0);

    /** Hides it; its rows are let go a turn later, as one of them may be closing it from its own
        click. Does nothing when it is not open. */
    void close();

    bool isOpen() const noexcept        { return open; }

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;

private:
    struct Row
    {
        juce::PopupMenu::Item item;
        juce::Rectangle<int> area;
    };

    class Dismissal;

    juce::PopupMenu::Options options() const;

    std::vector<Row> rows;
    std::shared_ptr<Dismissal> dismissal;
    juce::uint32 passThroughUntil = 0;
    std::function<void()> onClosed;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InPlacePopupMenu)
};
