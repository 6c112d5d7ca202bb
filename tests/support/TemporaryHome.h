#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>

namespace lmt::test
{
    /** A fresh, empty HOME for as long as it exists, so that the documents folder (and with
        it the preset folders) resolves inside it and nothing outside is touched.
    */
    class TemporaryHome
    {
    public:
        TemporaryHome()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("lmt_home", {}, false))
        {
            folder.createDirectory();

            if (auto* home = std::getenv ("HOME"))
                previous = home;

            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TemporaryHome()
        {
            if (previous.isNotEmpty())
                ::setenv ("HOME", previous.toRawUTF8(), 1);
            else
                ::unsetenv ("HOME");

            folder.deleteRecursively();
        }

        const juce::File folder;

    private:
        juce::String previous;
    };
}
