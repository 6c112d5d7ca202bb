#pragma once

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

/*
    The serial numbers the stand-in unit library reads from its environment and its control
    lines. They are decimal as the device selector shows them: "0042" is unit 42, not an
    octal 34. Anything else is refused, never read as some other unit.

    Pure: any thread.
*/
namespace lmt::stub
{
    inline constexpr int highestSerial = 0xffff;

    /** One serial number: decimal digits, blanks around them allowed, 0..highestSerial. */
    inline std::optional<int> parseSerial (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t");

        if (first == std::string::npos)
            return std::nullopt;

        const auto last = text.find_last_not_of (" \t");
        long value = 0;

        for (auto i = first; i <= last; ++i)
        {
            const auto c = text[i];

            if (c < '0' || c > '9')
                return std::nullopt;

            value = value * 10 + (c - '0');

            if (value > highestSerial)
                return std::nullopt;
        }

        return (int) value;
    }

    /** The serial numbers of a comma-separated list, in order. An entry that is no serial
        number is left out with a line on `errors` that names it and the variable; empty
        entries (",,", a trailing comma) are passed over. */
    inline std::vector<int> parseSerialList (const std::string& list, const std::string& variable, std::ostream& errors)
    {
        std::vector<int> serials;
        std::stringstream items (list);

        for (std::string item; std::getline (items, item, ',');)
        {
            if (item.find_first_not_of (" \t") == std::string::npos)
                continue;

            if (const auto serial = parseSerial (item))
                serials.push_back (*serial);
            else
                errors << "lmt_unit_stub: " << variable << ": \"" << item << "\" is not a serial number (decimal, 0 to "
                       << highestSerial << "); left out\n";
        }

        return serials;
    }
}
