#pragma once

#include "tools/host/Vst3RunLoopHost.h"
#include <vector>

/**
    What a test host heard of one parameter: begin, value, end in order (each value with the
    decimals asked for, one by default), the calls that came off its UI thread (of any
    parameter) and when the last end came.
*/
struct HeardEdits
{
    juce::StringArray calls;
    std::vector<double> values;     // normalised, in order
    int offThread = 0;
    juce::uint32 endTime = 0;

    juce::String text() const   { return calls.joinIntoString (", "); }

    /** One begin first, one end last, values between. */
    bool isOneGesture() const
    {
        return calls.size() >= 3 && calls[0] == "begin" && calls.indexOf ("begin", false, 1) < 0
                 && calls.indexOf ("end") == calls.size() - 1;
    }
};

/** The edits of parameter id among the calls a host recorded. */
inline HeardEdits editsOf (const std::vector<Vst3RunLoopHost::Call>& calls, juce::int64 id, bool withValues, int decimals = 1)
{
    using Kind = Vst3RunLoopHost::Call::Kind;
    HeardEdits heard;

    for (auto& c : calls)
    {
        // Changes the processing hands out arrive on the audio thread by design: they are
        // not calls into the host.
        if (c.kind == Kind::outputChange)
            continue;

        heard.offThread += c.onHostThread ? 0 : 1;

        if ((juce::int64) c.parameterId != id)
            continue;

        switch (c.kind)
        {
            case Kind::beginEdit:    heard.calls.add ("begin"); break;
            case Kind::endEdit:      heard.calls.add ("end"); heard.endTime = c.timeMs; break;
            case Kind::performEdit:
                heard.calls.add (withValues ? "value " + juce::String (c.value, decimals) : juce::String ("value"));
                heard.values.push_back (c.value);
                break;
            case Kind::restartComponent:
            case Kind::outputChange:
            default: break;
        }
    }

    return heard;
}
