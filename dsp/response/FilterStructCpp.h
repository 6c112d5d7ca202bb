#pragma once

#include "dsp/response/ResponseGrid.h"

/**
    The analogue model of one filter section of the unit: a plain value with no audio
    state, whose magnitude can be multiplied into a response grid.

    Thread: a model belongs to one owner and is used on that owner's thread only.
*/
class FilterStructCpp
{
public:
    virtual ~FilterStructCpp() = default;

    /** Multiplies this section's magnitude into every point of the grid. */
    virtual void applyToResponse (ResponseGrid& grid) const = 0;
};
