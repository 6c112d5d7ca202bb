#pragma once

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "support/MessageLoop.h"
#include <juce_data_structures/juce_data_structures.h>

namespace lmt::test
{
    /** The instance's state block, as a host takes it. */
    inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    /** A tree as a state block. */
    inline juce::MemoryBlock blockOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    /** A block of the oldest format: "VC2!", the declared text length, the text and its terminator. */
    inline juce::MemoryBlock legacyXmlBlock (const juce::String& text, juce::int32 declaredLength = -1)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        const auto length = (juce::int32) text.getNumBytesAsUTF8() + 1;
        out.writeInt (declaredLength >= 0 ? declaredLength : length);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    /** 0.9.0 XML whose preset 0 carries the given attributes in its Values element. */
    inline juce::String legacyXml (const juce::StringPairArray& values)
    {
        juce::XmlElement root ("KorvalinderEqV_0_9_0");
        auto* other = root.createNewChildElement ("Preset");
        other->setAttribute ("presetNo", "1");
        other->createNewChildElement ("Values")->setAttribute ("paramNo_19", "1.0");
        auto* preset = root.createNewChildElement ("Preset");
        preset->setAttribute ("presetNo", "0");
        auto* v = preset->createNewChildElement ("Values");

        for (auto& key : values.getAllKeys())
            v->setAttribute (key, values[key]);

        return root.toString (juce::XmlElement::TextFormat().singleLine());
    }

    /** Runs the message loop until no load or bank application waits any more. */
    inline bool settle (LumentropeParamsManager& store)
    {
        const auto done = pumpUntil ([&] { return ! store.isLoadPending() && ! store.hasPendingStateLoads()
                                                  && ! store.isUpdatePending(); });
        pumpMessages (20);   // link messages and barriers posted by the bank application
        return done;
    }
}
