/*
 * Swaps the label's editor for a TypedValueEditor and gives it the label's font and colours.
 */
#include "widgets/TypedValueLabel.h"

namespace
{
    void copyColourIfSpecified (juce::Label& label, juce::TextEditor& editor, int colourId, int targetColourId)
    {
        // With neither source set, the editor keeps its own colour.
        if (label.isColourSpecified (colourId) || label.getLookAndFeel().isColourSpecified (colourId))
            editor.setColour (targetColourId, label.findColour (colourId));
    }
}

juce::TextEditor* TypedValueLabel::createEditorComponent()
{
    auto* typed = new TypedValueEditor (getName());
    typed->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*typed);
    // After the general copy, so that the editing colours win. The label owns the returned editor.
    copyColourIfSpecified (*this, *typed, textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified (*this, *typed, backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified (*this, *typed, outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return typed;
}
