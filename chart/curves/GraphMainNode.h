#pragma once

#include "chart/curves/GraphNodeWithPath.h"

/**
    A node that draws a channel's summed curve: an area and a stroked outline,
    whose opacities depend on whether the channel is engaged and whether no band is
    hovered.

    Threads: message thread.
*/
class GraphMainNode  : public GraphNodeWithPath
{
public:
    virtual void setNoBandHovered (bool noneHovered)    { noBandHovered = noneHovered; }
    virtual void setEngaged (bool isEngaged)            { engaged = isEngaged; }

    bool isEngaged() const noexcept                     { return engaged; }
    bool isNoBandHovered() const noexcept               { return noBandHovered; }

protected:
    bool noBandHovered = false, engaged = false;
};
