#pragma once

#include <juce_core/juce_core.h>

/*
    The help texts of the hint bar, keyed by the index the hover hints publish. Each text
    reads "<b>TITLE:</b> description" and usually " <b>Tip:</b> tip", in the markup of
    KvFormattedText. The two channels of a control share one text.

    Pure functions over constant tables: any thread.
*/

/** The text of a control of the unit, by its automatable index (0..85); empty for any
    other index, -1 included. */
juce::String getHardwareControlHelpText (int automatableIndex);

/** The text of an on-screen item, by its non-automatable index; empty for an item
    without one. With fullText false every "<b>" and "</b>" is taken out, for places
    that show plain text (tooltips). */
juce::String getUiItemHelpText (int nonAutomatableIndex, bool fullText);
