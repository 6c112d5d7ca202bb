#include "widgets/TypedValueLabel.h"

namespace
{
    void copyColourIfSpecified (juce::Label& label, juce::TextEditor& editor, int colourId, int targetColourId)
    {
        if (label.isColourSpecified (colourId) || label.getLookAndFeel().isColourSpecified (colourId))
            editor.setColour (targetColourId, label.findColour (colourId));
    }
}

TypedValueEditor* TypedValueLabel::createEditorFor (juce::Label& label)
{
    auto* editor = new TypedValueEditor (label.getName());
    editor->applyFontToAllText (label.getLookAndFeel().getLabelFont (label));
    label.copyAllExplicitColoursTo (*editor);
    copyColourIfSpecified (label, *editor, juce::Label::textWhenEditingColourId, juce::TextEditor::textColourId);
    copyColourIfSpecified (label, *editor, juce::Label::backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId);
    copyColourIfSpecified (label, *editor, juce::Label::outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId);
    return editor;
}

juce::TextEditor* TypedValueLabel::createEditorComponent()
{
    return createEditorFor (*this);
}
