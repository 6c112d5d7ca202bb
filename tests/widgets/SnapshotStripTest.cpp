// The snapshot strip: its layout unit, the segment digits, the radio group, and the
// holder's slides.

#include "support/MessageLoop.h"
#include "widgets/KvSnapshotsAnimated.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // Each outline in a path starts with one startNewSubPath, so counting those elements counts
    // the digit segments drawn into it.
    int numSubPaths (const juce::Path& path)
    {
        int n = 0;
        for (juce::Path::Iterator it (path); it.next();)
            n += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        return n;
    }

    // The most common fully opaque colour inside a rectangle of the button.
    juce::Colour brightestRedIn (SnapshotNumber& button)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // The true leaves the component's own alpha out, so the colours read back are the ones
            // it paints.
            button.paintEntireComponent (g, true);
        }

        // Starts as transparent black with a red of 0. Of several pixels with the same red the
        // first in row order is kept, since only a greater red replaces it.
        juce::Colour brightest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getRed() > brightest.getRed())
                    brightest = p;

        return brightest;
    }
}

TEST (SnapshotStrip, A970By90StripHasUnit10CellsOf60By40AndPlatesOf50By30)
{
    KvSnapshots strip;
    strip.setBounds (0, 0, 970, 90);

    // The unit is 970 / 97 = 90 / 9 = 10. With 16 cells of 60 in a row after a half-unit margin,
    // button 15 starts at 5 + 15 * 60 = 905, and button 16 opens the second row at 5 + 40 = 45.
    EXPECT_EQ (strip.getButton (0).getBounds(), juce::Rectangle<int> (5, 5, 60, 40));
    EXPECT_EQ (strip.getButton (15).getBounds(), juce::Rectangle<int> (905, 5, 60, 40));
    EXPECT_EQ (strip.getButton (16).getBounds(), juce::Rectangle<int> (5, 45, 60, 40));

    // Plates 50 x 30 with 10-unit gaps and a 10-unit frame.
    EXPECT_EQ (strip.getButton (0).getFaceBounds() + strip.getButton (0).getPosition().toFloat(),
               juce::Rectangle<float> (10.0f, 10.0f, 50.0f, 30.0f));
    // A face is given in its button's own coordinates, so the button's position is added. Button
    // 17 has its cell at (65, 45), and the plate lies 5 inside it.
    EXPECT_EQ (strip.getButton (17).getFaceBounds() + strip.getButton (17).getPosition().toFloat(),
               juce::Rectangle<float> (70.0f, 50.0f, 50.0f, 30.0f));

    // Twice as wide as 97/9 of its height: the height rule, centred across.
    strip.setBounds (0, 0, 2 * 970, 90);
    // The height still gives a unit of 10, so the spare 1940 - 970 = 970 is split into 485 on
    // either side.
    EXPECT_EQ (strip.getButton (0).getBounds(), juce::Rectangle<int> (5 + 485, 5, 60, 40));
}

TEST (SnapshotStrip, EveryButtonShowsItsTwoDigitsWithALeadingZero)
{
    KvSnapshots strip;
    strip.setBounds (0, 0, 970, 90);

    // Lit segments: tens digit plus ones digit; 1..9 show a 0 first.
    const struct { int number, litSegments; } cases[] { { 1, 8 + 5 }, { 8, 8 + 10 }, { 10, 5 + 8 }, { 18, 5 + 10 }, { 32, 7 + 8 } };

    // The sums read tens first: 32 is a 3 with 7 segments and a 2 with 8.
    for (auto c : cases)
    {
        // Numbers shown start at 1, button indexes at 0.
        auto& button = strip.getButton (c.number - 1);
        EXPECT_EQ (button.getName(), "SnapButton_" + juce::String (c.number));
        EXPECT_EQ (numSubPaths (button.getLitPath()), c.litSegments) << c.number;
        // The unlit path holds all 17 segments of both digits whatever the number, which makes its
        // bounds the same for each button.
        EXPECT_EQ (numSubPaths (button.getUnlitPath()), 2 * 17);

        // The digits fill 0.767 of the plate's height, centred on it.
        const auto digits = button.getUnlitPath().getBounds().transformedBy (button.getDigitTransform());
        // 0.7667 of 30 is 23 units.
        EXPECT_NEAR (digits.getHeight(), 0.76666665f * 30.0f, 0.01f);
        EXPECT_NEAR (digits.getCentreX(), button.getFaceBounds().getCentreX(), 0.01f);
        EXPECT_NEAR (digits.getCentreY(), button.getFaceBounds().getCentreY(), 0.01f);
    }

    EXPECT_EQ (SnapshotNumber::segmentsOf (8).size(), 10u);
    // The vectors are compared element by element, so the order of the segments counts too.
    EXPECT_EQ (SnapshotNumber::segmentsOf (1), (std::vector<int> { 0, 10, 11, 4, 5 }));
}

TEST (SnapshotStrip, TheSelectedButtonGlowsRedTheOthersAreDim)
{
    KvSnapshots strip;
    strip.setBounds (0, 0, 970, 90);
    strip.selectSnapshotButton (3);

    auto& on = strip.getButton (3);
    auto& off = strip.getButton (4);
    EXPECT_EQ (brightestRedIn (on).getRed(), 0xf3);
    EXPECT_LT (brightestRedIn (off).getRed(), 0x70);
}

TEST (SnapshotStrip, ClicksReportTheIndexAndTheRadioGroupKeepsOneOn)
{
    KvSnapshots strip;
    std::vector<int> clicked;
    strip.onSnapshotClicked = [&] (int n) { clicked.push_back (n); };

    // An index outside 0 to 31 goes to the nearest end: 40 selects 31, and -3 below selects 0.
    strip.selectSnapshotButton (40);
    EXPECT_TRUE (strip.getButton (31).getToggleState());
    strip.selectSnapshotButton (-3);
    EXPECT_TRUE (strip.getButton (0).getToggleState());
    EXPECT_FALSE (strip.getButton (31).getToggleState());
    EXPECT_TRUE (clicked.empty());   // selecting reports nothing

    strip.getButton (5).triggerClick();
    // triggerClick() only posts the click, so nothing is reported until messages are pumped.
    pumpMessages (5);
    strip.getButton (5).triggerClick();   // the selected one again
    pumpMessages (5);

    EXPECT_EQ (clicked, (std::vector<int> { 5, 5 }));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (strip.getButton (i).getToggleState(), i == 5);
}

TEST (SnapshotStrip, TwoTogglesWithin200MsHideTheStripAtOnceWithoutSliding)
{
    KvSnapshotsAnimated holder;
    holder.setBounds (0, 0, 1250, 112);
    // Hidden before the callback is set, so this first change is not counted in layouts.
    holder.setShown (false, false);

    int layouts = 0;
    holder.onLayoutChanged = [&] { ++layouts; };

    holder.setShown (true, true);
    EXPECT_EQ (holder.getState(), KvSnapshotsAnimated::slidingIn);
    EXPECT_TRUE (holder.strip.isVisible());
    pumpMessages (50);
    holder.setShown (false, true);

    EXPECT_EQ (holder.getState(), KvSnapshotsAnimated::hidden);
    EXPECT_FALSE (holder.strip.isVisible());
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&holder.strip));
    // The hidden strip is parked one holder height, 112, above the holder.
    EXPECT_EQ (holder.strip.getY(), -112);
    EXPECT_EQ (layouts, 2);

    // Long enough for a slide or a late callback left over from the first toggle to show itself.
    pumpMessages (400);
    EXPECT_EQ (holder.getState(), KvSnapshotsAnimated::hidden);
}
