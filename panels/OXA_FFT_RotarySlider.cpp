/*
 * Arranges a knob's title, captions and value box around it and makes the scale marks of its look
 * pressable. setKnobBounds sizes the knob, resized hands the caption count to the look, and
 * findMarkAt tests points against the look's mark paths. A mark's index is used as a caption's
 * index, so both must keep the same order. setup comes before setKnobBounds, which needs the
 * captions.
 */
#include "panels/OXA_FFT_RotarySlider.h"
#include "core/constants/Fonts.h"
#include <cmath>

OXA_FFT_RotarySlider::OXA_FFT_RotarySlider()
{
    setLookAndFeel (&look);
}

OXA_FFT_RotarySlider::~OXA_FFT_RotarySlider()
{
    // The look is a member and is destroyed before the slider base, which must not keep pointing
    // to it.
    setLookAndFeel (nullptr);
}

void OXA_FFT_RotarySlider::resized()
{
    LmtFftSlider::resized();

    // One large scale mark per caption.
    getProperties().set (LmtFftSliderLAF::majorMarksProperty, captions.size());
    look.updateKnobImages (getWidth(), getHeight(), *this);
}

void OXA_FFT_RotarySlider::setKnobBounds (int x, int y, int width, int height)
{
    const int d = juce::jmin (width, height);
    setBounds (x, y, d, d);

    const auto w = (float) width, h = (float) height;
    // At a knob size of 150 the unit is 2, so the title starts 70 pixels above the knob and is 40
    // high.
    const float l = (float) d / 75.0f;
    const auto font = [] (float size) { return Fonts::latoRegular().withHeight (juce::jlimit (0.1f, 10000.0f, size)); };

    const int titleY = juce::roundToInt ((float) y - 35.0f * l), titleHeight = juce::roundToInt (20.0f * l);

    // Titles of six or more characters get 20 units more on either side.
    if (titleLabel.getText().length() < 6)
        titleLabel.setBounds (x, titleY, width, titleHeight);
    else
        titleLabel.setBounds (juce::roundToInt ((float) x - 20.0f * l), titleY, juce::roundToInt (w + 40.0f * l), titleHeight);

    titleLabel.setFont (font (17.0f * l));

    const int n = captions.size();
    const float cx = (float) x + w / 2.0f, cy = (float) y + w / 2.0f, r = w / 2.0f;
    const auto rotary = getRotaryParameters();

    for (int i = 0; i < n; ++i)
    {
        const float along = n > 1 ? (float) i / (float) (n - 1) : 0.0f;
        const float angle = rotary.startAngleRadians + along * (rotary.endAngleRadians - rotary.startAngleRadians);
        const bool end = i == 0 || i == n - 1;
        const bool nextToEnd = n >= 4 && (i == 1 || i == n - 2);
        const float f = end ? 1.3f : (nextToEnd ? 1.25f : 1.15f);
        // Angles count clockwise from the top, hence sine for x and minus cosine for y. With five
        // captions the middle one has the angle 2 pi and sits straight above the centre, at 1.15
        // times the radius.
        const juce::Point<int> centre ((int) (cx + f * r * std::sin (angle)), (int) (cy - f * r * std::cos (angle)));

        auto* caption = captions[i];
        caption->setBounds (juce::Rectangle<int> (juce::roundToInt (40.0f * l), juce::roundToInt (18.0f * l)).withCentre (centre));
        caption->setFont (font (11.0f * l));
        caption->setColour (juce::Label::textColourId, captionColour);
        // The first and last captions align their text towards the knob between them.
        caption->setJustificationType (i == 0 ? juce::Justification::centredRight
                                              : (i == n - 1 ? juce::Justification::centredLeft : juce::Justification::centred));
    }

    if (showValueLabel)
    {
        valueLabel.setFont (font (17.0f * l));
        // A quarter wider than the knob and centred on it: for a width of 75 it starts about 9
        // pixels further left.
        valueLabel.setBounds ((int) ((float) x - (1.25f * w - w) / 2.0f), (int) ((float) y + h), (int) (1.25f * w), juce::roundToInt (24.0f * l));
    }
}

void OXA_FFT_RotarySlider::mouseMove (const juce::MouseEvent& e)
{
    LmtFftSlider::mouseMove (e);
    markUnderPointer = findMarkAt (e.position);
}

int OXA_FFT_RotarySlider::findMarkAt (juce::Point<float> position) const
{
    const auto& marks = look.getLargeDotPaths();

    for (int i = 0; i < marks.size(); ++i)
        if (marks.getReference (i).contains (position))
            return i;

    return -1;
}
