#include "core/KvFileReplace.h"

namespace KvFileReplace
{
    namespace
    {
        juce::Result failure (const juce::File& target, const juce::String& why)
        {
            return juce::Result::fail (target.getFullPathName() + ": " + why);
        }

        juce::String describe (const juce::Result& status, const char* fallback)
        {
            return status.failed() ? status.getErrorMessage() : juce::String (fallback);
        }
    }

    juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& data)
    {
        if (target == juce::File())
            return juce::Result::fail ("no file was given");

        if (target.isDirectory())
            return failure (target, "a folder has this name");

        const auto folder = target.getParentDirectory();
        const auto madeFolder = folder.createDirectory();

        if (madeFolder.failed() || ! folder.isDirectory())
            return failure (target, "its folder could not be made (" + describe (madeFolder, "not a folder") + ")");

        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

        {
            juce::FileOutputStream out (temporary.getFile());

            if (out.failedToOpen())
                return failure (target, "it could not be opened for writing (" + describe (out.getStatus(), "unknown error") + ")");

            const auto wrote = data.isEmpty() || out.write (data.getData(), data.getSize());
            out.flush();

            if (! wrote || out.getStatus().failed())
                return failure (target, "it could not be written (" + describe (out.getStatus(), "the disk may be full") + ")");
        }

        // A short write (a full disk, a file size limit) can pass unreported through the
        // stream's buffer: what counts is what reached the disk.
        if (temporary.getFile().getSize() != (juce::int64) data.getSize())
            return failure (target, "it could not be written completely (the disk may be full)");

        if (! temporary.overwriteTargetFileWithTemporary())
            return failure (target, "the written file could not take the old one's place");

        return juce::Result::ok();
    }
}
