#pragma once

#include <juce_core/juce_core.h>
#include <optional>
#include <utility>
#include <vector>

/**
    A settings file's XML looked at without parsing it: where its VALUE elements stand, the key
    each names, and what makes XML text one the bounded parser (StateFormat::isXmlSafeToParse)
    does not take, in words. So a file that parser cannot be given whole can still be read value
    by value (StandaloneSettingsCheck::read), and the user told what stands in a value the
    program cannot read. Each is one pass over the text, without recursion.

    Threads: any (pure functions).
*/
struct SettingsValueScan
{
    /** Where the VALUE elements inside the document element (PROPERTIES) begin and end. */
    struct Elements
    {
        std::vector<std::pair<size_t, size_t>> ranges;     // begin, end
        bool isTold = true;                                 // false when they cannot be told apart,
        juce::String whyNot;                                // and why, where more can be said
    };

    /** Finds the VALUE elements as the framework's parser finds the elements of well-formed
        XML (the prolog, comments, CDATA and instructions stepped over), up to maxValues of them.
    */
    static Elements findValueElements (const char* text, size_t length, int maxValues);

    /** The key a VALUE element names (its "name" attribute, its entities read); empty when it
        names none (the framework reads no value from it); nothing when it cannot be read.
    */
    static std::optional<juce::String> keyOf (const char* element, size_t length);

    /** What makes XML text one the bounded parser does not take, in words ("holds ...",
        "is ..."): an instruction, a loose '&', the depth, the count of elements, a declaration,
        or else the cost of its attributes and entities. Only for text it does not take.
    */
    static juce::String describeUnsafeXml (const char* text, size_t length);
};
