#pragma once

#include "dsp/response/BandCoefficients.h"
#include "dsp/response/ResponseGrid.h"

/*
    Magnitudes of the analogue band prototypes, each multiplied into every point of a
    grid. All single precision; each point costs a handful of operations and one square
    root. The intermediate terms are divided down before they are squared, so that no
    square exceeds the float range anywhere up to several hundred kHz.
*/

void applyHighPassMagnitude (ResponseGrid& grid, const PassCoefficients& c) noexcept;
void applyLowPassMagnitude (ResponseGrid& grid, const PassCoefficients& c) noexcept;
void applyPeakingMagnitude (ResponseGrid& grid, const PeakingCoefficients& c) noexcept;
void applyLowShelfMagnitude (ResponseGrid& grid, const LowShelfCoefficients& c) noexcept;
void applyHighShelfMagnitude (ResponseGrid& grid, const HighShelfCoefficients& c) noexcept;

/** Fill a record as the band models' setters do, with the q given (the shelf makers do
    not force the models' 0.707).
*/
void setPeakingPrototype (PeakingCoefficients& c, float frequencyHz, float gainDb, float q) noexcept;
void setLowShelfPrototype (LowShelfCoefficients& c, float frequencyHz, float gainDb, float q) noexcept;
void setHighShelfPrototype (HighShelfCoefficients& c, float frequencyHz, float gainDb, float q) noexcept;

/** The denominator of a two-pole RC section from its parts:
    a0 = 1 / (R1 R2 C1 C2), a1 = 1 / (R1 C1) + 1 / (R2 C1).
*/
PassCoefficients makePassCoefficients (float r1, float r2, float c1, float c2) noexcept;
