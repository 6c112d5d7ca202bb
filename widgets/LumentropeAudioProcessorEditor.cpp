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

LumentropeAudioProcessorEditor::~LumentropeAudioProcessorEditor() = default;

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
