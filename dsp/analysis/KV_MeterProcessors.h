#pragma once

#include "dsp/analysis/KV_DspProcessor.h"

/** The newest 50 ms window, refreshed at 60 frames per second, for a scope display. */
class KV_VScopeProcessor  : public KV_DspProcessor
{
public:
    KV_VScopeProcessor() : KV_DspProcessor ({ HopRule::sixtiethOfSecond, 16, 50.0 }) {}
};

/** The newest 300 ms window, refreshed at 60 frames per second, for an RMS meter. */
class KV_RmsProcessor  : public KV_DspProcessor
{
public:
    KV_RmsProcessor() : KV_DspProcessor ({ HopRule::sixtiethOfSecond, 4, 300.0 }) {}
};

/** The newest hop of a gain-reduction signal, 60 frames per second. Its destructor tells
    the consumer it is gone.
*/
class KV_GainReductionProcessor  : public KV_DspProcessor
{
public:
    KV_GainReductionProcessor() : KV_DspProcessor ({ HopRule::frameMilliseconds, 4, 0.0 }) {}

    ~KV_GainReductionProcessor() override
    {
        if (auto* c = getConsumer())
        {
            setConsumer (nullptr);
            c->detached();
        }
    }
};
