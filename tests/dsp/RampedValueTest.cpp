/*
 * Checks how a ramped value travels from its current level to a target, both geometrically and
 * linearly. Most tests call reset with a sample rate and a ramp time, set a target, then step with
 * next or fill a whole block. The arrival sample is compared exactly, while samples on the way get
 * a tolerance because rounding may build up before the target.
 */
#include "dsp/audition/RampedValue.h"
#include <gtest/gtest.h>
#include <cmath>

TEST (RampedValue, AGeometricRampLandsExactlyOnItsTargetAfterItsLength)
{
    RampedValue gain (RampedValue::Kind::multiplicative);
    gain.reset (48000.0, 512, 0.1);
    gain.setCurrentAndTarget (1.0);
    gain.setTarget (1.0e-4);

    ASSERT_EQ (gain.getStepsToTarget(), 4800);

    double value = 1.0;
    for (int k = 0; k < 4800; ++k)
    {
        EXPECT_TRUE (gain.isRamping()) << k;
        value = gain.next();
    }

    // Exact equality needs the last step to assign the target, since 4800 rounded multiplications
    // would tend to miss 1.0e-4 slightly.
    EXPECT_EQ (value, 1.0e-4);
    EXPECT_FALSE (gain.isRamping());
    EXPECT_EQ (gain.next(), 1.0e-4);
}

TEST (RampedValue, FillBufferEndsOnTheTargetAndHoldsIt)
{
    RampedValue gain (RampedValue::Kind::multiplicative);
    gain.reset (1000.0, 256, 0.1);      // 100 samples
    gain.setCurrentAndTarget (1.0);
    gain.setTarget (1.0e-4);
    gain.fillBuffer (256);

    const auto* ramp = gain.getRampBuffer();
    EXPECT_EQ (ramp[99], 1.0e-4f);
    EXPECT_GT (ramp[98], 1.0e-4f);
    // Index 0 is already one step in: the ratio is (1.0e-4)^(1/100), about 0.912, and index 99
    // holds the hundredth step.
    EXPECT_NEAR (ramp[0], std::pow (1.0e-4, 0.01), 1.0e-7);

    for (int k = 100; k < 256; ++k)
        ASSERT_EQ (ramp[k], 1.0e-4f) << k;
}

TEST (RampedValue, GeometricRampsAvoidZero)
{
    RampedValue weight (RampedValue::Kind::multiplicative, 1.0);
    weight.setTarget (0.0);
    for (int k = 0; k < 100; ++k)       // 100 samples before any reset
        weight.next();

    // Multiplying can't carry a ramp to 0, so a target of 0 ends at the 1.0e-6 floor.
    EXPECT_EQ (weight.getCurrent(), 1.0e-6);

    weight.setCurrentAndTarget (5.0e-7);
    weight.setTarget (0.0);             // already within 1e-6 of 0: set exactly, no ramp
    EXPECT_EQ (weight.getCurrent(), 0.0);
    EXPECT_FALSE (weight.isRamping());

    weight.setTarget (1.0);             // from 0 the ramp starts at 1e-6
    EXPECT_TRUE (weight.isRamping());
    EXPECT_NEAR (weight.next(), 1.0e-6 * std::pow (1.0e6, 0.01), 1.0e-12);
}

TEST (RampedValue, LinearRampsMoveInEqualStepsOrJumpWhenImmediate)
{
    RampedValue weight (RampedValue::Kind::linear, 0.0);
    weight.reset (44100.0, 512, 0.1);
    weight.setTarget (1.0);

    ASSERT_EQ (weight.getStepsToTarget(), 4410);

    // Stops one step short so that the final step can be compared exactly.
    for (int k = 0; k < 4409; ++k)
        ASSERT_NEAR (weight.next(), (k + 1) / 4410.0, 1.0e-9) << k;

    EXPECT_EQ (weight.next(), 1.0);
    EXPECT_FALSE (weight.isRamping());

    weight.setTarget (0.0, true);
    EXPECT_EQ (weight.getCurrent(), 0.0);
    EXPECT_FALSE (weight.isRamping());
}
