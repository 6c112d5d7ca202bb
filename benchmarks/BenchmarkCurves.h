#pragma once

#include "core/KvParamsManager.h"
#include "core/ParameterTables.h"

namespace lmt::bench
{
    /** A shaped curve for the editor benchmarks: every band kind in, the passive section
        among them. */
    inline void shapeTheCurve (KvParamsManager& params)
    {
        for (auto [index, value] : { std::pair { HPF_L_BYPASS, 0.0f }, { HPF_L_FREQUENCY, 40.0f }, { EQ2_L_BYPASS, 0.0f },
                                     { EQ2_L_GAIN, 5.0f }, { EQ3_L_BYPASS, 0.0f }, { EQ3_L_GAIN, -4.0f },
                                     { PUL_L_BYPASS, 0.0f }, { PUL_L_LO_BOOST, 4.0f }, { PUL_L_HI_BOOST, 3.0f } })
            params.setAutomatableParam (nullptr, index, value);
    }
}
