#include "widgets/LumentropeAudioProcessorEditor.h"
#include "core/LumentropePluginInstance.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"

LumentropeAudioProcessorEditor::LumentropeAudioProcessorEditor (LumentropePluginInstance& instance, KvParamsManager& s)
    : juce::AudioProcessorEditor (instance),
      store (s),
      mainMenu (instance)
{
    addAndMakeVisible (mainMenu);
    setSize (1000, 620);
}

LumentropeAudioProcessorEditor::~LumentropeAudioProcessorEditor()
{
    // The host has shown an editor now: it may offer its run loop from here on.
    static_cast<LumentropePluginInstance&> (processor).lookForHostRunLoop();
}

void LumentropeAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    g.setColour (Palette::foreground);
    g.setFont (Fonts::latoRegular().withHeight (20.0f));
    g.drawText ("KV Lumentrope", getLocalBounds().removeFromTop (40), juce::Justification::centred);
}

void LumentropeAudioProcessorEditor::resized()
{
    mainMenu.setBounds (getLocalBounds().removeFromTop (30));
}
