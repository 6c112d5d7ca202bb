#pragma once

#include <juce_core/juce_core.h>

/** What opens preset files for the store: the plug-in instance, which holds the link to
    the unit around the load. Message thread.
*/
class PresetFileLoader
{
public:
    virtual ~PresetFileLoader() = default;

    /** Loads the file, or changes nothing and says why. */
    virtual juce::Result loadPresetFile (const juce::File& file) = 0;
};
