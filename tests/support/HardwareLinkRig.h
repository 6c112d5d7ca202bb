#pragma once

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "hardware/HidReportLayout.h"
#include "hardware/LumentropeHidBridge.h"
#include "hardware/LumentropeHidManager.h"
#include "support/MessageLoop.h"
#include "support/SimulatedHidSession.h"

#include <memory>

namespace lmt::test
{
    /** A plug-in instance as the host makes it. */
    inline std::unique_ptr<LumentropePluginInstance> makeInstance()
    {
        return std::unique_ptr<LumentropePluginInstance> (dynamic_cast<LumentropePluginInstance*> (createPluginFilter()));
    }

    inline bool isConnected (const LumentropePluginInstance& instance)
    {
        return instance.getParams().getNonAutomatableParam (IS_CONNECTED) == juce::var (true);
    }

    /** Waits until the instance's bridge has finished the handshake and runs (a hang bound of a
        minute: on a busy machine the handshake takes what it takes). */
    inline bool waitUntilRunning (const LumentropePluginInstance& instance, int timeoutMs = 60000)
    {
        return pumpUntil ([&]
        {
            auto* bridge = instance.getHidBridge();
            return isConnected (instance) && bridge != nullptr && bridge->getLinkState() == LumentropeHidBridge::running;
        }, timeoutMs);
    }

    /** The raw step of a value, and the raw step that the unit's raw step stands for: equal
        when both sides mean the same setting (some values have two steps). */
    inline int automatableStep (int index, float value)
    {
        return LumentropeHidBridge::makeAutomatableToHardware (index) (value);
    }

    inline int unitStep (int index, int raw)
    {
        return automatableStep (index, LumentropeHidBridge::makeAutomatableFromHardware (index) (raw));
    }

    inline int settingStep (int naIndex, const juce::var& value)
    {
        return LumentropeHidBridge::makeNonAutomatableToHardware (naIndex) (juce::var ((double) value));
    }

    /** Where the unit and the store disagree, one line per value; empty when they agree on every
        mirrored setting of the unit's active memory and status. */
    inline juce::String differencesBetween (const SimulatedUnit& unit, const LumentropeParamsManager& store)
    {
        juce::StringArray differences;
        const auto memory = unit.getActiveMemoryReport();
        const auto status = unit.getStatusReport();

        for (int index = 0; index < SNAPSHOT; ++index)
        {
            const auto raw = HidReportLayout::readField (memory.data(), HidReportLayout::automatableField (index));
            const auto value = store.getAutomatableParam (index);

            if (unitStep (index, raw) != automatableStep (index, value))
                differences.add (automatableParamName (index) + ": unit " + juce::String (raw) + ", store " + juce::String (value));
        }

        for (auto naIndex : { HARDWARE_AB, SELECTED_CHANNEL, LEVEL_METER_TYPE, LEVEL_METER_PH_TIME, CHANNEL_FOCUS, GRAPH_SCALE, LINKED_ENGAGE })
        {
            const auto field = HidReportLayout::nonAutomatableField (naIndex);
            const auto raw = HidReportLayout::readField (field.report == HidReportField::Report::memory ? memory.data() : status.data(), field);
            const auto fromUnit = LumentropeHidBridge::makeNonAutomatableFromHardware (naIndex) (raw);
            const auto value = store.getNonAutomatableParam (naIndex);

            if (settingStep (naIndex, fromUnit) != settingStep (naIndex, value))
                differences.add (nonAutomatableParamName (naIndex) + ": unit " + juce::String (raw) + ", store " + value.toString());
        }

        return differences.joinIntoString ("\n");
    }
}
