/*
 * Converts between pixels and the ruler's logarithmic frequency and linear level scales, and turns
 * labels and a cursor readout into paths. The setters store geometry, ranges and fonts and raise
 * dirty flags; the paint methods rebuild a path only when its flag is up, then fill it. Labels and
 * grid lines take their positions from the same sequences, so they line up. Set the area before
 * the fonts, because the font setters work the current height into their label boxes.
 */
#include "dsp/analyser/KvFftRuller.h"

#include "dsp/analyser/AtomicFlag.h"
#include "widgets/KvDropShadow.h"
#include "widgets/LmtLafHelpers.h"

#include <cmath>
#include <cstdio>

namespace
{
    // Which positions of a decade's sequence get a label: its 1, 2 and 5.
    constexpr bool labelledPosition[9] = { true, true, false, false, true, false, false, false, false };

    void addText (juce::Path& path, const juce::Font& font, const juce::String& text,
                  juce::Rectangle<float> box, juce::Justification justification)
    {
        addFittedTextToPath (path, font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                             justification, 0.0f, false);
    }
}

KvFftRuller::KvFftRuller() = default;

//==============================================================================
// The frequency sequence shared by the grid and the labels: every whole multiple 2..9
// of minHz, then 10, 20 .. 90 times it, and so on while below maxHz.

template <typename Visitor>
void KvFftRuller::forEachFrequency (Visitor&& visit) const
{
    // Written as negated comparisons so that NaN limits also end here. The sequence needs a
    // positive start, as its step is minHz itself.
    if (! (minHz > 0.0f) || ! (maxHz > minHz))
        return;

    // With 20 to 20000 Hz this visits 40, 60 and so on to 180 in steps of 20, then 200, 400, 600
    // in steps of 200. Neither minHz nor maxHz itself is visited.
    auto f = 2.0f * minHz;
    auto step = minHz;
    auto position = 1;

    while (f < maxHz)
    {
        visit (f, position);
        f += step;

        // After the ninth multiple f has already moved on to ten times the step, so it becomes the
        // next step and takes position 0.
        if (position + 1 == 9)
        {
            step = f;
            position = 0;
        }
        else
        {
            ++position;
        }
    }
}

std::vector<float> KvFftRuller::getGridFrequencies() const
{
    std::vector<float> frequencies;
    forEachFrequency ([&] (float f, int) { frequencies.push_back (f); });
    return frequencies;
}

// For 20 to 20000 Hz this gives 40, 100, 200, 400, 1000, 2000, 4000 and 10000.
std::vector<float> KvFftRuller::getLabelledFrequencies() const
{
    std::vector<float> frequencies;
    forEachFrequency ([&] (float f, int position) { if (labelledPosition[position]) frequencies.push_back (f); });
    return frequencies;
}

// A range of 30 dB gets steps of 5, 90 dB gets 10 and 120 dB gets 20. The step is positive for any
// range, which the loop in getLevelLabelValues needs to end.
float KvFftRuller::getLevelStep() const noexcept
{
    const auto range = maxDb - minDb;

    if (range < 40.0f)
        return 5.0f;

    return std::abs (range) < 100.0f ? 10.0f : 20.0f;
}

std::vector<float> KvFftRuller::getLevelLabelValues() const
{
    std::vector<float> values;
    const auto step = getLevelStep();

    // Both ends are left out: -90 to 0 dB gives -10 down to -80. buildAxisLabels adds the top
    // value itself.
    for (auto v = maxDb - step; v > minDb; v -= step)
        values.push_back (v);

    return values;
}

//==============================================================================
float KvFftRuller::frequencyAtX (float x) const noexcept
{
    // Equal distances are equal ratios: 20 to 20000 Hz over 900 pixels is 300 pixels per decade,
    // so x = 300 gives 200 Hz. Needs a width other than zero and a positive minHz.
    return minHz * std::pow (10.0f, std::log10 (maxHz / minHz) / width * x);
}

float KvFftRuller::dbAtY (float y) const noexcept
{
    // The top edge is maxDb and the bottom edge minDb. With -90 to 0 dB over 300 pixels, y = 100
    // gives -30.
    return (maxDb - minDb) * (y - height) / (0.0f - height) + minDb;
}

float KvFftRuller::yForLevel (float db) const noexcept
{
    // Inverse of dbAtY, so -30 dB in that example returns to y = 100. The two limits must differ.
    return height - (db - minDb) * height / (maxDb - minDb);
}

float KvFftRuller::xForFrequency (float hz) const noexcept
{
    // Inverse of frequencyAtX: 200 Hz in the example there lands on x = 300.
    return std::log10 (hz / minHz) / (std::log10 (maxHz / minHz) / width);
}

//==============================================================================
// Texts

juce::String KvFftRuller::formatNoDecimals (float value)
{
    // The general format with six significant digits (3.0000002 prints as 3); a negative
    // zero prints as 0.
    char text[32];
    // Adding positive zero is what turns a negative zero into a plain one.
    std::snprintf (text, sizeof (text), "%g", (double) (value + 0.0f));
    return text;
}

