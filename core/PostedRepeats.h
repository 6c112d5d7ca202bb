#pragma once

#include <juce_events/juce_events.h>
#include <deque>

/**
    The changes a linker or auto-Q setter posts to itself, carried out once the change that
    caused them has been handled. Each is kept until its message arrives, so that a
    whole-state change (a load, an undo, a snapshot switch) coming in the same turn can have
    them carried out first, in the setting they were made for, instead of over its own
    values; the message then finds nothing left to do.

    Threads: message thread.
*/
class PostedRepeats  : private juce::ActionListener,
                       private juce::ActionBroadcaster
{
public:
    PostedRepeats();
    ~PostedRepeats() override;

    /** Carries out at once, in the order they were posted, every change still on its way.
        Nothing happens while the owner is disarmed (it would drop them). */
    void carryOutPostedNow();

protected:
    /** Posts a message ("type|index|value"); value changes are the ones dropPostedValues drops. */
    void postToSelf (const juce::String& message, bool isValueChange);

    /** Drops every value change still on its way (gestures still arrive, so that each begin
        keeps its end). */
    void dropPostedValues() noexcept;

    /** Carries out one posted message, as it arrives or earlier. */
    virtual void carryOut (const juce::String& message) = 0;

    virtual bool mayCarryOut() const noexcept = 0;

private:
    void actionListenerCallback (const juce::String& message) override;

    struct Posted
    {
        juce::String message;
        bool isValueChange = false;
        bool done = false;
    };

    // In the order posted; each message arrives once and takes the front entry.
    std::deque<Posted> posted;

    JUCE_DECLARE_NON_COPYABLE (PostedRepeats)
};
