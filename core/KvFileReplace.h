#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces a file's content so that a failed write never costs the old content: the
    bytes go to a hidden temporary file beside the target, are flushed and checked on
    disk, and only then take the target's place in one rename. A write that fails (a
    folder that cannot be made or written to, a full disk) leaves the old file exactly as
    it was and says why.

    What stands at the path is kept in mind: a symbolic link is followed and the file it
    points to is replaced (the link stays); a replaced file keeps its permissions and
    group (and its owner where the process may give it); a folder, a device, a pipe or a
    socket is never replaced: the write is refused and nothing is written. The temporary
    file is made no more open than the file it replaces (than permissionsFrom, for a new one).

    Threads: any; the caller keeps other writers of the same file away.
*/
namespace KvFileReplace
{
    /** Writes data as the new content of target, making its folder when missing. */
    juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& data);

    /** The same, where a file made new (nothing stood at target) is no more open than
        permissionsFrom (when that file exists): it gets the permissions a new file gets, less
        those permissionsFrom lacks, so that a file kept beside a private one is private too.
    */
    juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& data, const juce::File& permissionsFrom);

    /** Takes from a file every permission that model lacks (nothing when model does not
        exist), so that a file kept beside a private one is private too. Fails, with the reason,
        when the permissions cannot be changed.
    */
    juce::Result keepNoMoreOpenThan (const juce::File& file, const juce::File& model);

    /** Whether replaceContent may write there: fails, with the reason, for no path, a folder
        or anything else that is not a regular file (followed through symbolic links). A path
        where nothing stands yet passes. Nothing is written or made.
    */
    juce::Result checkTarget (const juce::File& target);

    /** Whether a folder stands at the path (followed through symbolic links). The
        framework's isDirectory tests one bit of the file's type, which a socket and a block
        device share with a folder.
    */
    bool isFolder (const juce::File& path);

    /** The path replaceContent writes to for target: its symbolic links followed as the kernel
        follows them (a relative link from the folder it really lies in). A link that points
        nowhere yet gives the file it would make. Fails, with the reason, for a loop of links,
        a chain of more links than the kernel follows, and a link that cannot be read or points
        to a folder.
    */
    juce::Result resolveLinks (const juce::File& target, juce::File& followed);
}
