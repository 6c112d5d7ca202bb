/*
 * Draws the knob's three pictures in code and paints the one that matches the button's state. A
 * layout asks the image cache for them and renders the whole set again if one is absent or has
 * another height. The lit pictures start as copies of the off picture, so the knob around the cap
 * stays the same in each. Painting only scales a finished picture by half.
 */
#include "panels/HeaderPowerButton.h"
#include "widgets/LmtLafHelpers.h"
#include <atomic>

namespace
{
    std::atomic<int> renders { 0 };

    // Rounds to an even number, moving an odd result up or down as asked: 71 becomes 72 with raise
    // and 70 without.
    int roundedEven (float v, bool raise)
    {
        int n = juce::roundToInt (v);
        if (n % 2 != 0)
            n += raise ? 1 : -1;
        return n;
    }

    // A diameter lowered by one when its difference to the enclosing one is odd, so both
    // stay centred on the same pixel grid.
    int nestedDiameter (float v, int outer)
    {
        // For 47.3 inside 58 the rounded 47 leaves 11, an odd difference, so it becomes 46 with 6
        // on either side.
        int n = juce::roundToInt (v);
        if ((outer - n) % 2 != 0)
            --n;
        return n;
    }

    juce::ColourGradient conic (juce::uint32 start, juce::uint32 end, std::initializer_list<std::pair<double, juce::uint32>> stops)
    {
        // Long enough for a lookup table of full resolution.
        juce::ColourGradient gradient (juce::Colour (start), 0.0f, 0.0f, juce::Colour (end), 1024.0f, 0.0f, false);

        for (auto& s : stops)
            gradient.addColour (s.first, juce::Colour (s.second));

        return gradient;
    }

    // One coordinate serves for both x and y, since the cap sits centred in a square picture.
    void fillCap (juce::Graphics& g, float x, float diameter, juce::uint32 top, juce::uint32 bottom)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (top), 0.0f, x, juce::Colour (bottom), 0.0f, x + diameter, false));
        g.fillEllipse (x, x, diameter, diameter);
    }
}

int HeaderPowerButton::getNumRenders() noexcept
{
    return renders.load();
}

