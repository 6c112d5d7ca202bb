#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The knob look of the analyser settings window's rotary sliders: a brushed-metal body
    with a bevel, a pointer, a dotted scale and a shadow, rendered once per size into
    cached layers and composited on every paint. One look belongs to one slider; the
    slider calls `updateKnobImages` when its size changes.

    The number of large scale dots is the slider's property `majorMarksProperty` (an int;
    none when absent).

    Threads: message thread.
*/
class LmtFftSliderLAF  : public juce::LookAndFeel_V4
{
public:
    /** Knob measures for a size: d the square side, u = d / 75 the unit. */
    struct Geometry
    {
        static Geometry forSize (int width, int height) noexcept;

        /** Centre distance of the scale dots. */
        float dotDistance() const noexcept  { return 6.0f * u + innerHalf; }

        float u = 0.0f;
        int d = 0;
        float radius = 0.0f;
        int ring = 1;
        int inner = 0;
        float innerHalf = 0.0f;
        int bevel = 1;
    };

    LmtFftSliderLAF() = default;

    void updateKnobImages (int width, int height, juce::Slider& slider);

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    const Geometry& getGeometry() const noexcept                    { return geometry; }
    const juce::Array<juce::Path>& getLargeDotPaths() const noexcept { return largeDots; }
    const juce::Image& getScaleImage() const noexcept               { return scale; }

    static const juce::Identifier majorMarksProperty;

    static constexpr juce::uint32 scaleColour = 0xffb3b6bd;

private:
    void renderHighlight();
    void renderBody();
    void renderScale (juce::Slider&);
    void renderShadow();

    Geometry geometry;
    juce::Image scale, shadow, highlight, body;
    juce::Path pointer;
    juce::Array<juce::Path> largeDots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LmtFftSliderLAF)
};
