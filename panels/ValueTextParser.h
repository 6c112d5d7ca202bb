#pragma once

#include <juce_core/juce_core.h>

/**
    Turns typed text into a plain number in the value's unit, rewriting `text` in place.

    Accepts the unit or not, any letter case, a comma or a point, blanks, "k" before
    "Hz", seconds for "ms", bels for "dB", and one arithmetic operation (/ or :, *, +, -,
    tried in that order; a leading minus is a sign). An operation's result is written
    with two decimals, a plain number with up to six significant digits; a division by
    exactly 0 gives "1000". Returns false for text it refuses; `text` may then be
    partly rewritten and is not meant to be used.

    Pure: any thread.
*/
bool parseValueText (juce::String& text, juce::String unit);
