#pragma once

#include "core/StandaloneSettingsCheck.h"
#include "core/WriteSchedule.h"

#include <juce_data_structures/juce_data_structures.h>
#include <functional>
#include <optional>

/**
    The Standalone application's settings file (its audio setup, window position and the
    plug-in's state), in the framework's properties-file form so that JUCE's Standalone
    window reads and writes it as its own, but written as presets are written
    (KvFileReplace): through a symbolic link, keeping the file's mode and group, refusing
    what is no regular file, never costing the old file when a write fails. The framework's
    own PropertiesFile writes through a temporary that takes the path's place, so a link
    became a plain file with default permissions and the file it pointed to kept old values.

    Changes are written a moment after they were made (WriteSchedule: while they keep coming,
    at most once a second and at least every two seconds), and at once by save().

    The settings are read as the start reads them (StandaloneSettingsCheck::read): the
    framework's properties file is handed those values and reads nothing itself. A value the
    start could not read is set aside as it stood, by key, at the first write; a file that could
    not be read at all is never written over.

    The file is only ever written in a form that the program's start takes whole again
    (StandaloneSettingsCheck::whyUnreadable), and the plug-in's state (the session) is always
    in it. The file keeps room for the program's own values (ownKeys: its audio setup, the
    plug-in's state, the window's place, the last state file) at their largest; a value of
    anything else that does not fit beside them is set aside in a file of its own
    (StandaloneSettingsCheck::setAsideValues) and the user told its name, at the start and at
    any write. One of the program's own values larger than its room is written where the
    foreign values make room for it; only one larger than the whole file allows is set aside,
    and the same value is set aside once, not at every write. A write is refused, the old file
    kept, only when the state could not be written at all, or what does not fit could not be
    set aside.

    Threads: message thread.
*/
class StandaloneSettingsFile  : private juce::ChangeListener,
                                private juce::Timer
{
public:
    /** Reads the settings the file holds (none when there is no file yet, or when what stands
        there is no regular file: a pipe would block the reading). */
    explicit StandaloneSettingsFile (const juce::File& file,
                                     std::optional<WriteSchedule::Timing> timedWrites = WriteSchedule::Timing {});

    /** Takes the settings as the start read them from the file. */
    StandaloneSettingsFile (const juce::File& file, StandaloneSettingsCheck::Reading reading,
                            std::optional<WriteSchedule::Timing> timedWrites = WriteSchedule::Timing {});

    /** Writes what changed since the last write. */
    ~StandaloneSettingsFile() override;

    /** What the Standalone window reads and writes. */
    juce::PropertySet& getSettings() noexcept                   { return properties; }

    const juce::File& getFile() const noexcept                  { return file; }

    /** Where the settings file was set aside whole: a settings file written new, and what is
        set aside beside it while there is none, is no more open than that file was. */
    void keepAsPrivateAs (const juce::File& setAsideSettings)   { privateAs = setAsideSettings; }

    /** Whether anything changed since the last write. */
    bool needsToBeSaved() const                                 { return properties.needsToBeSaved(); }

    /** Writes the settings now; on failure the old file is as it was and the reason is given.
        Values that do not fit beside the program's own are set aside first (onValuesSetAside).
    */
    juce::Result save();

    /** For the start: sets aside the values the start could not read and those read that do
        not fit beside the program's own at their largest, and writes the file without them at
        once; writes it too when the file was not one the start takes whole. Nothing when all
        was read and fits. So what the start took is written at every later write, and the
        next start takes the file whole.
    */
    juce::Result setAsideValuesThatDoNotFit();

    /** Values taken out of the settings because the program could not read them, or because
        the file has no room for them. */
    struct SetAside
    {
        juce::StringArray keys;
        juce::File file;                        // where they are kept now
        juce::StringPairArray whyUnreadable;    // for the keys of values the program could not read
        juce::StringArray parts;                // parts of the file with no key it can read, and why, in words
    };

    /** Told when values were set aside. */
    std::function<void (const SetAside&)> onValuesSetAside;

    /** What the user is told of values set aside. */
    static juce::String describe (const SetAside& setAside, const juce::File& settingsFile);

    /** The keys of the values the program writes itself: JUCE's Standalone holder and window
        ("audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY") and its state
        file dialogs ("lastStateFile"). Every other value is foreign: read, kept and written
        back as long as the file has room for it beside these.
    */
    static const juce::StringArray& ownKeys();

    /** The room the file keeps for the program's own values at their largest, whatever it
        holds besides: a VALUE each; the audio setup as the framework writes it (DEVICESETUP
        with its settings, and a MIDIINPUT for each enabled MIDI input, up to 64) and its
        attribute names; the plug-in's state (some hundred kilobytes as Base64) and a state
        file's path; entities for paths and device names far beyond any real one, in the file
        and once more in a value read as XML.
    */
    struct OwnValuesRoom
    {
        static constexpr int elements = 6 + 1 + 64;
        static constexpr int attributes = 2 * 6 + 16 + 2 * 64;
        static constexpr int attributeNames = 12;
        static constexpr juce::uint64 entityWork = (juce::uint64) 1 << 24;
        static constexpr juce::int64 bytes = 2 * 1024 * 1024;
    };

    /** save() when anything changed since the last write. */
    juce::Result saveIfNeeded();

    /** The file's text for the settings: the framework's XML properties form, where a value
        that is XML is the VALUE's element as the framework writes it. Each value is measured
        as it is written, against what the whole file's reading takes (StateFormat::XmlBudget,
        its entities, maxBytes, and the values read as XML once more, StandaloneSettingsCheck::
        isReadAsXml): a value the file has no room for as its element is written as text, and a
        value that does not fit as text either is left out of the text and named in leftOut
        (never the plug-in's state). The foreign values are measured first, against the file
        less the room kept for the program's own values at their largest, so whether one fits
        never depends on the size of those; only when one of the program's own is larger than
        its room and finds none left are the program's own placed first, the foreign values in
        what they leave. Nothing when the text would be larger than maxBytes (the writing stops
        there).
    */
    static std::optional<juce::String> toText (const juce::StringPairArray& values, juce::int64 maxBytes,
                                               juce::StringArray* leftOut = nullptr);

    /** The same for the settings, up to the largest file the program reads. */
    static std::optional<juce::String> toText (juce::PropertySet& settings);

    /** The values a settings document holds, as the framework's properties file reads them. */
    static juce::StringPairArray valuesIn (const juce::XmlElement& document);

    /** Told the reason when a write that nobody waits for (a timed one, the last one) failed. */
    std::function<void (const juce::String&)> onWriteFailed;

    /** Told when any write succeeded. */
    std::function<void()> onWritten;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    static juce::PropertiesFile::Options optionsFor();
    static juce::int64 now();

    void startTimerForDueWrite();
    juce::Result write (bool atStart);

    const juce::File file;
    juce::PropertiesFile properties;
    const bool timed;
    WriteSchedule schedule;

    // Why the file could not be read, when it could not: it is not written over then.
    const juce::String whyNotRead;

    // What the start could not read, until it is set aside; whether the file needs writing
    // for the next start to take it whole.
    std::vector<StandaloneSettingsCheck::UnreadableValue> unreadable;
    bool isTakenWhole;

    // The values set aside so far, so that the same one is not set aside again.
    juce::StringPairArray setAsideSoFar { false };

    // What a file written new beside the settings is no more open than, while there are none.
    juce::File privateAs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsFile)
};
