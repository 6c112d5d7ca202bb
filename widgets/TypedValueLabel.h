#pragma once

#include "widgets/TypedValueEditor.h"

/**
    A label whose typed value is entered in a TypedValueEditor, made up as the framework's
    own label makes up its editor (its font, its explicit colours and its editing colours).

    Threads: message thread.
*/
class TypedValueLabel  : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    juce::TextEditor* createEditorComponent() override;
};
