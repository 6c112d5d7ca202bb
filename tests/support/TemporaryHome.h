#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lmt::test
{
    /** A fresh, empty HOME for as long as it exists, so that the documents folder (and with
        it the preset folders) resolves inside it and nothing outside is touched.
    */
    class TemporaryHome
    {
    public:
        TemporaryHome() : folder (makeUniqueFolder())
        {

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
        // mkdtemp, not a "first free name": tests run as parallel processes, and two of them
        // must never share a HOME.
        static juce::File makeUniqueFolder()
        {
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("lmt_home_XXXXXX").getFullPathName().toStdString();
            if (::mkdtemp (pattern.data()) == nullptr)
                throw std::runtime_error ("cannot make a temporary HOME");
            return juce::File (juce::String (pattern));
        }

        juce::String previous;
    };
}