std::array<juce::Image, 3> HeaderPowerButton::renderImages (int size)
{
    ++renders;

    const float S = (float) size;
    // For a size of 78 this gives D = 70 and E = 72, then the diameters 68, 56, 46 and 22 from the
    // outside in, with innerOrigin 16 and capOrigin 28.
    const int D = roundedEven (S * 35.0f / 39.0f, false);
    const float d = (float) D;
    const int E = roundedEven (d + d / 70.0f, true);
    const float m = S / 2.0f;
    const int d1 = juce::roundToInt (d * 34.0f / 35.0f);
    const int d2 = nestedDiameter (d * 0.8f, d1);
    const int d3 = nestedDiameter (d * 23.0f / 35.0f, d2);
    const int d4 = nestedDiameter (d * 11.0f / 35.0f, d3);
    const float innerOrigin = (S - (float) d3) / 2.0f;
    const float capOrigin = (S - (float) d4) / 2.0f;

    juce::Image off (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (off);

        const juce::Point<float> shadowCentre (m + d / 70.0f, m + 3.0f * d / 70.0f);
        // At size 78 the shadow is centred on (40, 42) with radius 36: solid black for 70 percent
        // of that, then fading out exactly at the picture's lower edge.
        juce::ColourGradient shadow (juce::Colour (0xff000000), shadowCentre,
                                     juce::Colours::transparentBlack, shadowCentre.translated ((float) E / 2.0f, 0.0f), true);
        shadow.addColour (0.7, juce::Colour (0xff000000));
        g.setGradientFill (shadow);
        g.fillEllipse (juce::Rectangle<float> ((float) E, (float) E).withCentre (shadowCentre));

        // The three discs are painted from the largest to the smallest, each leaving a ring of the
        // one before visible.
        LmtLafHelpers::createConicGradientImage (g, conic (0xff6e6464, 0xff6e6464, { { 0.18, 0xffd8d2cd }, { 0.32, 0xffd7cecc }, { 0.5, 0xff64645f },
                                                                                     { 0.68, 0xff8f8c87 }, { 0.82, 0xff928b85 } }),
                                                 (float) d1, S, 0, 0, 0.0f);
        LmtLafHelpers::createConicGradientImage (g, conic (0xff6e6464, 0xff6e6464, { { 0.13, 0xffbbb4b0 }, { 0.37, 0xffb4b4b4 }, { 0.5, 0xff6a6464 },
                                                                                     { 0.63, 0xffbbb4b0 }, { 0.87, 0xffb4b4b4 } }),
                                                 (float) d2, S, 0, 0, 0.0f);
        LmtLafHelpers::createConicGradientImage (g, conic (0xff6d6364, 0xff6e6464, { { 0.15, 0xffbab4b0 }, { 0.35, 0xffb4b4b4 }, { 0.5, 0xff696364 },
                                                                                     { 0.65, 0xffbbb4af }, { 0.85, 0xffb3b4b4 } }),
                                                 (float) d3, S, 0, 0, 0.0f);

        // When size and d3 differ in parity, innerOrigin ends in .5; rounding puts the thin ring
        // on a whole pixel.
        const float ringOrigin = (float) juce::roundToInt (innerOrigin);
        const float ringDiameter = (float) d3 + S * 0.1f / 78.0f;
        g.setColour (juce::Colour (0xff161616).withAlpha (0.75f));
        g.drawEllipse (ringOrigin, ringOrigin, ringDiameter, ringDiameter, d / 140.0f);

        fillCap (g, capOrigin, (float) d4, 0xff3c3c3c, 0xff2d2d2d);
        g.setColour (juce::Colour (0xff505050).withAlpha (0.6f));
        g.drawEllipse (capOrigin, capOrigin, (float) d4, (float) d4, d / 350.0f);
    }

    const auto lit = [&] (float shadeOpacity)
    {
        // A deep copy: drawing into a plain juce::Image copy would change the off picture too, as
        // both would share their pixels.
        auto image = off.createCopy();
        juce::Graphics g (image);

        // The red cap is slightly smaller than the grey one, so a trace of the grey rim remains
        // around it.
        const float inset = d / 280.0f;
        fillCap (g, capOrigin + inset, (float) d4 - 2.0f * inset, 0xfffc463c, 0xfffc1e20);

        // The lower rim of the inner ring darkens as the knob is pressed in.
        const juce::Point<float> centre (m, m + 3.0f * d / 70.0f);
        // At size 78 the shade is clear within 17.5 of (39, 42), which spares the cap. The inner
        // disc's top edge lies 26 away and its bottom edge 20, so the top gets more of it.
        juce::ColourGradient shade (juce::Colours::transparentBlack, centre, juce::Colour (0xff000000), centre.translated (d / 2.0f, 0.0f), true);
        shade.addColour (0.5, juce::Colours::transparentBlack);
        g.setGradientFill (shade);
        // Must follow setGradientFill, which would replace a fill whose opacity was set earlier.
        g.setOpacity (shadeOpacity);
        g.fillEllipse (innerOrigin, innerOrigin, (float) d3, (float) d3);
        return image;
    };

    // The order off, on, down matches the cache codes and the indices used in resized.
    return { off, lit (0.75f), lit (1.0f) };
}

HeaderPowerButton::HeaderPowerButton()
    : Kv_ComponentWithHint<juce::Button> ("button")
{
    setClickingTogglesState (true);
}

std::array<juce::Image, 3> HeaderPowerButton::cachedImages (int height, const std::array<juce::int64, 3>& codes)
{
    std::array<juce::Image, 3> images;

    for (size_t i = 0; i < images.size(); ++i)
        images[i] = juce::ImageCache::getFromHashCode (codes[i]);

    // Pictures of another size (rendered for another scale) are rendered again.
    const auto fits = [height] (const juce::Image& image) { return image.isValid() && image.getHeight() == 2 * height; };

    // The cache may have dropped any of the three, so each is checked; one misfit renders the full
    // set, for example 78 pixels high for a button of 39.
    if (fits (images[0]) && fits (images[1]) && fits (images[2]))
        return images;

    images = renderImages (2 * height);

    for (size_t i = 0; i < images.size(); ++i)
        juce::ImageCache::addImageToCache (images[i], codes[i]);

    return images;
}

void HeaderPowerButton::resized()
{
    // Without a height there is nothing to render; earlier pictures, if any, are kept.
    if (getHeight() < 1)
        return;

    const auto images = cachedImages (getHeight(), { offImageCode, onImageCode, downImageCode });
    offImage = images[0];
    onImage = images[1];
    downImage = images[2];
}

void HeaderPowerButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // A press shows the down picture whatever the toggle state, so a disengaged switch lights up
    // while held.
    const auto& image = down ? downImage : (getToggleState() ? onImage : offImage);

    if (! image.isValid() || g.getClipBounds().isEmpty())
        return;

    g.drawImageTransformed (image, imageTransform);
}
