#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

/**
    The whole-state change of one instance that is under way: a state from the host (a session
    opened, a host preset, the Standalone's start, "Load a saved state...", "Reset to default
    state"), a preset file, the reset command, an undo or redo across a whole state.

    Every way in begins it before the store changes anything, and it ends once everything the
    state sets has been written: at once, or when the bank application that the state's
    selection of a snapshot bank leaves pending has run. Changes begun while one is under way
    join it, and end with the last of them. Its listener (the instance) holds the unit's link
    when it begins, so that every value it sets goes into one push, and pushes the whole state
    when it ends, into the memory the state selects: the status answer carries the state's
    HARDWARE AB first, and the memory answered is the one the unit then plays.

    Threads: begin, end and bankApplied on the message thread (or a thread holding its lock,
    as a state from the host may be applied); isUnderWay on any thread.
*/
class WholeStateChange
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** The first of one or more joined changes began: nothing of it has been written yet. */
        virtual void wholeStateChangeBegan() = 0;

        /** The last of them has written everything. */
        virtual void wholeStateChangeEnded() = 0;
    };

    WholeStateChange() = default;

    void setListener (Listener* newListener) noexcept   { listener = newListener; }

    void begin();
    void end();

    /** Ends one change once the pending bank application has run, instead of now. */
    void endWithBankApplication();

    /** The bank application has run: the changes that waited for it end. */
    void bankApplied();

    bool isUnderWay() const noexcept                    { return depth.load() > 0; }

    /** Begins a change for as long as it lives. */
    struct Scope
    {
        explicit Scope (WholeStateChange& c) : change (c)   { change.begin(); }
        ~Scope()                                            { change.end(); }

        WholeStateChange& change;

        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

private:
    void endOne();

    Listener* listener = nullptr;
    std::atomic<int> depth { 0 };
    int waitingForBank = 0;

    JUCE_DECLARE_NON_COPYABLE (WholeStateChange)
};
