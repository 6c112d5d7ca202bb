/*
 * Mirrors one non-automatable parameter as text: the bar listens from construction to destruction,
 * and each change of that parameter replaces the text shown.
 */
#include "widgets/kv_hint_bar.h"
#include "core/ParameterTables.h"

kv_hint_bar::kv_hint_bar (KvParamsManager* p)
    : params (p),
      textIndex (HINT_DESCRIPTION)
{
    setInterceptsMouseClicks (false, false);

    formattedText.setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    formattedText.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (formattedText);

    params->addNonAutomatableListener (this, textIndex, false);
}

kv_hint_bar::~kv_hint_bar()
{
    // The manager was handed a pointer to this bar, so it must outlive the bar and drop the
    // pointer here.
    params->removeNonAutomatableListener (this, textIndex);
}

void kv_hint_bar::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void kv_hint_bar::resized()
{
    formattedText.setBounds (getLocalBounds());
    // The bar grows with the editor's scale; its text keeps one size.
    formattedText.setFont (juce::Font (textHeight));
}

void kv_hint_bar::nonAutomatableParamChanged (int index, juce::var value)
{
    // Changes of other parameters leave the text alone.
    if (index != textIndex)
        return;

    formattedText.setText (value.toString());
    repaint();
}
