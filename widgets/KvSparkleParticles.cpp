/*
 * Moves a fixed pool of particles in straight lines, each tied by its index to one emitter point,
 * and paints the live ones as fading dots. update measures the time and passes half of it to
 * advance, which respawns expired particles below the emitter count.
 */
#include "widgets/KvSparkleParticles.h"

KvSparkleParticles::KvSparkleParticles()
{
    setInterceptsMouseClicks (false, false);
}

void KvSparkleParticles::update (const juce::Array<juce::uint32>& colours)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = lastUpdateMs > 0.0 ? (now - lastUpdateMs) * 0.001 : 0.0;
    lastUpdateMs = now;
    advance ((float) (seconds * 0.5), colours);
}

void KvSparkleParticles::advance (float seconds, const juce::Array<juce::uint32>& colours)
{
    for (int i = 0; i < maxEmitters; ++i)
    {
        auto& p = particles[(size_t) i];
        p.life -= seconds;
        p.position += p.velocity * seconds;

        if (p.life <= 0.0f)
        {
            p.life = 0.0f;

            // Particles start with life 0, so the first advance, even by 0 seconds, spawns one at
            // each emitter. Those above the count live out their time and are not renewed.
            if (i < emitterCount)
                respawn (p, i, colours);
        }
    }
}

void KvSparkleParticles::respawn (Particle& p, int index, const juce::Array<juce::uint32>& colours)
{
    p.position = emitters[(size_t) index];
    p.maxLife = p.life = 0.25f + 0.75f * random.nextFloat();

    const auto angle = juce::MathConstants<float>::twoPi * random.nextFloat();
    const auto speed = 20.0f + 60.0f * random.nextFloat();
    // y grows downwards, so the -20 adds an upward drift.
    p.velocity = { speed * std::cos (angle), speed * std::sin (angle) - 20.0f };
    p.size = 1.5f + 2.5f * random.nextFloat();

    if (colours.size() == emitterCount)
        p.colour = juce::Colour (colours[index]).brighter (0.3f * random.nextFloat()).withAlpha (1.0f);
    else
        p.colour = juce::Colour::fromHSV (0.02f + 0.12f * random.nextFloat(), 0.75f + 0.25f * random.nextFloat(), 1.0f, 1.0f);
}

int KvSparkleParticles::getNumLiveParticles() const noexcept
{
    int n = 0;
    for (const auto& p : particles)
        n += p.life > 0.0f ? 1 : 0;
    return n;
}

void KvSparkleParticles::paint (juce::Graphics& g)
{
    for (const auto& p : particles)
    {
        if (p.life <= 0.0f)
            continue;

        // Full alpha at spawn, none at the end: 0.2 s left of 0.8 s gives a quarter.
        g.setColour (p.colour.withMultipliedAlpha (p.life / p.maxLife));
        g.fillEllipse (juce::Rectangle<float> (p.size, p.size).withCentre (p.position));
    }
}
