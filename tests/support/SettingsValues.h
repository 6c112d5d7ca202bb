#pragma once

#include "core/StateFormat.h"
#include <juce_core/juce_core.h>

namespace lmt::test
{
    /** Two readings of a settings value are the same when their texts are or, for values that
        are XML, when their elements are (the framework writes its own line breaks and spaces).
    */
    inline bool isSameSettingsValue (const juce::String& a, const juce::String& b)
    {
        if (a == b)
            return true;

        const auto xmlA = StateFormat::parseXml (a.toRawUTF8(), a.getNumBytesAsUTF8());
        const auto xmlB = StateFormat::parseXml (b.toRawUTF8(), b.getNumBytesAsUTF8());
        return xmlA != nullptr && xmlB != nullptr && xmlA->isEquivalentTo (xmlB.get(), false);
    }
}
