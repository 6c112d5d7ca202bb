#pragma once

#include "core/KvParamsManager.h"
#include <algorithm>
#include <string>
#include <vector>

namespace lmt::test
{
    /** What a host hears from one host parameter: values and gesture starts (true) and ends. */
    struct HostListener  : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override          { values.push_back (v); }
        void parameterGestureChanged (int, bool starting) override  { gestures.push_back (starting); }
        std::vector<float> values;
        std::vector<bool> gestures;
    };

    /** Every write the store announces for an index, with its source. */
    struct StoreListener  : public KvParamsManager::AutomatableParamListener
    {
        void automatableParamChangedBy (void* s, int, float v) override { sources.push_back (s); values.push_back (v); }
        std::vector<void*> sources;
        std::vector<float> values;
    };

    /** What the host hears from one host parameter, in order: "begin", "end" and the
        plain-unit values in between or outside. */
    struct HostEventLog  : public juce::AudioProcessorParameter::Listener
    {
        explicit HostEventLog (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
        ~HostEventLog() override                                                    { parameter.removeListener (this); }

        void parameterValueChanged (int, float) override            { events.push_back ("value"); }
        void parameterGestureChanged (int, bool starting) override  { events.push_back (starting ? "begin" : "end"); }

        /** True when there is one gesture and every value lies inside it. */
        bool isOneGestureHoldingEveryValue() const
        {
            return events.size() >= 3 && events.front() == "begin" && events.back() == "end"
                     && std::count (events.begin(), events.end(), std::string ("begin")) == 1
                     && std::count (events.begin(), events.end(), std::string ("end")) == 1;
        }

        int count (const std::string& kind) const   { return (int) std::count (events.begin(), events.end(), kind); }

        juce::AudioProcessorParameter& parameter;
        std::vector<std::string> events;
    };

    /** Every write of some automatable values, in order, with the index. */
    struct IndexedWrites  : public KvParamsManager::AutomatableParamListener
    {
        IndexedWrites (KvParamsManager& p, std::initializer_list<int> indices) : params (p), watched (indices)
        {
            for (auto i : watched)
                params.addAutomatableListener (this, i, true);
        }

        ~IndexedWrites() override
        {
            for (auto i : watched)
                params.removeAutomatableListener (this, i);
        }

        void automatableParamChanged (int index, float value) override     { writes.push_back ({ index, value }); }

        KvParamsManager& params;
        std::vector<int> watched;
        std::vector<std::pair<int, float>> writes;
    };

    /** Every write of some non-automatable values, in order. */
    struct NonAutomatableWrites  : public KvParamsManager::NonAutomatableParamListener
    {
        NonAutomatableWrites (KvParamsManager& p, std::initializer_list<int> indices) : params (p), watched (indices)
        {
            for (auto i : watched)
                params.addNonAutomatableListener (this, i, true);
        }

        ~NonAutomatableWrites() override
        {
            for (auto i : watched)
                params.removeNonAutomatableListener (this, i);
        }

        void nonAutomatableParamChanged (int index, juce::var value) override   { writes.push_back ({ index, value }); }

        /** The values written to one index, in order. */
        std::vector<juce::var> of (int index) const
        {
            std::vector<juce::var> values;
            for (auto& w : writes)
                if (w.first == index)
                    values.push_back (w.second);
            return values;
        }

        KvParamsManager& params;
        std::vector<int> watched;
        std::vector<std::pair<int, juce::var>> writes;
    };
}
