#include "panels/ValueTextParser.h"
#include <gtest/gtest.h>

namespace
{
    struct Case
    {
        const char* unit;
        const char* typed;
        const char* result;   // nullptr: refused
    };

    const Case cases[] {
        { "Hz", "1.5 kHz", "1500" },
        { "Hz", "250hz", "250" },
        { "Hz", "250", "250" },
        { "Hz", "2k", nullptr },          // "k" only right before the unit
        { "Hz", "100*2", "200.00" },
        { "Hz", "hz", nullptr },          // nothing left
        { "ms", "0.25s", "250" },
        { "ms", "20 ms", "20" },
        { "dB", "-3", "-3" },
        { "dB", "-3 DB", "-3" },
        { "dB", "0.5b", "5" },
        { "dB", "1,5", "1.5" },
        { "dB", "6/2", "3.00" },
        { "dB", "6:2", "3.00" },
        { "dB", "6/0", "1000" },
        { "dB", "-6-3", "-9.00" },
        { "dB", "--3", nullptr },
        { "dB", "1.2.3", nullptr },
        { "dB", "1.5+0.5", "2.00" },
        { "dB", "2+3*4", "8.00" },        // split at the multiplication; the left reads as 2
        { "%", "75 %", "75" },
        { "", "1.5", "1.5" },
        { "", "abc", nullptr },           // without a unit nothing is lowercased or removed
        { "Hz", "", nullptr },
        { "dB", "", nullptr },
        { "", "", nullptr },
        // Beyond the table: what the rules say for other typing.
        { "Hz", "1 000 000", "1e+06" },   // six significant digits at most
        { "Hz", "0.1", "0.1" },
        { "dB", "1e3", nullptr },         // no exponents
        { "dB", "2**3", nullptr },
        { "dB", "-2*-3", "6.00" },        // a sign before each number
        { "dB", "1.125*1", "1.13" },      // half away from zero
        { "dB", "-1.125*1", "-1.13" },
        { "Hz", "0/0", "1000" },
        { "ms", "s", nullptr },
        { "dB", "  -12,5  dB ", "-12.5" },
    };
}

TEST (ValueTextParser, TypedTextBecomesANumberInTheUnitOrIsRefused)
{
    for (const auto& c : cases)
    {
        juce::String text (c.typed);
        const bool accepted = parseValueText (text, c.unit);

        EXPECT_EQ (accepted, c.result != nullptr) << "'" << c.typed << "' in '" << c.unit << "'";

        if (c.result != nullptr && accepted)
        {
            EXPECT_EQ (text, juce::String (c.result)) << "'" << c.typed << "' in '" << c.unit << "'";
        }
    }
}
