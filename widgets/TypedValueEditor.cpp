#include "widgets/TypedValueEditor.h"

TypedValueEditor::TypedValueEditor (const juce::String& name)
    : juce::TextEditor (name)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TypedValueEditor::~TypedValueEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void TypedValueEditor::focusGained (FocusChangeType cause)
{
    holdsKeyboard = true;
    juce::TextEditor::focusGained (cause);
}

void TypedValueEditor::focusLost (FocusChangeType cause)
{
    holdsKeyboard = false;
    juce::TextEditor::focusLost (cause);
}

void TypedValueEditor::globalFocusChanged (juce::Component* focused)
{
    // Only a component of this editor's own window can have been handed the keyboard past it;
    // another instance's window or another program is left alone.
    if (! holdsKeyboard || focused == nullptr || focused == this || hasKeyboardFocus (false) || ! isShowing())
        return;

    if (auto* top = getTopLevelComponent(); top != nullptr && (top == focused || top->isParentOf (focused)))
        grabKeyboardFocus();
}
