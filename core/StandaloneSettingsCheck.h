#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>
#include <vector>

/**
    The Standalone application's settings file, read for the framework.

    JUCE's Standalone keeps its audio setup and the plug-in's state (Base64 in the value
    "filterState") in one XML properties file, and reads it at every start without a check:
    a damaged size in front of the Base64 text makes it ask for gigabytes and die, deep
    nesting runs its parser out of stack. The application reads the file here instead (read)
    and hands the framework what was read. Whatever stands beside them, the values the file
    holds are taken: one it cannot read is set aside by its key and the others are kept; only
    a file whose plug-in state cannot be read, or that is no settings file at all, is set
    aside whole under a name of its own, so that the program starts with its defaults and the
    user can still look at what was there.

    Threads: any (files only).
*/
struct StandaloneSettingsCheck
{
    /** Far above anything the program writes (the state is some hundred kilobytes). */
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    /** A value the start could not read, as it stood in the file. */
    struct UnreadableValue
    {
        juce::String key;               // empty for a part of the file with no key the program can read
        juce::String why;               // "holds ...", "is ...": what makes it unreadable (for a part: why, in words)
        juce::MemoryBlock element;      // its VALUE element (or the part), byte for byte
        juce::String part;              // for a part: what and where it is ("a value on line 12")
    };

    /** What the start takes from a settings file. */
    struct Reading
    {
        /** Why the file cannot be read at all, so that it is set aside whole; empty when it
            can (or when there is no file). */
        juce::String whyUnreadable;

        /** The values the program takes, as the framework's properties file holds them. */
        juce::StringPairArray values { false };

        /** The values it cannot read (never the plug-in's state), to be set aside by key. */
        std::vector<UnreadableValue> unreadable;

        /** Whether the file as it stands is one the start takes whole (whyUnreadable gives
            nothing for it), so that it need not be written again before a change. */
        bool isTakenWhole = true;
    };

    /** Reads the settings file as the start takes it. A file the start takes whole gives its
        values. Any other is read value by value, its VALUE elements found wherever they stand
        (SettingsValueScan): each is looked at as a file of its own, the values read there are
        taken and the others are given back as they stood, by key, as is a part of the file
        that may hold values but names no key the program can read. The program's own values
        are read wherever they stand; of the others, the first maxValuesReadOneByOne are read,
        the next maxValuesSetAsideOneByOne are given back by key and the rest as one part.
        A file that is no settings file, whose plug-in state cannot be read, or that gives no
        plug-in state and nothing that the user would be told of, is unreadable as a whole.
        The framework is handed these values and reads nothing itself, so what it holds is
        what this read.
    */
    static Reading read (const juce::File& settingsFile);

    /** The same for the file's bytes. */
    static Reading read (const juce::MemoryBlock& text);

    /** At most this many VALUE elements of other programs are read one by one: as many
        elements as a file the start takes whole may hold (StateFormat::XmlBudget::maxElements). */
    static constexpr int maxValuesReadOneByOne = 512;

    /** Past those, at most this many are set aside by key; what follows them is set aside as
        one part. */
    static constexpr int maxValuesSetAsideOneByOne = 4096;

    /** Why the program cannot take the file whole as it stands, or an empty text when it can
        (or when there is no file).
    */
    static juce::String whyUnreadable (const juce::File& settingsFile);

    /** Why the program cannot take a settings file of this text whole, or an empty text when
        it can. One rule for the start and for every write: a file is taken whole when the
        framework reads it safely as it stands and when what the program writes back from its
        values (StandaloneSettingsFile::toText) is taken too and written back unchanged once
        more. So a file that the start takes is written in a form the next start takes whole,
        and the program never writes a file that its next start would read value by value or
        set aside.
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
        earlier keeps its content), each value as text, then each of elements (VALUE elements
        as they stood in a file) byte for byte. A file of that form that already holds exactly
        these bytes is given back instead, so that the same values set aside again make no new
        file. The file, a new one or one given back, is no more open than privateAs (the
        settings file, or the file it was set aside as when there is none now). Gives that
        file back in setAsideAs, or the reason when it could not be written.
    */
    static juce::Result setAsideValues (const juce::File& settingsFile, const juce::StringPairArray& values,
                                        const std::vector<juce::MemoryBlock>& elements, const juce::File& privateAs,
                                        juce::File& setAsideAs);

    static juce::Result setAsideValues (const juce::File& settingsFile, const juce::StringPairArray& values,
                                        juce::File& setAsideAs)
    {
        return setAsideValues (settingsFile, values, {}, settingsFile, setAsideAs);
    }

    /** Whether a value kept as text is parsed as XML once more: the audio setup by the
        framework, whatever it holds (so it must be XML the bounded parser takes), and any
        other value that may be XML by the program when it writes the file, where the bounded
        parser takes it (a text it does not take, a path such as "Mix <v2> & master.state",
        stays text and costs no parsing).
    */
    static bool isReadAsXml (const juce::String& key, const juce::String& text);

    /** Whether the framework, which reads a value's element back as one line of text, can
        write this element on one line (see the source for what it cannot).
    */
    static bool isWrittenOnOneLine (const juce::XmlElement& element);
};
