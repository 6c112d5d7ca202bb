#pragma once

#include <juce_core/juce_core.h>

/** The named commands shared by the menus, the command queue and its listeners. */
namespace CommandIds
{
    extern const juce::Identifier copy;
    extern const juce::Identifier paste;
    extern const juce::Identifier pasteToAll;
    extern const juce::Identifier undo;
    extern const juce::Identifier redo;
    extern const juce::Identifier resetPreset;
    extern const juce::Identifier showDeviceSelector;
    extern const juce::Identifier revertHardwareSettings;
}
