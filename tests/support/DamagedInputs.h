#pragma once

#include "core/KvParamsManager.h"
#include "core/ParameterTables.h"
#include "core/StateFormat.h"
#include "support/PresetFixtures.h"
#include <juce_data_structures/juce_data_structures.h>
#include <cmath>

/*
    Damaged state blocks, presets and settings, built from sound ones: one value of the
    wrong kind or outside its setting's domain, or far more of something than any file the
    plug-in writes holds.
*/
namespace lmt::test::damaged
{
    /** Whether a value lies in a saved setting's domain, with the type the domain asks for. */
    inline bool isInDomain (int index, const juce::var& value)
    {
        using Kind = SavedSettingDomain::Kind;
        const auto domain = savedSettingDomainFor (index);

        switch (domain.kind)
        {
            case Kind::text:            return value.isString();
            case Kind::switchValue:     return value.isBool();
            case Kind::wholeNumber:
            case Kind::number:
            {
                if (! (value.isInt() || value.isInt64() || value.isDouble()))
                    return false;

                const auto number = (double) value;
                return number >= domain.low && number <= domain.high
                        && (domain.kind == Kind::number || number == std::round (number));
            }

            case Kind::none:
            default:                    return false;
        }
    }

    /** The saved settings of a store that lie outside their domain, as text; empty when none. */
    inline juce::String settingsOutsideTheirDomain (const KvParamsManager& store)
    {
        juce::StringArray outside;

        for (int k = 0; k < numNonAutomatableParams; ++k)
            if (isSavedNonAutomatableParam (k) && ! isInDomain (k, store.getNonAutomatableParam (k)))
                outside.add (nonAutomatableParamName (k) + " = " + store.getNonAutomatableParam (k).toString());

        return outside.joinIntoString (", ");
    }

    /** A copy of a current-format tree with one saved setting's VALUE replaced. */
    inline juce::ValueTree withSetting (const juce::ValueTree& tree, int index, const juce::var& value)
    {
        auto copy = tree.createCopy();
        copy.getChildWithName (StateFormat::settingsType).getChildWithProperty (StateFormat::paramIdProperty, index)
            .setProperty (StateFormat::valueProperty, value, nullptr);
        return copy;
    }

    /** A copy of a current-format tree with one bank entry's VALUE replaced. */
    inline juce::ValueTree withBankValue (const juce::ValueTree& tree, int bank, int index, const juce::var& value)
    {
        auto copy = tree.createCopy();
        copy.getChildWithProperty (StateFormat::snapNoProperty, bank).getChild (index)
            .setProperty (StateFormat::valueProperty, value, nullptr);
        return copy;
    }

    /** A 2_0_0 tree (bank 0 of defaults, normalised) with one setting, given by its current index. */
    inline juce::ValueTree v200WithSetting (int index, const juce::var& value)
    {
        juce::ValueTree root (StateFormat::legacyV200RootType);
        juce::ValueTree bank (StateFormat::snapshotType);
        bank.setProperty (StateFormat::snapNoProperty, 0, nullptr);

        for (int i = 0; i < numAutomatableParams; ++i)
        {
            juce::ValueTree param (StateFormat::paramType);
            param.setProperty (StateFormat::paramIdProperty, i, nullptr);
            param.setProperty (StateFormat::valueProperty, (double) defaultNormalisedValueFor (i), nullptr);
            bank.appendChild (param, nullptr);
        }

        juce::ValueTree settings (StateFormat::settingsType);
        juce::ValueTree setting (StateFormat::settingType);
        setting.setProperty (StateFormat::paramIdProperty, index <= MOUSE_OVER_FILTER ? index : index - 3, nullptr);
        setting.setProperty (StateFormat::valueProperty, value, nullptr);
        settings.appendChild (setting, nullptr);
        root.appendChild (bank, nullptr);
        root.appendChild (settings, nullptr);
        return root;
    }

    /** 0.9.0 XML whose preset 0 carries, beside paramNo_19 = 0.8, count attributes of distinct names. */
    inline juce::String v090WithDistinctAttributes (int count)
    {
        juce::MemoryOutputStream out;
        out << "<KorvalinderEqV_0_9_0><Preset presetNo=\"0\"><Values paramNo_19=\"0.8\"";

        for (int i = 0; i < count; ++i)
            out << " x" << i << "=\"0\"";

        out << "/></Preset></KorvalinderEqV_0_9_0>";
        return out.toUTF8();
    }

    /** XML in which an instruction is followed by text inside an element: the framework's
        parser skips the instruction, meets the text, rolls back to the instruction and starts
        again, for good. */
    inline const juce::String instructionBeforeText = "<P><?x?>a</P>";

    /** 0.9.0 XML whose preset 0 holds an instruction followed by text before its values. */
    inline juce::String v090WithInstructionBeforeText()
    {
        return "<KorvalinderEqV_0_9_0><Preset presetNo=\"0\"><?x?>a<Values paramNo_19=\"0.9\"/></Preset></KorvalinderEqV_0_9_0>";
    }

    /** An ".aupreset" of the state whose dict element starts with an instruction followed by text. */
    inline juce::MemoryBlock auPresetWithInstructionBeforeText (const juce::MemoryBlock& state)
    {
        const auto plain = fixtures::auPreset (state);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (plain.getData()), (int) plain.getSize());
        return fixtures::textBlock (text.replace ("<dict>", "<dict><?x?>a"));
    }

    /** An ".aupreset" of the state whose dict element carries count attributes. */
    inline juce::MemoryBlock auPresetWithAttributes (const juce::MemoryBlock& state, int count)
    {
        const auto plain = fixtures::auPreset (state);
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (plain.getData()), (int) plain.getSize());
        juce::MemoryOutputStream attributes;

        for (int i = 0; i < count; ++i)
            attributes << " k" << i << "=\"1\"";

        return fixtures::textBlock (text.replace ("<dict>", "<dict" + attributes.toUTF8() + ">"));
    }

    /** The Standalone's settings file as JUCE's holder writes it, holding the state and an
        audio setup; filterState replaces the state's text when given.
    */
    inline juce::String standaloneSettings (const juce::MemoryBlock& state, const juce::String& filterState = {})
    {
        juce::XmlElement root ("PROPERTIES");
        auto* audio = root.createNewChildElement ("VALUE");
        audio->setAttribute ("name", "audioSetup");
        auto* setup = audio->createNewChildElement ("DEVICESETUP");
        setup->setAttribute ("deviceType", "ALSA");
        setup->setAttribute ("audioDeviceRate", "48000.0");
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", "filterState");
        value->setAttribute ("val", filterState.isNotEmpty() ? filterState : state.toBase64Encoding());
        return root.toString();
    }
}