juce::String KvFftRuller::formatAxisFrequency (float hz)
{
    if (hz < 1000.0f)
        return formatNoDecimals (hz);

    // Rounding first lets a value such as 1999.9999, left by repeated addition, count as whole
    // thousands: it prints as 2k, and 1500 as 1.5k.
    const auto whole = juce::roundToInt (hz);
    return whole % 1000 == 0 ? formatNoDecimals (hz * 0.001f) + "k"
                             : juce::String (hz * 0.001f, 1) + "k";
}

juce::String KvFftRuller::formatCursorLevel (float db)
{
    // Dropping the decimal from 100 up keeps the text short enough for its box: -42.37 prints as
    // -42.4 and -120.4 as -120.
    return std::abs (db) < 100.0f ? juce::String (db, 1) : juce::String (juce::roundToInt (db));
}

juce::String KvFftRuller::formatCursorFrequency (float hz)
{
    // The limits are tested in rising order, and precision falls as values grow: 56.78 gives 56.8,
    // 440.4 gives 440, 1234 gives 1.23k and 12345 gives 12.3k.
    if (std::abs (hz) < 100.0f)     return juce::String (hz, 1);
    if (hz < 1000.0f)               return juce::String (juce::roundToInt (hz));
    if (hz < 10000.0f)              return juce::String (hz / 1000.0f, 2) + "k";

    return juce::String (hz / 1000.0f, 1) + "k";
}

//==============================================================================
// Setters

void KvFftRuller::setArea (const int&, const int&, const int& newWidth, const int& newHeight)
{
    // The position arguments are ignored, since all coordinates here are relative to the ruler's
    // own corner.
    width = (float) newWidth;
    height = (float) newHeight;
    labelsDirty.store (true);
    gridDirty.store (true);
    cursorDirty = true;
}

void KvFftRuller::setDbRange (const float& newMinDb, const float& newMaxDb)
{
    minDb = newMinDb;
    maxDb = newMaxDb;
    labelsDirty.store (true);
    gridDirty.store (true);
}

void KvFftRuller::setFrequencyRange (const float& newMinHz, const float& newMaxHz)
{
    minHz = newMinHz;
    maxHz = newMaxHz;
    labelsDirty.store (true);
    gridDirty.store (true);
}

void KvFftRuller::setGridLineThickness (float thickness)
{
    gridLineThickness = thickness;
    gridDirty.store (true);
}

void KvFftRuller::setAxisFont (const juce::Font& font)
{
    axisFont = font;
    const auto h = font.getHeight();
    // The y offset is minus half the box height, so adding a line's y centres the box on that
    // line.
    levelLabelBox = { -0.4f * h, -0.6f * h, 2.5f * h, 1.2f * h };
    // This y is absolute, unlike the offset above: with a height of 300 and a 10 pixel font the
    // box spans 284 to 300, resting on the bottom edge.
    frequencyLabelBox = { -1.25f * h, height - 1.6f * h, 2.75f * h, 1.6f * h };
    labelsDirty.store (true);
    gridDirty.store (true);
}

void KvFftRuller::setLabelFont (const juce::Font& font, juce::uint32 shadowColour)
{
    labelFont = font;
    const auto h = font.getHeight();
    levelBox = { 0.0f, -0.6f * h, 2.5f * h, 1.2f * h };
    frequencyBox = { -1.25f * h, height - 1.6f * h, 2.5f * h, 1.6f * h };

    // Rendered here rather than while painting, since the images depend only on the font height
    // and the shadow colour, not on the cursor.
    frequencyBoxImage = renderBoxImage (frequencyBox.getWidth(), frequencyBox.getHeight(), juce::Colour (shadowColour));
    levelBoxImage = renderBoxImage (levelBox.getWidth(), levelBox.getHeight(), juce::Colour (shadowColour));
    cursorDirty = true;
}

void KvFftRuller::setCursorPosition (float x, float y)
{
    cursorX = x;
    cursorY = y;
    cursorDirty = true;
}

void KvFftRuller::setLevelBoxOrigin (float x, float y)
{
    // An offset added to the cursor's y, not a final position; see getPlacedLevelBox.
    levelBoxOrigin = { x, y };
    cursorDirty = true;
}

void KvFftRuller::setFrequencyBoxOrigin (float x, float y)
{
    frequencyBoxOrigin = { x, y };
    cursorDirty = true;
}

//==============================================================================
// Box backgrounds

int KvFftRuller::boxShadowRadius (float doubledHeight) noexcept
{
    // A sixth of the doubled height, so 48 gives 8; heights below 12 still get 1.
    return juce::jmax (1, (int) std::floor (doubledHeight / 6.0f));
}

