#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The shared editor base: an editor that keeps a list of property values and knows
    which of them is its scale, so that any component inside it can ask for the scale
    (findParentComponentOfClass<KvPluginEditor>()->getScaleFactor()).

    Thread: message thread.
*/
class KvPluginEditor  : public juce::AudioProcessorEditor
{
public:
    explicit KvPluginEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner) {}

    /** Sets one entry of the property list, growing it as needed. */
    void setPropertyValue (int index, const juce::var& value);
    juce::var getPropertyValue (int index) const;

    /** Which property holds the scale; below 0 for none. */
    void setScaleIndex (int index) noexcept     { scaleIndex = index; }
    int getScaleIndex() const noexcept          { return scaleIndex; }

    /** The entry at the scale index as float; 1.0 without a scale index. */
    float getScaleFactor() const;

private:
    juce::Array<juce::var> propertyValues;
    int scaleIndex = -1;
};
