#pragma once

#include <juce_core/juce_core.h>
#include <sys/stat.h>

namespace lmt::test
{
    /** The inode number of what stands at that path (links followed); 0 when nothing does. */
    inline juce::uint64 inodeOf (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (juce::uint64) info.st_ino : 0;
    }

    /** Deletes folder with all it holds, then makes the folder made as a program that makes
        folders would, on the deleted folder's inode number where the file system gives that
        number again (ext4 does at once): folders are made until one gets it, at most 256, those
        that got another left in spares. Returns whether made stands on the deleted folder's
        inode number; made is a new, empty folder either way. */
    inline bool makeOnFreedInode (const juce::File& folder, const juce::File& made, const juce::File& spares)
    {
        const auto freed = inodeOf (folder);

        // Whatever else is made is made first: it would take the freed number.
        if (freed == 0 || ! spares.createDirectory().wasOk() || ! made.getParentDirectory().createDirectory().wasOk()
             || ! folder.deleteRecursively())
            return false;

        for (int attempt = 0; attempt < 256; ++attempt)
        {
            if (! made.createDirectory().wasOk())
                return false;

            if (inodeOf (made) == freed)
                return true;

            if (! made.moveFileTo (spares.getChildFile ("spare " + juce::String (attempt))))
                return false;
        }

        made.createDirectory();
        return false;
    }
}
