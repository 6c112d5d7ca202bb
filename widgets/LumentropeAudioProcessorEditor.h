#pragma once

#include "widgets/MainMenu.h"
#include "core/KvParamsManager.h"
#include <juce_audio_processors/juce_audio_processors.h>

class LumentropePluginInstance;

/**
    The plug-in editor: builds the main menu (which joins the instance's command queue)
    and the editor's views.

    Threads: message thread.
*/
class LumentropeAudioProcessorEditor  : public juce::AudioProcessorEditor
{
public:
    LumentropeAudioProcessorEditor (LumentropePluginInstance& instance, KvParamsManager& store);
    ~LumentropeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    MainMenu& getMainMenu() noexcept    { return mainMenu; }

private:
    KvParamsManager& store;
    MainMenu mainMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumentropeAudioProcessorEditor)
};
