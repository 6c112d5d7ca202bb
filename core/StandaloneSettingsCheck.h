#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>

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

    /** Why the program cannot take a settings file of this text, or an empty text when it
        can. One rule for the start and for every write: a file is taken when the framework
        reads it safely as it stands and when what the program writes back from its values
        (StandaloneSettingsFile::toText) is taken too and written back unchanged once more.
        So a file that the start takes is written in a form the next start takes, and the
        program never writes a file that its next start would set aside.
    */
    static juce::String whyUnreadable (const juce::MemoryBlock& text);

    /** The same for text that StandaloneSettingsFile::toText wrote from these values: when
        they are what the framework reads back from it, the text is what the program writes
        back, and is not written once more to find out.
    */
    static juce::String whyUnreadable (const juce::MemoryBlock& text, const juce::StringPairArray& writtenFrom);

    /** Whether text is the framework's MemoryBlock Base64 form ("size.characters") of at
        most maxBytes bytes, exactly as the framework writes it.
    */
    static bool isFrameworkBase64 (const juce::String& text, size_t maxBytes);

    /** The window position the settings hold ("windowX" and "windowY"), when both are
        whole numbers as the framework writes them and the point lies on one of the screens
        (areas in the framework's logical coordinates); nothing otherwise.
    */
    static std::optional<juce::Point<int>> windowPositionOnScreen (const juce::PropertySet& settings,
                                                                    const juce::Array<juce::Rectangle<int>>& screens);

    /** What JUCE 7.0.5's Standalone window reads as no position: it centres the window. */
    static constexpr int noWindowPosition = -100;

    /** Replaces a window position that windowPositionOnScreen does not give by
        noWindowPosition, so that the framework centres the window as it does when there is
        none. The framework reads the numbers unchecked and works with the window's rectangle
        there: a position far off every screen overflows its arithmetic. Returns whether a
        position was replaced.
    */
    static bool dropWindowPositionOffScreen (juce::PropertySet& settings, const juce::Array<juce::Rectangle<int>>& screens);

    /** Moves the file to a name beside it that is not taken ("... .unreadable") and gives
        that file back; a file that does not exist once this returns when it could not be moved.
    */
    static juce::File setAside (const juce::File& settingsFile);

    /** Writes values to a settings file of their own beside the settings file, under a name
        that is not taken ("... .set-aside", then "... (2).set-aside" and on: a file set aside
        earlier keeps its content), each value as text. Gives that file back in setAsideAs, or
        the reason when it could not be written.
    */
    static juce::Result setAsideValues (const juce::File& settingsFile, const juce::StringPairArray& values,
                                        juce::File& setAsideAs);

    /** Whether the framework, which reads a value's element back as one line of text, can
        write this element on one line (see the source for what it cannot).
    */
    static bool isWrittenOnOneLine (const juce::XmlElement& element);
};
