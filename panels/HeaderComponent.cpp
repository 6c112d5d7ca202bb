/*
 * Lays out and draws the optional title; a subclass that overrides resized() has to call this one
 * too, or the title area stays empty.
 */
#include "panels/HeaderComponent.h"
#include "core/ParameterTables.h"
#include "panels/ShownChannel.h"
#include "core/constants/Palette.h"

HeaderComponent::HeaderComponent (const juce::String& t, KvParamsManager* p)
    : params (p), title (t), hasTitle (t.isNotEmpty())
{
    setName (t);
}

void HeaderComponent::resized()
{
    titleFont = juce::Font (16.25f);
    titleArea = { 0, 0, getWidth(), buttonRowHeight() };
}

void HeaderComponent::paint (juce::Graphics& g)
{
    if (! hasTitle)
        return;

    g.setColour (Palette::foreground);
    g.setFont (titleFont);
    g.drawFittedText (title, titleArea, juce::Justification::centred, 1);
}

bool HeaderComponent::showsFirstChannel() const
{
    // The leading :: reaches the free function, which this member's name would otherwise hide.
    return ::showsFirstChannel (*params);
}
