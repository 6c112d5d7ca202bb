#include "panels/LmtFftRuller.h"

#include "widgets/LmtLafHelpers.h"

LmtFftRuller::LmtFftRuller()
{
    applyBackgroundColourPreset();
    applyLabelColourPreset();
    setCursorTextColour (juce::Colour (0xffa0a0a0));
    applyGridColourPreset();
}

void LmtFftRuller::setArea (const int& newX, const int& newY, const int& newWidth, const int& newHeight)
{
    x = (float) newX;
    y = (float) newY;
    KvFftRuller::setArea (newX, newY, newWidth, newHeight);
}

void LmtFftRuller::buildAxisLabels (juce::Path& path)
{
    path.clear();
    topLabelPath.clear();

    const auto& box = levelLabelBox;
    addFittedTextToPath (topLabelPath, axisFont, formatNoDecimals (maxDb),
                         box.getX() + 10.0f, box.getY() + box.getHeight() / 2.0f, box.getWidth(), box.getHeight(),
                         juce::Justification::topRight);

    // No label at the floor itself; each one centred on its level.
    for (auto v : getLevelLabelValues())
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

    g.setColour (juce::Colour (cursorTextColour));
    g.fillPath (cursorPath);
}

void LmtFftRuller::paintTopLabel (juce::Graphics& g)
{
    g.setColour (juce::Colour (labelColour));
    g.fillPath (topLabelPath);
}

void LmtFftRuller::setAnalyserOn (bool on)
{
    analyserOn = on;
    cursorDirty = true;
}