juce::Image KvFftRuller::renderBoxImage (float w, float h, juce::Colour shadowColour)
{
    const auto doubledWidth = juce::roundToInt (2.0f * w);
    const auto doubledHeight = juce::roundToInt (2.0f * h);

    // The invalid image returned here makes paintCursorReadout skip the background.
    if (doubledWidth <= 0 || doubledHeight <= 0)
        return {};

    juce::Image doubled (juce::Image::ARGB, doubledWidth, doubledHeight, true);
    const auto r = boxShadowRadius (2.0f * h);

    {
        // The inner scope ends this Graphics before the image is read below, so that its drawing
        // is complete.
        juce::Graphics g (doubled);
        juce::Path box;
        // Inset by the radius on every side to leave room for the shadow inside the image; very
        // small boxes shrink to zero rather than below it.
        box.addRoundedRectangle ((float) r, (float) r, juce::jmax (0.0f, 2.0f * w - 2.0f * (float) r),
                                 juce::jmax (0.0f, 2.0f * h - 2.0f * (float) r), (float) r);
        const KvDropShadow shadow (shadowColour, {}, r, 1);
        shadow.drawForPathClippedToOutside (g, box, true);
    }

    // Drawn back at half the size, which smooths the edges.
    juce::Image result (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w)), juce::jmax (1, juce::roundToInt (h)), true);
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (doubled, juce::AffineTransform::scale (0.5f));
    return result;
}

//==============================================================================
// Paths

void KvFftRuller::buildAxisLabels (juce::Path& path)
{
    path.clear();

    const auto& box = levelLabelBox;
    // Moving down by half the box height puts the top of this label at y = 0. Centred on its line
    // like the others, half of it would lie outside the area.
    addText (path, axisFont, formatNoDecimals (maxDb), box.withY (box.getY() + 0.5f * box.getHeight()),
             juce::Justification::topRight);

    for (auto v : getLevelLabelValues())
        addText (path, axisFont, formatNoDecimals (v), box.withY (yForLevel (v) + box.getY()),
                 juce::Justification::centredRight);

    for (auto f : getLabelledFrequencies())
        addText (path, axisFont, formatAxisFrequency (f),
                 frequencyLabelBox.withX (xForFrequency (f) + frequencyLabelBox.getX()),
                 juce::Justification::centred);
}

void KvFftRuller::buildGridLines (juce::Path& path)
{
    path.clear();
    const auto t = gridLineThickness;

    // Each line is a filled rectangle centred on its position, so a thickness of 2 covers one
    // pixel on either side. Frequencies without a label get a line too.
    for (auto v : getLevelLabelValues())
        path.addRectangle (0.0f, yForLevel (v) - t / 2.0f, width, t);

    forEachFrequency ([&] (float f, int) { path.addRectangle (xForFrequency (f) - t / 2.0f, 0.0f, t, height); });
}

void KvFftRuller::buildGridPath (juce::Path&)
{
}

juce::Rectangle<float> KvFftRuller::getPlacedLevelBox() const noexcept
{
    // Follows the cursor vertically only, while the frequency box follows it horizontally only, so
    // each stays beside its own axis.
    return levelBox.translated (levelBoxOrigin.x, levelBoxOrigin.y + cursorY);
}

juce::Rectangle<float> KvFftRuller::getPlacedFrequencyBox() const noexcept
{
    return frequencyBox.translated (frequencyBoxOrigin.x + cursorX, frequencyBoxOrigin.y);
}

void KvFftRuller::buildCursorLabels (juce::Path& path)
{
    path.clear();
    // The text uses the same placed boxes as the background images, so the two move together.
    addText (path, labelFont, formatCursorLevel (dbAtY (cursorY)), getPlacedLevelBox(), juce::Justification::centredRight);
    addText (path, labelFont, formatCursorFrequency (frequencyAtX (cursorX)), getPlacedFrequencyBox(),
             juce::Justification::centred);
}

//==============================================================================
// Painting

void KvFftRuller::paintAxisLabels (juce::Graphics& g)
{
    // The flag is consumed before the path is built, so a setter called during the build raises it
    // again for the next paint.
    if (consumeFlag (labelsDirty))
        buildAxisLabels (labelsPath);

    g.setColour (juce::Colour (labelColour));
    g.fillPath (labelsPath);
}

void KvFftRuller::paintGrid (juce::Graphics& g)
{
    if (consumeFlag (gridDirty))
        buildGridPath (gridPath);

    g.setColour (juce::Colour (gridColour));
    g.fillPath (gridPath);
}

void KvFftRuller::paintCursorReadout (juce::Graphics& g)
{
    // Leaves cursorDirty as it is, so moves made while hidden are caught up when the readout is
    // next painted.
    if (! cursorVisible)
        return;

    if (cursorDirty)
    {
        buildCursorLabels (cursorPath);
        cursorDirty = false;
    }

    // The image was rounded to whole pixels but the box can be fractional, such as 31.25 wide,
    // hence the stretch. It stays invalid until setLabelFont has run.
    if (frequencyBoxImage.isValid() && ! g.isClipEmpty())
        g.drawImage (frequencyBoxImage, getPlacedFrequencyBox(), juce::RectanglePlacement::stretchToFit);

    if (levelBoxImage.isValid() && ! g.isClipEmpty())
        g.drawImage (levelBoxImage, getPlacedLevelBox(), juce::RectanglePlacement::stretchToFit);

    // Text comes last so that it lies on top of both backgrounds.
    g.setColour (juce::Colour (cursorTextColour));
    g.fillPath (cursorPath);
}
