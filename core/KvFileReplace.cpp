#include "core/KvFileReplace.h"

#include <set>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstdio>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <string>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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

        // The kernel's own limit (MAXSYMLINKS): a loop of links ends here instead of running forever.
        constexpr int maxLinkDepth = 40;

        juce::Result tooManyLinks (const juce::File& target)
        {
            return failure (target, "its chain of symbolic links is too long (more than " + juce::String (maxLinkDepth) + " links)");
        }

       #if ! JUCE_WINDOWS
        juce::String lastError()    { return juce::String (std::strerror (errno)); }

        // The path one symbolic link points to, as the kernel reads it: a relative target
        // counts from the folder the link really lies in, so its ".." is that folder's parent
        // even when the link was reached through a linked folder. (The framework's
        // getLinkedTarget applies ".." to the path as written, which names another place.)
        juce::Result readLink (const juce::File& original, const juce::File& link, juce::File& pointsTo)
        {
            const auto text = link.getNativeLinkedTarget();

            if (text.isEmpty())
                return failure (original, "its symbolic link cannot be read (" + lastError() + ")");

            std::string joined;

            if (text.startsWithChar ('/'))
            {
                joined = text.toStdString();
            }
            else
            {
                char* folder = ::realpath (link.getParentDirectory().getFullPathName().toRawUTF8(), nullptr);

                if (folder == nullptr)
                    return failure (original, "the folder of its symbolic link cannot be reached (" + lastError() + ")");

                joined = std::string (folder) + "/" + text.toStdString();
                std::free (folder);
            }

            // The kernel walks the folders on the way (links in the target, "..") as it goes;
            // the last name is kept as written, since it may be a link itself or not exist yet.
            // Folders still to be made are taken as written from the last one that exists.
            auto folder = joined;
            std::string rest;

            for (bool last = true;; last = false)
            {
                const auto slash = folder.find_last_of ('/');
                const auto name = folder.substr (slash + 1);
                folder = slash == 0 ? std::string ("/") : folder.substr (0, slash);

                if (name.empty() && ! last)
                    continue;   // "a//b" is "a/b"

                if (name.empty() || name == "." || name == "..")
                {
                    if (last)
                        return failure (original, "its symbolic link points to a folder, not a file; nothing was written");

                    errno = ENOENT;   // as the kernel says for ".." after a folder that is missing
                    return failure (original, "where its symbolic link points cannot be reached (" + lastError() + ")");
                }

                rest = last ? name : name + "/" + rest;

                if (char* real = ::realpath (folder.c_str(), nullptr))
                {
                    pointsTo = juce::File (juce::String::fromUTF8 (real)).getChildFile (juce::String::fromUTF8 (rest.c_str()));
                    std::free (real);
                    return juce::Result::ok();
                }

                if (errno != ENOENT)
                    return failure (original, "where its symbolic link points cannot be reached (" + lastError() + ")");
            }
        }
       #endif
    }

    juce::Result resolveLinks (const juce::File& target, juce::File& followed)
    {
        followed = target;
        std::set<juce::String> seen;

        // As many links as the kernel follows, and the file at the end of them. Past that the
        // chain is walked on until it ends or comes back to a link already met (every link
        // after the first is named by its real path): a loop comes back within as many links
        // again, a chain that is merely too long does not.
        for (int links = 0;; ++links)
        {
            if (! followed.isSymbolicLink())
                return links <= maxLinkDepth ? juce::Result::ok() : tooManyLinks (target);

            if (! seen.insert (followed.getFullPathName()).second)
                return failure (target, "its symbolic links lead round in a loop");

            if (links == 2 * maxLinkDepth + 1)
                return tooManyLinks (target);

           #if JUCE_WINDOWS
            followed = followed.getLinkedTarget();
           #else
            juce::File next;

            if (auto read = readLink (target, followed, next); read.failed())
                return links < maxLinkDepth ? read : tooManyLinks (target);

            followed = next;
           #endif
        }
    }

    namespace
    {
        // What stands where the bytes would go, once links are followed.
        struct Destination
        {
            juce::File file;
            bool exists = false;
           #if ! JUCE_WINDOWS
            struct stat info {};
           #endif
        };

       #if ! JUCE_WINDOWS
        // The new file takes the old one's group and permissions (and its owner where the
        // process may give it); a file whose group cannot be kept is not replaced.
        juce::Result keepAttributes (const juce::File& target, const juce::File& temporary, const struct stat& old)
        {
            const auto name = temporary.getFullPathName();
            const auto* path = name.toRawUTF8();

            if (::chown (path, old.st_uid, old.st_gid) != 0 && ::chown (path, (uid_t) -1, old.st_gid) != 0)
                return failure (target, "its group could not be kept (" + lastError() + "); the old file is unchanged");

            if (::chmod (path, old.st_mode & 07777) != 0)
                return failure (target, "its permissions could not be kept (" + lastError() + "); the old file is unchanged");

            return juce::Result::ok();
        }

        // A file takes no permission that a mode lacks.
        bool narrowTo (const juce::File& file, mode_t mode)
        {
            struct stat info {};
            const auto name = file.getFullPathName();
            return ::stat (name.toRawUTF8(), &info) == 0 && ::chmod (name.toRawUTF8(), info.st_mode & mode & 0777) == 0;
        }

        // The temporary is made, empty, with no permission for others that the file it replaces
        // lacks, or for a new file the model (when there is one): permissions are looked at when
        // a file is opened, so one made more open could be opened while it is, and read once it
        // holds the bytes. Its owner may read and write it meanwhile, whatever the file it
        // replaces allows (a read-only file is replaced as before); what it ends with is given
        // back in mode.
        juce::Result makeTemporary (const juce::File& target, const juce::File& temporary, const juce::File& model,
                                    const struct stat* old, mode_t& mode)
        {
            // What the framework's file streams make a file with, less what the model lacks.
            struct stat modelInfo {};
            mode = 0644;

            if (old != nullptr)
                mode &= old->st_mode;
            else if (model != juce::File() && ::stat (model.getFullPathName().toRawUTF8(), &modelInfo) == 0)
                mode &= modelInfo.st_mode;

            const auto made = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                      mode | S_IRUSR | S_IWUSR);

            if (made < 0)
                return failure (target, "it could not be opened for writing (" + lastError() + "); nothing was written");

            ::close (made);
            return juce::Result::ok();
        }
       #endif

        // Fails for no path and for anything at it that must not be replaced: a folder, a
        // device, a pipe, a socket. Nothing there yet is fine.
        juce::Result locate (const juce::File& target, Destination& destination)
        {
            if (target == juce::File())
                return juce::Result::fail ("no file was given");

            if (auto followed = resolveLinks (target, destination.file); followed.failed())
                return followed;

            const auto folderRefusal = failure (target, "it is a folder, not a file; nothing was written");

           #if JUCE_WINDOWS
            if (destination.file.isDirectory())
                return folderRefusal;

            destination.exists = destination.file.existsAsFile();
           #else
            if (::stat (destination.file.getFullPathName().toRawUTF8(), &destination.info) != 0)
            {
                if (errno == ENOENT)
                    return juce::Result::ok();

                return failure (target, "it cannot be reached (" + lastError() + ")");
            }

            if (S_ISDIR (destination.info.st_mode))
                return folderRefusal;

            if (! S_ISREG (destination.info.st_mode))
                return failure (target, "it is not a regular file (a device, a pipe or a socket); nothing was written");

            destination.exists = true;
           #endif

            return juce::Result::ok();
        }
    }

    bool isFolder (const juce::File& path)
    {
       #if JUCE_WINDOWS
        return path.isDirectory();
       #else
        struct stat info {};
        return path != juce::File() && ::stat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
       #endif
    }

    juce::Result keepNoMoreOpenThan (const juce::File& file, const juce::File& model)
    {
       #if JUCE_WINDOWS
        juce::ignoreUnused (file, model);
       #else
        struct stat modelInfo {};

        if (model == juce::File() || ::stat (model.getFullPathName().toRawUTF8(), &modelInfo) != 0)
            return juce::Result::ok();

        if (! narrowTo (file, modelInfo.st_mode))
            return failure (file, "its permissions could not be narrowed to those of " + model.getFullPathName() + " (" + lastError() + ")");
       #endif

        return juce::Result::ok();
    }

    juce::Result checkTarget (const juce::File& target)
    {
        Destination destination;
        return locate (target, destination);
    }

    juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& data)
    {
        return replaceContent (target, data, juce::File());
    }

    juce::Result replaceContent (const juce::File& target, const juce::MemoryBlock& data, const juce::File& permissionsFrom)
    {
        Destination destination;

        if (auto located = locate (target, destination); located.failed())
            return located;

        const auto& followed = destination.file;

        const auto folder = followed.getParentDirectory();
        const auto madeFolder = folder.createDirectory();

        if (madeFolder.failed() || ! isFolder (folder))
            return failure (target, "its folder could not be made (" + describe (madeFolder, "not a folder") + ")");

        juce::TemporaryFile temporary (followed, juce::TemporaryFile::useHiddenFile);

       #if ! JUCE_WINDOWS
        mode_t mode = 0;

        if (auto made = makeTemporary (target, temporary.getFile(), permissionsFrom, destination.exists ? &destination.info : nullptr, mode);
            made.failed())
            return made;
       #endif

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

       #if JUCE_WINDOWS
        juce::ignoreUnused (permissionsFrom);

        if (! temporary.overwriteTargetFileWithTemporary())
            return failure (target, "the written file could not take the old one's place");
       #else
        if (destination.exists)
        {
            if (auto kept = keepAttributes (target, temporary.getFile(), destination.info); kept.failed())
                return kept;
        }
        else if ((mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR) && ! narrowTo (temporary.getFile(), mode))
        {
            return failure (target, "its permissions could not be set (" + lastError() + "); nothing was written");
        }

        // One rename: the old file stays whole until the new one is in its place. (The
        // framework's move deletes the target first, which would take a link or an empty
        // folder with it and leave nothing if the move then failed.)
        if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), followed.getFullPathName().toRawUTF8()) != 0)
            return failure (target, "the written file could not take the old one's place (" + lastError() + ")");
       #endif

        return juce::Result::ok();
    }
}
