/*
 * Checks the axes of the analyser chart: which frequencies and levels are labelled, how numbers
 * are written, how points in the area map to values and back, and when the drawn paths change.
 * Ranges, area and fonts are set on a ruler first and the results are then read from its getters.
 * The label, format and mapping tests draw nothing, while the last two render the read-out boxes
 * or paint into an off-screen image.
 */
#include <gtest/gtest.h>

#include "core/constants/Fonts.h"
#include "dsp/analyser/KvFftRuller.h"

namespace
{
    // Passes the labels through the axis formatter, so one expected string covers both the choice
    // of frequencies and the way they are written.
    juce::StringArray labelTexts (const KvFftRuller& ruler)
    {
        juce::StringArray texts;
        for (auto f : ruler.getLabelledFrequencies())
            texts.add (KvFftRuller::formatAxisFrequency (f));
        return texts;
    }

    std::vector<float> values (std::initializer_list<float> list)   { return list; }

    /** The ruler over a 1000 x 379 chart from 6 Hz to 50 kHz and -90 to 0 dB. */
    void spanTheChart (KvFftRuller& ruler)
    {
        ruler.setArea (0, 0, 1000, 379);
        ruler.setFrequencyRange (6.0f, 50000.0f);
        ruler.setDbRange (-90.0f, 0.0f);
    }
}

TEST (AnalyserRuler, FrequencyLabelsAreTheOneTwoFiveOfEachDecadeAboveTheLowestFrequency)
{
    KvFftRuller ruler;
    EXPECT_EQ (labelTexts (ruler).joinIntoString (" "), "20 50 100 200 500 1k 2k 5k 10k 20k") << "the defaults, 10..30000 Hz";

    // The decades start at the lowest frequency, not at a power of ten: 2, 5 and 10 times 6 give
    // 12, 30 and 60, then 120, 300 and 600. The next label after 30k would be 60k, which lies
    // beyond 50 kHz.
    ruler.setFrequencyRange (6.0f, 50000.0f);
    EXPECT_EQ (labelTexts (ruler).joinIntoString (" "), "12 30 60 120 300 600 1.2k 3k 6k 12k 30k");

    // Grid lines fill in the steps between the labels. In the first decade entry i is 6 * (i + 2),
    // so entry 7 is 54 and entry 8 is 60; from there the step is 60, which makes entry 9 equal to
    // 120.
    const auto grid = ruler.getGridFrequencies();
    ASSERT_FALSE (grid.empty());
    EXPECT_FLOAT_EQ (grid.front(), 12.0f) << "the lowest frequency itself is never visited";
    EXPECT_FLOAT_EQ (grid[7], 54.0f);
    EXPECT_FLOAT_EQ (grid[8], 60.0f);
    EXPECT_FLOAT_EQ (grid[9], 120.0f);
    EXPECT_LT (grid.back(), 50000.0f);
}

TEST (AnalyserRuler, LevelLabelsStepBy5Or10Or20DbAndLeaveTheBottomUnlabelled)
{
    struct Case
    {
        float minDb;
        std::vector<float> labels;
    };

    // A range of 30 dB is stepped by 5, 40 and 90 dB by 10, and 100 and 120 dB by 20. Both ends
    // stay without a label, even where the bottom is a multiple of the step, as -90 is.
    const Case cases[] =
    {
        { -90.0f,  values ({ -10, -20, -30, -40, -50, -60, -70, -80 }) },
        { -30.0f,  values ({ -5, -10, -15, -20, -25 }) },
        { -40.0f,  values ({ -10, -20, -30 }) },
        { -100.0f, values ({ -20, -40, -60, -80 }) },
        { -120.0f, values ({ -20, -40, -60, -80, -100 }) },
    };

    // One ruler goes through all the ranges, so each new range has to replace the labels of the
    // one before.
    KvFftRuller ruler;

    for (const auto& c : cases)
    {
        ruler.setDbRange (c.minDb, 0.0f);
        EXPECT_EQ (ruler.getLevelLabelValues(), c.labels) << "range " << c.minDb << "..0";
    }

    // A negative zero must lose its sign, and float noise such as 3.0000002 must not bring
    // decimals back.
    EXPECT_EQ (KvFftRuller::formatNoDecimals (-0.0f), "0");
    EXPECT_EQ (KvFftRuller::formatNoDecimals (3.0000002f), "3");
    EXPECT_EQ (KvFftRuller::formatNoDecimals (-80.0f), "-80");
}

TEST (AnalyserRuler, TheReadOutFormatsChooseTheirFormBeforeRounding)
{
    struct Case
    {
        float value;
        const char* text;
    };

    // The form depends on the unrounded value. 99.96 is below 100 and keeps its decimal, giving
    // 100.0; 999.6 is below 1000 and becomes 1000, not 1.00k.
    for (const auto& c : { Case { 99.96f, "100.0" }, Case { 45.3f, "45.3" }, Case { 999.6f, "1000" },
                           Case { 450.0f, "450" }, Case { 1234.0f, "1.23k" }, Case { 12345.0f, "12.3k" } })
        EXPECT_EQ (KvFftRuller::formatCursorFrequency (c.value), c.text) << c.value;

    // The same rule on the negative side: -100.4 is past -100 and drops its decimal, while -99.94
    // keeps one.
    for (const auto& c : { Case { -100.4f, "-100" }, Case { -99.94f, "-99.9" }, Case { -23.4f, "-23.4" } })
        EXPECT_EQ (KvFftRuller::formatCursorLevel (c.value), c.text) << c.value;

    EXPECT_EQ (KvFftRuller::formatAxisFrequency (1200.0f), "1.2k");
    EXPECT_EQ (KvFftRuller::formatAxisFrequency (30000.0f), "30k");
}

