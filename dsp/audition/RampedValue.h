#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A value that moves to a target over a fixed number of samples: geometrically for
    gains, corners and stage weights (a ramp towards 0 ends at 1e-6), or in equal steps
    for the cross-fade weights of the mid/side matrix.

    Threads: belongs to the audio thread (and to prepare, which never runs alongside it);
    a retarget from another thread must be handed over by its owner.
*/
class RampedValue
{
public:
    enum class Kind
    {
        multiplicative,
        linear
    };

    explicit RampedValue (Kind kind, double initialValue = 1.0) noexcept;

    /** Starts a ramp towards x, or jumps there when immediate (or already within 1e-6). */
    void setTarget (double x, bool immediate = false) noexcept;

    /** Puts the value at x with no ramp running. */
    void setCurrentAndTarget (double x) noexcept;

    /** Advances one sample and returns the new value. */
    double next() noexcept;

    /** Writes the next numSamples values into the ramp buffer (at most its size). */
    void fillBuffer (int numSamples) noexcept;

    /** Sizes the ramp buffer, sets the ramp length to the given time and stops any ramp. */
    void reset (double sampleRate, int blockSize, double seconds);

    double getCurrent() const noexcept          { return current; }
    double getTarget() const noexcept           { return target; }
    bool isRamping() const noexcept             { return countdown > 0; }
    int getStepsToTarget() const noexcept       { return stepsToTarget; }
    const float* getRampBuffer() const noexcept { return rampBuffer.getReadPointer (0); }

    static constexpr double smallestMultiplicativeValue = 1.0e-6;

private:
    double advance (double value) const noexcept;

    juce::AudioBuffer<float> rampBuffer { 1, 0 };
    Kind kind;
    int stepsToTarget = 100;
    int countdown = 0;
    double current;
    double target;
    double step = 0.0;
};
