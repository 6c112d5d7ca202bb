#include "core/KvSettingsFile.h"
#include "core/KvFileReplace.h"

JUCE_IMPLEMENT_SINGLETON (KvSettingsFile)

KvSettingsFile::~KvSettingsFile()
{
    // Only a file that was written before is written again: leaving creates no file.
    if (file != juce::File() && file.exists())
        handleAsyncUpdate();

    clearSingletonInstance();
    cancelPendingUpdate();
}

void KvSettingsFile::requestSave()
{
    triggerAsyncUpdate();
}

void KvSettingsFile::handleAsyncUpdate()
{
    if (file == juce::File())
        return;

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    lastWriteResult = KvFileReplace::replaceContent (file, out.getMemoryBlock());
}
