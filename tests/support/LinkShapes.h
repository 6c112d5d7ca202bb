#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace lmt::test
{
    /** A folder of presets reached through links the way users keep them on shared drives:
        "Presets" is a link to "mnt/shared/presets", and the files in it are links of every
        shape (relative ones whose ".." must count from the real folder, chains, absolute
        ones, ones that point nowhere yet). Each case names the path a save is given and the
        file the kernel writes when it follows the links; nothing may appear elsewhere, above
        all no "library" folder beside "Presets".

        Built under root, which is taken by its real path so that expected paths compare.
    */
    struct LinkShapes
    {
        struct Case
        {
            const char* what;
            juce::File path;       // what the save is given
            juce::File written;    // what the kernel writes through it
        };

        explicit LinkShapes (const juce::File& folder)
            : root (realFolder (folder))
        {
            for (auto* name : { "mnt/shared/presets", "mnt/shared/library", "mnt/shared/links", "other/lib" })
                root.getChildFile (name).createDirectory();

            for (auto* name : { "mnt/shared/library/Master.kvrp", "mnt/shared/library/Chain.kvrp",
                                "mnt/shared/library/Absolute.kvrp", "other/Up.kvrp" })
                root.getChildFile (name).replaceWithText ("the old content");

            link ("mnt/shared/presets", "Presets");
            link ("../library/Master.kvrp", "mnt/shared/presets/Master.kvrp");
            link ("../links/step.kvrp", "mnt/shared/presets/Chain.kvrp");
            link ("../library/Chain.kvrp", "mnt/shared/links/step.kvrp");
            link (root.getChildFile ("mnt/shared/library/Absolute.kvrp").getFullPathName(), "mnt/shared/presets/Absolute.kvrp");
            link (root.getChildFile ("Presets/Master.kvrp").getFullPathName(), "mnt/shared/presets/Via.kvrp");
            link ("../library/New.kvrp", "mnt/shared/presets/New.kvrp");
            link ("../archive/2026/Deep.kvrp", "mnt/shared/presets/Deep.kvrp");
            link ("../../../other/lib", "mnt/shared/presets/lib");
            link ("lib/../Up.kvrp", "mnt/shared/presets/Up.kvrp");
        }

        std::vector<Case> cases() const
        {
            const auto presets = root.getChildFile ("Presets");
            const auto library = root.getChildFile ("mnt/shared/library");

            return {
                { "a relative link in a linked folder", presets.getChildFile ("Master.kvrp"), library.getChildFile ("Master.kvrp") },
                { "a chain of relative links", presets.getChildFile ("Chain.kvrp"), library.getChildFile ("Chain.kvrp") },
                { "an absolute link", presets.getChildFile ("Absolute.kvrp"), library.getChildFile ("Absolute.kvrp") },
                { "an absolute link through the linked folder", presets.getChildFile ("Via.kvrp"), library.getChildFile ("Master.kvrp") },
                { "a link that points nowhere yet", presets.getChildFile ("New.kvrp"), library.getChildFile ("New.kvrp") },
                { "a link into folders still to be made", presets.getChildFile ("Deep.kvrp"),
                  root.getChildFile ("mnt/shared/archive/2026/Deep.kvrp") },
                { "a \"..\" after a linked folder in the link", presets.getChildFile ("Up.kvrp"), root.getChildFile ("other/Up.kvrp") },
            };
        }

        /** The names directly under root: a save that resolved ".." against the path as
            written leaves a "library" (or "archive", "Up.kvrp") here. */
        juce::StringArray topLevelNames() const
        {
            juce::StringArray names;

            for (const auto& child : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                names.add (child.getFileName());

            names.sort (false);
            return names;
        }

        const juce::File root;

    private:
        static juce::File realFolder (const juce::File& folder)
        {
            folder.createDirectory();
            char* real = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);
            const juce::File result (juce::String::fromUTF8 (real));
            std::free (real);
            return result;
        }

        void link (const juce::String& pointsTo, const char* at) const
        {
            [[maybe_unused]] const auto made = ::symlink (pointsTo.toRawUTF8(), root.getChildFile (at).getFullPathName().toRawUTF8());
        }
    };
}
