#pragma once

#include <juce_core/juce_core.h>

class KvParamsManager;

/*
    The short text a linker or auto-Q setter posts to itself: "type|index|value". It is
    carried out on the message thread once the change that caused it has been handled.

    make: any thread; apply: message thread.
*/
namespace LinkMessage
{
    enum Type
    {
        setValue     = 1,
        beginGesture = 2,
        endGesture   = 3
    };

    juce::String make (int type, int index, float value);

    /** Reads a message's three fields; false for a malformed one. */
    bool parse (const juce::String& message, int& type, int& index, float& value);

    /** Carries out a message on the store, naming source as the writer; malformed ones are dropped. */
    void apply (KvParamsManager& store, void* source, const juce::String& message);
}
