#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The menu bar's icons, fixed outlines in units of their own that the buttons fit to their
    size. Every part is filled with non-zero winding: solid parts turn one way and holes the
    other, so parts that overlap never cancel out.

    Threads: message thread (the audition icon's letter is taken from the embedded font).
*/
namespace MenuBarIcons
{
    juce::Path settings();        // the settings emblem: three bars in a rounded frame
    juce::Path undo();            // a hooked arrow pointing left
    juce::Path redo();            // its mirror image
    juce::Path arrowLeft();       // a small curved arrowhead
    juce::Path arrowRight();
    juce::Path usb();             // the USB trident
    juce::Path audition();        // an S between sound-wave arcs
    juce::Path analyserPower();   // a rounded frame holding a spectrum's bars
    juce::Path gear();
}
