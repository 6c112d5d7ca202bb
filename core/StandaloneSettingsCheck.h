#pragma once

#include <juce_core/juce_core.h>

/**
    The Standalone application's settings file, looked at before the framework reads it.

    JUCE's Standalone keeps its audio setup and the plug-in's state (Base64 in the value
    "filterState") in one XML properties file, and reads it at every start without a check:
    a damaged size in front of the Base64 text makes it ask for gigabytes and die, deep
    nesting runs its parser out of stack. The application asks here first; a file it cannot
    read is set aside under a name of its own, so that the program starts with its defaults
    and the user can still look at what was there.

    Threads: any (files only).
*/
struct StandaloneSettingsCheck
{
    /** Far above anything the program writes (the state is some hundred kilobytes). */
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    /** Why the program cannot read the file, or an empty text when it can (or when there
        is no file).
    */
    static juce::String whyUnreadable (const juce::File& settingsFile);

    /** Whether text is the framework's MemoryBlock Base64 form ("size.characters") of at
        most maxBytes bytes, exactly as the framework writes it.
    */
    static bool isFrameworkBase64 (const juce::String& text, size_t maxBytes);

    /** Moves the file to a name beside it that is not taken ("... .unreadable") and gives
        that file back; a file that does not exist once this returns when it could not be moved.
    */
    static juce::File setAside (const juce::File& settingsFile);
};
