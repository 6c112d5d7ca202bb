/*
 * Checks of the chart run against a live plug-in editor whose ChartPanel gets hand-made mouse
 * events by direct calls to its mouse methods. Points are in chart coordinates; press records
 * where the button went down, and dragTo and release pass that origin on, so press has to come
 * before either. Tests change parameters through set, which also pumps messages so that the editor
 * can react. chart is borrowed from rig.editor, so neither it nor the helpers built on it may be
 * used once that editor is reset.
 */
#pragma once

#include "chart/BandIdentities.h"
#include "chart/handles/ChartHandle.h"
#include "chart/panel/ChartPanel.h"
#include "chart/readouts/ChartTextBox.h"
#include "support/EditorRig.h"
#include "support/FindComponent.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorders.h"
#include <gtest/gtest.h>

namespace lmt::test
{
    /** True when every value the host heard lies inside a gesture, and it heard as many
        ends as begins. */
    inline bool everyValueInsideAGesture (const HostEventLog& log)
    {
        /* Anything other than "begin" or "end" counts as a value: begin, value, end passes, while
           begin, end, value fails at the value because the depth is back at 0. */
        int depth = 0;

        for (auto& e : log.events)
        {
            if (e == "begin")
                ++depth;
            else if (e == "end")
                --depth;
            else if (depth <= 0)
                return false;
        }

        return depth == 0;
    }

    /** A real instance with its editor open; the pointer reaches the chart as the framework
        would deliver it. */
    class ChartEditorRig  : public ::testing::Test
    {
    protected:
        ChartEditorRig()
        {
            chart = findComponent<ChartPanel> (*rig.editor);
            set (EQ_MODE, 0.0f);
            /* With auditing on, a band held long enough is auditioned; tests that want this switch
               it back on themselves. */
            rig.setNonAutomatable (AUDITING_OPTION, false);
            rig.setNonAutomatable (MOUSE_OVER_CHART, true);
            pumpMessages (30);
        }

        void set (int index, float value)
        {
            rig.params.setAutomatableParam (nullptr, index, value);
            pumpMessages (5);
        }

        float value (int index) const           { return rig.params.getAutomatableParam (index); }
        ChartHandle& handle (int mask)          { return *chart->getRoot().getHandleFor (mask); }
        ChartTextBox& box (int mask)            { return *handle (mask).getTextBox(); }
        juce::Point<float> centreOf (int mask)  { return handle (mask).getBounds().getCentre(); }

        juce::Point<float> fieldCentre (int mask, int field)
        {
            return box (mask).getFieldBoundsInParent (field).getCentre().toFloat();
        }

        juce::Point<float> engageCentre (int mask)
        {
            /* The button's bounds are relative to the box, so the box's position is added. */
            return (box (mask).getEngageButton().getBounds() + box (mask).getPosition()).getCentre().toFloat();
        }

        void move (juce::Point<float> p)        { chart->mouseMove (mouseEvent (*chart, p)); }

        void press (juce::Point<float> p)
        {
            move (p);
            downAt = p;
            chart->mouseDown (mouseEvent (*chart, p, leftButtonWith (0), p));
        }

        void dragTo (juce::Point<float> p, int mods = 0)    { chart->mouseDrag (mouseEvent (*chart, p, leftButtonWith (mods), downAt)); }
        void release (juce::Point<float> p)     { chart->mouseUp (mouseEvent (*chart, p, {}, downAt)); }

        void click (juce::Point<float> p)
        {
            press (p);
            release (p);
        }

        void wheel (juce::Point<float> p, float notches)
        {
            move (p);
            /* Each wheel event is stamped 20 ms after the last, so a series has rising times
               however fast the test runs. */
            wheelTime = wheelTime + juce::RelativeTime::milliseconds (20);
            chart->mouseWheelMove (wheelEvent (*chart, wheelTime, {}, p), wheelNotches (notches));
        }

        /** Takes hold of a band (its value box fades in) and lets go of it. */
        void showBoxOf (int mask)
        {
            click (centreOf (mask));
            pumpMessages (5);
            /* A failed ASSERT leaves just this helper; the calling test goes on. */
            ASSERT_TRUE (box (mask).isVisible());
        }

        EditorRig rig;
        ChartPanel* chart = nullptr;
        juce::Point<float> downAt;
        juce::Time wheelTime = juce::Time::getCurrentTime();
    };

    constexpr int eq2 = SectionMasks::eq2;
}

