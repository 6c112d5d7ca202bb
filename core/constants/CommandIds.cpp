/*
 * Gives each command name its single definition; juce::Identifier pools its string, so comparing
 * two of them compares pointers rather than characters.
 */
#include "core/constants/CommandIds.h"

namespace CommandIds
{
    const juce::Identifier copy ("copy");
    const juce::Identifier paste ("paste");
    const juce::Identifier pasteToAll ("pasteToAll");
    const juce::Identifier undo ("undo");
    const juce::Identifier redo ("redo");
    const juce::Identifier resetPreset ("resetPreset");
    const juce::Identifier showDeviceSelector ("showDeviceSelector");
    const juce::Identifier revertHardwareSettings ("revertHardwareSettings");
}
