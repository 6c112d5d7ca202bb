#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    A process-wide settings tree kept in one file, written on request through an async
    update. The file is replaced whole: a write that fails (a folder that cannot be
    written to, a full disk) leaves the previous settings file as it was.

    This product keeps its settings in its state and never makes one; it belongs to the
    shared module.

    Threads: message thread.
*/
class KvSettingsFile  : public juce::AsyncUpdater,
                        public juce::DeletedAtShutdown
{
public:
    KvSettingsFile() = default;

    /** Writes the settings one last time if their file exists, so nothing is lost at exit. */
    ~KvSettingsFile() override;

    void setFile (const juce::File& newFile)            { file = newFile; }
    const juce::File& getFile() const noexcept          { return file; }

    void setTree (const juce::ValueTree& newTree)       { tree = newTree; }
    juce::ValueTree getTree() const                     { return tree; }

    /** Writes the settings on the message thread's next turn. */
    void requestSave();

    /** Writes the settings now; nothing happens without a file. */
    void handleAsyncUpdate() override;

    /** How the last write went. */
    const juce::Result& getLastWriteResult() const noexcept     { return lastWriteResult; }

    JUCE_DECLARE_SINGLETON (KvSettingsFile, false)

private:
    juce::File file;
    juce::ValueTree tree;
    juce::Result lastWriteResult = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (KvSettingsFile)
};
