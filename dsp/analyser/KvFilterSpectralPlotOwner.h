#pragma once

/**
    What a filter plot needs of the analyser engine it is installed in: a way to ask for
    its route's curve to be recomputed before the next spectrum. The engine answers by
    raising that route's compute-needed flag and then its plots-changed flag.

    Thread: any (the message thread for parameter changes, the engine's worker while it
    prepares a plot); implementations only touch atomics.
*/
class KvFilterSpectralPlotOwner
{
public:
    virtual ~KvFilterSpectralPlotOwner() = default;

    virtual void requestFilterPlotCompute (int routeIndex) noexcept = 0;
};