TEST (AnalyserRuler, TheCursorMapsToLevelAndFrequencyAcrossTheArea)
{
    KvFftRuller ruler;
    spanTheChart (ruler);

    EXPECT_NEAR (ruler.frequencyAtX (0.0f), 6.0f, 1.0e-4f);
    EXPECT_NEAR (ruler.frequencyAtX (1000.0f), 50000.0f, 1.0f);
    EXPECT_NEAR (ruler.frequencyAtX (ruler.xForFrequency (1234.0f)), 1234.0f, 0.05f);
    // The y axis points down, so the top edge is 0 dB and the bottom edge, at 379, is -90 dB. The
    // last line checks that both mappings are inverses of each other.
    EXPECT_NEAR (ruler.dbAtY (0.0f), 0.0f, 1.0e-4f);
    EXPECT_NEAR (ruler.dbAtY (379.0f), -90.0f, 1.0e-4f);
    EXPECT_NEAR (ruler.dbAtY (ruler.yForLevel (-33.0f)), -33.0f, 1.0e-4f);
}

TEST (AnalyserRuler, ReadOutBoxesAreRenderedAtTwiceTheSizeWithTheirShadowAndHalved)
{
    KvFftRuller ruler;
    const auto x = 0, y = 0, w = 1038, h = 379;
    ruler.setArea (x, y, w, h);
    ruler.setLabelFont (Fonts::latoBold().withHeight (14.0875f), 0xff181419);

    // Twice the size is 70.44 by 45.08, rendered as 70 by 45 pixels. Halving gives 35 by 22.5,
    // which is why the image below is 23 high.
    const auto box = ruler.getFrequencyBox();
    EXPECT_NEAR (box.getWidth(), 35.21875f, 1.0e-4f);
    EXPECT_NEAR (box.getHeight(), 22.54f, 1.0e-4f);
    EXPECT_EQ (juce::roundToInt (2.0f * box.getWidth()), 70);
    EXPECT_EQ (juce::roundToInt (2.0f * box.getHeight()), 45);
    EXPECT_EQ (KvFftRuller::boxShadowRadius (2.0f * box.getHeight()), 7);

    const auto& image = ruler.getFrequencyBoxImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 35);
    EXPECT_EQ (image.getHeight(), 23);

    // The shadow fills the middle and fades out towards the corners.
    const auto centre = image.getPixelAt (17, 11);
    // Pixel (17, 11) is the middle of the 35 by 23 image. The blur may lower its alpha a little,
    // hence a bound of 200, but its red must still be the 0x18 of the colour that was set.
    EXPECT_GT (centre.getAlpha(), 200);
    EXPECT_EQ (centre.getRed(), 0x18);
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), centre.getAlpha());

    EXPECT_EQ (ruler.getLevelBoxImage().getWidth(), juce::roundToInt (ruler.getLevelBox().getWidth()));
    // A box without width gives a null image.
    EXPECT_TRUE (KvFftRuller::renderBoxImage (0.0f, 10.0f, juce::Colours::black).isNull());
}

TEST (AnalyserRuler, PathsAreRebuiltOnlyWhenMarkedAndTheReadOutFollowsTheCursor)
{
    KvFftRuller ruler;
    spanTheChart (ruler);
    ruler.setAxisFont (Fonts::latoRegular().withHeight (14.0875f));
    ruler.setLabelFont (Fonts::latoBold().withHeight (14.0875f), 0xff181419);

    juce::Image image (juce::Image::ARGB, 1000, 379, true);
    juce::Graphics g (image);

    ruler.paintAxisLabels (g);
    // A copy, so that the path after the second paint is compared with the state after the first.
    const auto labels = ruler.getLabelsPath();
    EXPECT_FALSE (labels.isEmpty());
    EXPECT_GT (labels.getBounds().getBottom(), 379.0f - 25.0f) << "frequency labels along the bottom";
    EXPECT_LT (labels.getBounds().getX(), 40.0f) << "level labels down the left side";

    ruler.paintAxisLabels (g);
    EXPECT_TRUE (ruler.getLabelsPath() == labels) << "nothing changed, nothing rebuilt";

    // No cursor has been shown yet on this ruler, so the read-out must leave its path empty.
    ruler.paintCursorReadout (g);
    EXPECT_TRUE (ruler.getCursorPath().isEmpty()) << "hidden cursor";

    ruler.setCursorVisible (true);
    ruler.setCursorPosition (500.0f, 100.0f);
    ruler.paintCursorReadout (g);
    const auto first = ruler.getCursorPath().getBounds();
    EXPECT_FALSE (first.isEmpty());

    ruler.setCursorPosition (700.0f, 200.0f);
    ruler.paintCursorReadout (g);
    const auto second = ruler.getCursorPath().getBounds();
    // The cursor path holds both boxes, so their movement is read from its joint bounds: the right
    // edge for the frequency box and the bottom edge for the level box.
    EXPECT_GT (second.getRight(), first.getRight()) << "the frequency box moves with x";
    EXPECT_GT (second.getBottom(), first.getY() + 50.0f) << "the level box moves with y";

    juce::Path grid;
    ruler.buildGridLines (grid);
    // The lines run from edge to edge of the 1000 wide area, so the width can be compared exactly.
    EXPECT_EQ (grid.getBounds().getWidth(), 1000.0f);
    ruler.paintGrid (g);
}
