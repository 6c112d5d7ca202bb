#pragma once

#include "chart/handles/ChartHandle.h"

/**
    The diamond handle of the passive bands, with a white outer and a black inner ring.
    Each passive band sets its size in its own constructor.

    Threads: message thread.
*/
class PultecHandle  : public ChartHandle
{
public:
    using ChartHandle::ChartHandle;

    void updateHandleSize() override        { setHandleSize (14.0f * scale, 14.0f * scale); }

protected:
    void buildShapes() override;
};
