// Where a program's first window may open: only on a main display the framework knows with an
// area; no display, none marked the main one, or a main one of no size leave it waiting. And
// where in that area it first shows.

#include "widgets/WindowScreen.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
    juce::Displays::Display display (juce::Rectangle<int> area, bool isMain)
    {
        juce::Displays::Display d;
        d.totalArea = area;
        d.userArea = area;
        d.isMain = isMain;
        d.scale = 1.0;
        d.dpi = 96.0;
        return d;
    }

    struct ScreenCase
    {
        const char* what;
        std::vector<juce::Displays::Display> displays;
        std::optional<juce::Rectangle<int>> opensOn;
    };

    const juce::Rectangle<int> wide (0, 0, 1920, 1080), beside (1920, 0, 1280, 1024);
}

TEST (WindowScreen, AWindowOpensOnlyOnAMainDisplayWithAnArea)
{
    const ScreenCase cases[] = {
        { "no display at all", {}, std::nullopt },
        { "one display, the main one", { display (wide, true) }, wide },
        { "one display, not marked the main one", { display (wide, false) }, std::nullopt },
        { "the main display with no area", { display ({}, true) }, std::nullopt },
        { "the main display with no height", { display ({ 0, 0, 1920, 0 }, true) }, std::nullopt },
        { "the main display of no size, another beside it", { display ({}, true), display (beside, false) }, std::nullopt },
        { "the main display second in the list", { display (beside, false), display (wide, true) }, wide },
        { "the main display away from the origin", { display (beside, true), display (wide, false) }, beside },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Array<juce::Displays::Display> displays;

        for (const auto& d : c.displays)
            displays.add (d);

        EXPECT_EQ (WindowScreen::mainScreenArea (displays), c.opensOn);
    }
}

// A work area the system gives smaller than the whole display (a panel along one edge) is the
// area the window opens on.
TEST (WindowScreen, TheMainDisplaysWorkAreaIsTheOneGiven)
{
    auto main = display (wide, true);
    main.userArea = wide.withTrimmedTop (32);
    juce::Array<juce::Displays::Display> displays;
    displays.add (main);

    EXPECT_EQ (WindowScreen::mainScreenArea (displays), wide.withTrimmedTop (32));
}

// A window shows inside the work area, no larger than it: moved no further than it must be, and
// smaller only where the area is (its title bar's buttons then lie on the screen).
TEST (WindowScreen, AWindowFirstShowsInsideTheWorkArea)
{
    struct PlaceCase
    {
        const char* what;
        juce::Rectangle<int> laidOut, area, shows;
    };

    const juce::Rectangle<int> full (0, 0, 1920, 1080), belowPanel (0, 32, 1920, 1048), secondScreen (1920, 0, 1280, 1024);

    const PlaceCase cases[] = {
        { "centred, room all round", { 381, 169, 1158, 742 }, full, { 381, 169, 1158, 742 } },
        { "where it was left, inside", { 20, 40, 1158, 742 }, full, { 20, 40, 1158, 742 } },
        { "centred on a 1024x768 screen, too wide", { -67, 13, 1158, 742 }, { 0, 0, 1024, 768 }, { 0, 13, 1024, 742 } },
        { "centred on a 1280x720 screen, too high", { 61, -11, 1158, 742 }, { 0, 0, 1280, 720 }, { 61, 0, 1158, 720 } },
        { "too wide and too high", { -67, -11, 1158, 742 }, { 0, 0, 800, 600 }, { 0, 0, 800, 600 } },
        { "past the right and bottom edges", { 1000, 600, 1158, 742 }, full, { 762, 338, 1158, 742 } },
        { "above a panel along the top", { 381, 0, 1158, 742 }, belowPanel, { 381, 32, 1158, 742 } },
        { "left of the second screen's area", { 1800, 100, 1158, 742 }, secondScreen, { 1920, 100, 1158, 742 } },
        { "no work area", { -67, -11, 1158, 742 }, {}, { -67, -11, 1158, 742 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (WindowScreen::placedWithin (c.laidOut, c.area), c.shows);
    }
}
