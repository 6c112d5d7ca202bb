/*
 * Turns levels and the cursor position into text paths, and keeps the level labels clear of the
 * cursor read-out. Axis labels are built in the view's coordinates, the top label and the read-out
 * in the parent's, and the stored position (x, y) converts between the two.
 * updateCoveredLevelLabels() compares the level chip with the labels and marks them for rebuilding
 * only if the covered set changed; buildAxisLabels() then skips that set. The read-out's path is
 * rebuilt while painting, once it is marked dirty.
 */
#include "panels/LmtFftRuller.h"

#include "widgets/LmtLafHelpers.h"
#include <algorithm>

LmtFftRuller::LmtFftRuller()
{
    applyBackgroundColourPreset();
    applyLabelColourPreset();
    setCursorTextColour (juce::Colour (0xffa0a0a0));
    applyGridColourPreset();
}

void LmtFftRuller::setArea (const int& newX, const int& newY, const int& newWidth, const int& newHeight)
{
    // Kept for the top label, which is shifted by it, and for the level chip, which is shifted
    // back by it. After a move the top label stays where it was until buildAxisLabels() runs
    // again.
    x = (float) newX;
    y = (float) newY;
    KvFftRuller::setArea (newX, newY, newWidth, newHeight);
}

void LmtFftRuller::buildAxisLabels (juce::Path& path)
{
    // Both paths are emptied first, so a label that is now covered does not linger from the last
    // build.
    path.clear();
    topLabelPath.clear();

    const auto& box = levelLabelBox;

    if (! isCovered (maxDb))
        addFittedTextToPath (topLabelPath, axisFont, formatNoDecimals (maxDb),
                             box.getX() + 10.0f, box.getY() + box.getHeight() / 2.0f, box.getWidth(), box.getHeight(),
                             juce::Justification::topRight);

    // No label at the floor itself; each one centred on its level.
    for (auto v : getLevelLabelValues())
        if (! isCovered (v))
            addFittedTextToPath (path, axisFont, formatNoDecimals (v),
                                 box.getX() + 10.0f, yForLevel (v) + box.getY(),
                                 box.getWidth(), box.getHeight(), juce::Justification::centredRight);

    topLabelPath.applyTransform (juce::AffineTransform::translation (x, y));
}

void LmtFftRuller::buildCursorLabels (juce::Path& path)
{
    path.clear();

    if (analyserOn)
        addFittedTextToPath (path, labelFont, formatCursorLevel (dbAtY (cursorY)), getPlacedLevelBox().getX(),
                             getPlacedLevelBox().getY(), getPlacedLevelBox().getWidth(), getPlacedLevelBox().getHeight(),
                             juce::Justification::centredRight);

    const auto box = getPlacedFrequencyBox();
    addFittedTextToPath (path, labelFont, formatCursorFrequency (frequencyAtX (cursorX)),
                         box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centred);
}

juce::Rectangle<float> LmtFftRuller::getLevelChip() const
{
    if (! analyserOn)
        return {};

    const auto h = labelFont.getHeight();
    return getPlacedLevelBox().expanded (0.25f * h, 0.1f * h);
}

juce::Rectangle<float> LmtFftRuller::getFrequencyChip() const
{
    const auto h = labelFont.getHeight();
    const auto box = getPlacedFrequencyBox();
    // With a font height of 20, a box 60 wide gives a chip 70 wide and 26 high, around the same
    // centre.
    auto chip = box.withSizeKeepingCentre (box.getWidth() + 0.5f * h, 1.3f * h);

    // A label on the row that the chip touches goes under it whole, with a margin (twice:
    // a widened chip may reach the next label).
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& span : frequencyLabelSpans)
        {
            // With a font height of 20, a label from 100 to 130 counts as 97 to 133; a chip from
            // 120 to 190 then grows to 97 to 190 and keeps its height.
            const auto label = span.expanded (0.15f * h);

            if (label.intersects ({ chip.getX(), chip.getRight() }))
                chip = chip.getUnion (chip.withX (label.getStart()).withWidth (label.getLength()));
        }
    }

    return chip;
}

void LmtFftRuller::paintCursorReadout (juce::Graphics& g)
{
    if (! cursorVisible)
        return;

    if (cursorDirty)
    {
        buildCursorLabels (cursorPath);
        cursorDirty = false;
    }

    if (frequencyBoxImage.isValid())
        g.drawImage (frequencyBoxImage, getPlacedFrequencyBox(), juce::RectanglePlacement::stretchToFit);

    if (analyserOn && levelBoxImage.isValid())
        g.drawImage (levelBoxImage, getPlacedLevelBox().translated (5.0f, 0.0f), juce::RectanglePlacement::stretchToFit);

    // Nothing under the read-out shows through it: not an axis label, not the curve.
    const auto radius = 0.25f * labelFont.getHeight();
    g.setColour (juce::Colour (chipColour));
    g.fillRoundedRectangle (getFrequencyChip(), radius);

    if (analyserOn)
        g.fillRoundedRectangle (getLevelChip(), radius);

    g.setColour (juce::Colour (cursorTextColour));
    g.fillPath (cursorPath);
}

bool LmtFftRuller::isCovered (float level) const
{
    // Exact float comparison is enough: the stored levels are copies of the same maxDb and label
    // values that are looked up here.
    return std::find (coveredLevels.begin(), coveredLevels.end(), level) != coveredLevels.end();
}

bool LmtFftRuller::updateCoveredLevelLabels()
{
    // Stays empty while the level read-out is hidden, which brings back the labels left out
    // before.
    std::vector<float> covered;

    if (cursorVisible && analyserOn)
    {
        // In the view's own coordinates: the level read-out's chip, and the glyphs of each
        // label (the top one sits below its level, the others centred on theirs).
        const auto readout = getLevelChip().translated (-x, -y);
        const auto& box = levelLabelBox;
        const auto glyphs = [&] (float centreY)
        {
            // For a box at y -10 with height 20, the top label's centre is 10, so its strip runs
            // from 1 to 19.
            return juce::Rectangle<float> (box.getX() + 10.0f, centreY - 0.45f * box.getHeight(), box.getWidth(), 0.9f * box.getHeight());
        };

        if (readout.intersects (glyphs (box.getY() + box.getHeight())))
            covered.push_back (maxDb);

        for (auto v : getLevelLabelValues())
            if (readout.intersects (glyphs (yForLevel (v))))
                covered.push_back (v);
    }

    // Both lists are filled in the same order, so a cursor that moves without changing the covered
    // set causes no rebuild.
    if (covered == coveredLevels)
        return false;

    coveredLevels = std::move (covered);
    labelsDirty.store (true);
    return true;
}

void LmtFftRuller::paintTopLabel (juce::Graphics& g)
{
    g.setColour (juce::Colour (labelColour));
    g.fillPath (topLabelPath);
}

void LmtFftRuller::setAnalyserOn (bool on)
{
    analyserOn = on;
    // Level and frequency text share one path, so showing or hiding the level means building it
    // again.
    cursorDirty = true;
}
