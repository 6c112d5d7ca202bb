/*
 * Feeds hand-made mouse events to two buttons of the chart's value box and checks the order of
 * their callbacks, their look and the AUTO Q toggle. The fixture wires the callbacks to one shared
 * log, clickSequence plays press, drag and release, and the test compares the joined log with a
 * table row. The rows run on the same two buttons, so the state left by one row is where the next
 * one starts.
 */
#include "chart/BandIdentities.h"
#include "chart/controls/ChartAutoQToggle.h"
#include "chart/controls/ChartPopUpFilterSettingsButton.h"
#include "core/LumentropePluginInstance.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    /** The two controls of a chart value box that take the box's forwarded mouse events,
        each with a log of what a click sequence calls. */
    class ChartForwardedClicks  : public ::testing::Test
    {
    protected:
        ChartForwardedClicks()
            : processor (createPluginFilter()),
              params (dynamic_cast<LumentropePluginInstance&> (*processor).getParams()),
              popup (params, SectionMasks::hpf, juce::Colour (BandColours::hpf)),
              settings (popup),
              autoQ (juce::Colour (BandColours::eq2), "AUTO Q")
        {
            // At 20 by 20 pixels the press at (10, 10) and the release at (12, 8) lie inside the
            // button, while (60, 8) lies outside.
            for (juce::Button* b : { (juce::Button*) &settings, (juce::Button*) &autoQ })
            {
                b->setBounds (0, 0, 20, 20);
                b->onClick = [this] { log.add ("click"); };
            }

            autoQ.onPress = [this] { log.add ("press"); };
            autoQ.onRelease = [this] { log.add ("release"); };
        }

        /** Press inside, drag to `to`, release there. */
        void clickSequence (juce::Button& b, juce::Point<float> to)
        {
            const juce::Point<float> inside { 10.0f, 10.0f };
            // juce::Button declares its mouse handlers protected; through the Component base they
            // are public.
            juce::Component& c = b;     // as the value box forwards them
            c.mouseDown (mouseEvent (b, inside, leftButtonWith (0), inside));
            log.add (b.getState() == juce::Button::buttonDown ? "down" : "not down");
            c.mouseDrag (mouseEvent (b, to, leftButtonWith (0), inside));
            c.mouseUp (mouseEvent (b, to, {}, inside));
        }

        // Members are built in this order and destroyed in reverse: params refers into processor,
        // popup takes params and settings takes popup, so the order has to stay.
        std::unique_ptr<juce::AudioProcessor> processor;
        LumentropeParamsManager& params;
        FilterSettingsPanel popup;
        ChartPopUpFilterSettingsButton settings;
        ChartAutoQToggle autoQ;
        juce::StringArray log;
    };
}

TEST_F (ChartForwardedClicks, AReleaseInsideClicksAndOneOutsideDoesNot)
{
    const struct { bool isAutoQ; juce::Point<float> to; const char* expected; juce::Button::ButtonState after; bool toggled; } cases[] {
        { true,  { 12.0f, 8.0f },  "press down click release", juce::Button::buttonOver,   true },
        { true,  { 60.0f, 8.0f },  "press down release",       juce::Button::buttonNormal, false },
        { false, { 12.0f, 8.0f },  "down click",               juce::Button::buttonOver,   false },
        { false, { 60.0f, 8.0f },  "down",                     juce::Button::buttonNormal, false },
    };

    for (const auto& c : cases)
    {
        juce::Button& b = c.isAutoQ ? (juce::Button&) autoQ : (juce::Button&) settings;
        // The first row leaves AUTO Q toggled, so each row is compared with the state just before
        // it and not with a fixed one.
        const auto toggleBefore = autoQ.getToggleState();
        log.clear();
        clickSequence (b, c.to);

        EXPECT_EQ (log.joinIntoString (" "), c.expected) << c.isAutoQ << " " << c.to.toString();
        EXPECT_EQ (b.getState(), c.after) << c.isAutoQ << " " << c.to.toString();
        EXPECT_EQ (autoQ.getToggleState() != toggleBefore, c.toggled) << c.isAutoQ << " " << c.to.toString();
    }

    // The owner's hover sets the look.
    settings.setHighlighted (true);
    EXPECT_EQ (settings.getState(), juce::Button::buttonOver);
    autoQ.setHovered (false);
    EXPECT_EQ (autoQ.getState(), juce::Button::buttonNormal);
}
