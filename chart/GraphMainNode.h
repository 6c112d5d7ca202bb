#pragma once

#include "chart/ChartFade.h"
#include "chart/GraphNodeWithPath.h"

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

    const ChartFade& getAreaFade() const noexcept       { return area; }
    const ChartFade& getOutlineFade() const noexcept    { return outline; }
    bool isEngaged() const noexcept                     { return engaged; }
    bool isNoBandHovered() const noexcept               { return noBandHovered; }

protected:
    bool noBandHovered = false, engaged = false;
    ChartFade area, outline;
};
