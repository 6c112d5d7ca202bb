/*
 * Reduces typed text to one number, in stages that each rewrite the same string. A unit suffix is
 * stripped first and may leave a multiplier, then the rest is normalised and checked character by
 * character. The first operator found, in a fixed order, splits it into two operands; with none,
 * the text is read as a single number.
 */
#include "panels/ValueTextParser.h"

namespace
{
    juce::String withTwoDecimals (float value)
    {
        // Half away from zero, whatever the binary value's printf rounding would do.
        return juce::String (std::round ((double) value * 100.0) / 100.0, 2);
    }

    bool hasOnlyNumberCharacters (const juce::String& text)
    {
        int points = 0, slashes = 0, colons = 0, stars = 0, pluses = 0, minuses = 0;

        for (auto c : text)
        {
            switch (c)
            {
                case '/':   if (++slashes > 1) return false; break;
                case ':':   if (++colons > 1) return false; break;
                case '*':   if (++stars > 1) return false; break;
                case '+':   if (++pluses > 1) return false; break;
                case '-':   if (++minuses == 2) return false; break;

                case '.':
                    // A second point only belongs to the second number of an operation.
                    if (++points > 1 && slashes + colons + stars + pluses + minuses == 0)
                        return false;
                    break;

                default:
                    if (! juce::CharacterFunctions::isDigit (c))
                        return false;

                    // A digit uses up the minus before it, so "-5-3" passes while "--5" is
                    // refused.
                    if (minuses > 0)
                        --minuses;
                    break;
            }
        }

        return true;
    }
}

bool parseValueText (juce::String& text, juce::String unit)
{
    if (text.isEmpty())
        return false;

    float multiplier = 1.0f;

    if (unit.isNotEmpty())
    {
        unit = unit.toLowerCase();
        text = text.toLowerCase().trim();

        // The whole unit is tested before its last letter, otherwise "5ms" would be taken for
        // seconds. With unit "ms", "0.5s" becomes 500.
        if (text.endsWith (unit))
        {
            text = text.dropLastCharacters (unit.length());

            if (unit == "hz" && text.endsWith ("k"))
            {
                text = text.dropLastCharacters (1);
                multiplier = 1000.0f;
            }
        }
        else if (text.endsWith ("s") && unit == "ms")
        {
            text = text.dropLastCharacters (1);
            multiplier = 1000.0f;
        }
        else if (text.endsWith ("b") && unit == "db")
        {
            text = text.dropLastCharacters (1);
            multiplier = 10.0f;
        }
    }

    text = text.trim().replaceCharacter (',', '.').removeCharacters (" ");

    // A bare "hz" is empty by now, and the character check alone would accept it.
    if (text.isEmpty() || ! hasOnlyNumberCharacters (text))
        return false;

    for (auto op : { '/', ':', '*', '+', '-' })
    {
        // Searching for minus from index 1 keeps a leading sign: "-5-3" splits into -5 and 3,
        // giving "-8.00". As minus comes last, "10*-2" splits at the star and gives "-20.00".
        const int at = text.indexOfChar (op == '-' ? 1 : 0, (juce::juce_wchar) op);

        if (at <= 0)
            continue;

        const auto left = (float) text.substring (0, at).getDoubleValue();
        const auto right = (float) text.substring (at + 1).getDoubleValue();

        switch (op)
        {
            case '/':
            // The multiplier scales only the left operand here, the right being a plain factor:
            // "1/4s" in ms gives "250.00". A sum or difference scales both. A missing divisor, as
            // in "5/", reads as 0.
            case ':':   text = right == 0.0f ? juce::String ("1000") : withTwoDecimals (left * multiplier / right); break;
            case '*':   text = withTwoDecimals (left * multiplier * right); break;
            case '+':   text = withTwoDecimals ((left + right) * multiplier); break;
            default:    text = withTwoDecimals ((left - right) * multiplier); break;
        }

        return true;
    }

    text = juce::String ((double) ((float) text.getDoubleValue() * multiplier));
    return true;
}
