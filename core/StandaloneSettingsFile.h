#pragma once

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

    The file is only ever written in a form that the program's start takes again
    (StandaloneSettingsCheck::whyUnreadable): a write that would not be is refused and the
    old file stays.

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

    /** Writes what changed since the last write. */
    ~StandaloneSettingsFile() override;

    /** What the Standalone window reads and writes. */
    juce::PropertySet& getSettings() noexcept                   { return properties; }

    const juce::File& getFile() const noexcept                  { return file; }

    /** Whether anything changed since the last write. */
    bool needsToBeSaved() const                                 { return properties.needsToBeSaved(); }

    /** Writes the settings now; on failure the old file is as it was and the reason is given. */
    juce::Result save();

    /** save() when anything changed since the last write. */
    juce::Result saveIfNeeded();

    /** The file's text for the settings: the framework's XML properties form, where a value
        that is XML is the VALUE's element as the framework writes it. Its elements join the
        whole file's (StateFormat::XmlBudget, two levels down): one the file has no room for
        stays text, which costs the writing nothing and keeps the file within what its next
        reading takes. Nothing when the text would be larger than maxBytes (the writing stops
        there).
    */
    static std::optional<juce::String> toText (const juce::StringPairArray& values, juce::int64 maxBytes);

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
    static juce::File readableOrNone (const juce::File&);
    static juce::int64 now();

    void startTimerForDueWrite();

    const juce::File file;
    juce::PropertiesFile properties;
    const bool timed;
    WriteSchedule schedule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsFile)
};
