#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lmt::test
{
    /** Sets the framework's wrapper type for the controls built in its lifetime (they pick
        their modifier keys from it when they are built). */
    struct ScopedWrapperType
    {
        explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
            : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        }

        ~ScopedWrapperType()  { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

        juce::AudioProcessor::WrapperType previous;
    };
}
