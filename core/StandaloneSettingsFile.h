#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <functional>

/**
    The Standalone application's settings file (its audio setup, window position and the
    plug-in's state), in the framework's properties-file form so that JUCE's Standalone
    window reads and writes it as its own, but written as presets are written
    (KvFileReplace): through a symbolic link, keeping the file's mode and group, refusing
    what is no regular file, never costing the old file when a write fails. The framework's
    own PropertiesFile writes through a temporary that takes the path's place, so a link
    became a plain file with default permissions and the file it pointed to kept old values.

    Changes are written a moment after they were made, as the framework does, and at once
    by save().

    Threads: message thread.
*/
class StandaloneSettingsFile  : private juce::ChangeListener,
                                private juce::Timer
{
public:
    /** Reads the settings the file holds (none when there is no file yet, or when what stands
        there is no regular file: a pipe would block the reading). */
    explicit StandaloneSettingsFile (const juce::File& file, int millisecondsBeforeSaving = 3000);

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

    /** The file's text for the settings: the framework's XML properties form. */
    static juce::String toText (juce::PropertySet& settings);

    /** Told the reason when a write that nobody waits for (a timed one, the last one) failed. */
    std::function<void (const juce::String&)> onWriteFailed;

    /** Told when any write succeeded. */
    std::function<void()> onWritten;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    static juce::PropertiesFile::Options optionsFor();
    static juce::File readableOrNone (const juce::File&);

    const juce::File file;
    juce::PropertiesFile properties;
    const int millisecondsBeforeSaving;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsFile)
};
