#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    Sparks that fly off emitter points: one particle per emitter index, respawned at its
    emitter whenever its life runs out, with a random life, speed and size, and a colour
    derived from the caller's colour for that emitter (when one is given per emitter) or
    a random warm colour. The caller writes the emitter points (its own coordinates) and
    the count before each update.

    Thread: message thread. Paints only; takes no mouse clicks.
*/
class KvSparkleParticles  : public juce::Component
{
public:
    static constexpr int maxEmitters = 64;

    struct Particle
    {
        juce::Point<float> position, velocity;
        float life = 0.0f, maxLife = 1.0f, size = 2.0f;
        juce::Colour colour;
    };

    KvSparkleParticles();

    std::array<juce::Point<float>, maxEmitters> emitters;

    void setEmitterCount (int count) noexcept   { emitterCount = juce::jlimit (0, maxEmitters, count); }
    int getEmitterCount() const noexcept        { return emitterCount; }

    /** Advances every particle by half the seconds since the previous call. */
    void update (const juce::Array<juce::uint32>& colours);

    /** Advances every particle by the given seconds (update's step). */
    void advance (float seconds, const juce::Array<juce::uint32>& colours);

    const Particle& getParticle (int index) const noexcept     { return particles[(size_t) index]; }
    int getNumLiveParticles() const noexcept;
    void setRandomSeed (juce::int64 seed) noexcept  { random.setSeed (seed); }

    void paint (juce::Graphics&) override;

private:
    void respawn (Particle&, int index, const juce::Array<juce::uint32>& colours);

    std::array<Particle, maxEmitters> particles;
    int emitterCount = 0;
    double lastUpdateMs = 0.0;
    juce::Random random;
};
