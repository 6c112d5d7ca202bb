#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The current state of JUCE's software renderer behind a Graphics: its transform to the
    pixels, its clip and the image it paints into. JUCE keeps them on a stack it does not
    show; this reaches it through the renderer's own protected member, without copying any
    of its internals. For layers that put their pixels on the display's grid themselves.

    Threads: whoever holds the Graphics.
*/
struct KvSoftwareRendererState  : private juce::LowLevelGraphicsSoftwareRenderer
{
    using State = juce::RenderingHelpers::SoftwareRendererSavedState;

    /** The renderer behind `g`, or nullptr when it paints through another one. */
    static juce::LowLevelGraphicsSoftwareRenderer* rendererOf (juce::Graphics& g)
    {
        return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    }

    static State& of (juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return *(renderer.*(&KvSoftwareRendererState::stack)).operator->();
    }

    /** The state's clip as pixel rectangles, or nullptr when it is empty or has soft edges
        (a clip to a path or an image).
    */
    static const juce::RectangleList<int>* rectanglesOf (const State& state)
    {
        using RectangleClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;
        const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
        return clip != nullptr ? &clip->clip : nullptr;
    }
};
