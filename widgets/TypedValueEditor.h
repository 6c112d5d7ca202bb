#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The text editor a value box opens for a typed value. It keeps the keyboard while it is
    open, also when its window gets the keyboard back from a window manager.

    A window manager gives the keyboard to the host's window at every press in it, the press
    that opens the box included; when the plug-in's window gets it back, the framework hands
    it to whatever last held it before the manager took it (a knob's label, say) without
    telling the editor, which then shows open while the typed keys go elsewhere. An editor
    that was told it has the keyboard and was never told it lost it takes it back; one that
    lost it to a click elsewhere was told, and stays closed as usual.

    Threads: message thread.
*/
class TypedValueEditor  : public juce::TextEditor,
                          private juce::FocusChangeListener
{
public:
    explicit TypedValueEditor (const juce::String& name = {});
    ~TypedValueEditor() override;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    bool holdsKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedValueEditor)
};
