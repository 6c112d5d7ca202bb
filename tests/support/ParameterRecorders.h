#pragma once

#include "core/KvParamsManager.h"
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
}
