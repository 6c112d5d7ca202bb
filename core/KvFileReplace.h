#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces a file's content so that a failed write never costs the old content: the
    bytes go to a hidden temporary file beside the target, are flushed and checked on
    disk, and only then take the target's place. A write that fails (a folder that
    cannot be made or written to, a full disk) leaves the old file exactly as it was.

    Threads: any; the caller keeps other writers of the same file away.
*/
namespace KvFileReplace
{
    /** Writes data as the new content of target, making its folder when missing. */
    juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& data);
}
