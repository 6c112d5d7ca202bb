#pragma once

#include <juce_core/juce_core.h>

/** What opens preset files for the store: the plug-in instance, which holds the link to
    the unit around the load. Message thread.
*/
class PresetFileLoader
{
public:
    virtual ~PresetFileLoader() = default;

    /** Loads the file, or changes nothing, shows the user why and returns the reason. */
    virtual juce::Result loadPresetFile (const juce::File& file) = 0;

    /** The same without showing anything: the caller tells the user, once, about files it
        tries one after another. */
    virtual juce::Result loadPresetFileSilently (const juce::File& file) = 0;
};
