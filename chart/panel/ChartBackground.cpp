/*
 * Draws the chart's grid as one path, which resized builds from line segments and text outlines
 * and paint fills with a colour. Frequencies map to x through their base-10 logarithm, from 6 Hz
 * at left to 50 kHz at right. makeLabels supplies the label texts and boxes to the path, getLabels
 * and getFrequencyLabelSpans alike, so the three agree.
 */
#include "chart/panel/ChartBackground.h"

#include "core/constants/Fonts.h"
#include "widgets/LmtLafHelpers.h"

#include <cmath>

namespace
{
    constexpr float lowHz = 6.0f, highHz = 50000.0f;
    // Six rows of 63.125 fill the 378.75 between top and bottom, so five inner lines divide them.
    constexpr float rowPitch = 63.125f;

    // Each label: its text and the box it is fitted into.
    struct Label
    {
        juce::String text;
        juce::Rectangle<float> box;
        juce::Justification justification;
    };

    juce::Font labelFont()
    {
        return Fonts::latoRegular().withHeight (13.75f);
    }

    // Decades per unit across the chart.
    float decadesPerUnit() noexcept
    {
        return (std::log10 (highHz) - std::log10 (lowHz)) / (ChartBackground::right - ChartBackground::left);
    }

    float lineThickness (int n) noexcept
    {
        // Grows with n: about 0.13 for 1, the second line of a decade, and 0.39 for 9, which
        // stands for its first.
        return (0.03f * std::pow (10.0f, 0.1f * (float) n) + 0.07f) * 1.25f;
    }

    std::vector<Label> makeLabels (int scale)
    {
        std::vector<Label> labels;
        const auto rightAndCentred = juce::Justification::centredRight;

        labels.push_back ({ juce::String (scale == 1 ? 6 : 15), { 0.0f, 2.5f, 38.75f, 25.0f }, rightAndCentred });

        for (int i = 1; i <= 5; ++i)
        {
            const auto y = ChartBackground::top + rowPitch * (float) i;
            // Both scales reach 0 on the third line: 6 - 2 * 3 and 15 - 5 * 3.
            labels.push_back ({ juce::String (scale == 1 ? 6 - 2 * i : 15 - 5 * i), { 0.0f, y - 12.5f, 38.75f, 25.0f }, rightAndCentred });
        }

        const auto e = decadesPerUnit();

        // g climbs in steps of h, which grows tenfold at each new decade: 10, 20 ... 90, 100, 200.
        // i counts the steps within the decade, so 0, 1 and 4 pick 1, 2 and 5 times its start. The
        // last label is 20k, as 50000 fails the loop's test.
        for (int g = 10, h = 10, i = 0; g < (int) highHz; )
        {
            if (i == 0 || i == 1 || i == 4)
            {
                const auto m = (std::log10 ((float) g) - std::log10 (lowHz)) / e;
                const auto text = g < 1000 ? juce::String (g) : juce::String (g / 1000) + "k";
                labels.push_back ({ text, { m + ChartBackground::left - 25.0f, ChartBackground::bottom, 50.0f, 25.0f },
                                    juce::Justification::centredTop });
            }

            g += h;
            ++i;

            if (g == 10 * h)
            {
                h *= 10;
                i = 0;
            }
        }

        return labels;
    }
}

ChartBackground::ChartBackground()
{
    setInterceptsMouseClicks (false, false);
}

void ChartBackground::setScale (int newScale)
{
    scale = newScale;

    // An unsized background is left alone; its first layout builds the grid with the stored scale.
    if (! getLocalBounds().isEmpty())
        resized();
}

std::vector<juce::Range<float>> ChartBackground::getFrequencyLabelSpans()
{
    std::vector<juce::Range<float>> spans;
    const auto font = labelFont();

    // The dB labels are skipped below, so either scale gives the same spans.
    for (auto& label : makeLabels (0))
    {
        if (label.justification != juce::Justification::centredTop)
            continue;

        const auto width = font.getStringWidthFloat (label.text);
        spans.push_back (juce::Range<float>::withStartAndLength (label.box.getCentreX() - 0.5f * width, width));
    }

    return spans;
}

juce::StringArray ChartBackground::getLabels() const
{
    juce::StringArray texts;

    for (auto& label : makeLabels (scale))
        texts.add (label.text);

    return texts;
}

void ChartBackground::resized()
{
    // setScale also calls this without a change of size, so the old lines must go first.
    gridPath.clear();

    for (int i = 1; i <= 5; ++i)
    {
        const auto y = top + rowPitch * (float) i;
        gridPath.addLineSegment ({ left, y, right, y }, 0.25f);
    }

    const auto e = decadesPerUnit();
    const auto x10 = std::trunc ((1.0f - std::log10 (lowHz)) / e) + left;
    gridPath.addLineSegment ({ x10, top, x10, bottom }, (0.03f * std::pow (10.0f, 0.08f) + 0.07f) * 1.25f);

    for (int g = 10, h = 10, i = 0; g < (int) highHz; )
    {
        if (g > 10)
        {
            // Truncating before left is added puts each line a whole number of units from left:
            // 100 Hz falls at 323.3, so its line is drawn at 365.5.
            const auto x = std::trunc ((std::log10 ((float) g) - std::log10 (lowHz)) / e) + left;
            gridPath.addLineSegment ({ x, top, x, bottom }, lineThickness (i == 0 ? 9 : i));
        }

        g += h;
        ++i;

        if (g == 10 * h)
        {
            h *= 10;
            i = 0;
        }
    }

    // Every label as glyph outlines in the same path: the grid is one fill.
    const auto font = labelFont();

    for (auto& label : makeLabels (scale))
        addFittedTextToPath (gridPath, font, label.text, label.box.getX(), label.box.getY(), label.box.getWidth(),
                             label.box.getHeight(), label.justification);

    repaint();
}

void ChartBackground::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffa0a0a0));
    g.fillPath (gridPath);
}
