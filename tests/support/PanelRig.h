#pragma once

#include "panels/HeaderPanelView.h"
#include "panels/ParamsPanelView.h"
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorders.h"
#include <gtest/gtest.h>

namespace lmt::test
{
    /** A real instance with its editor open, reaching into the header and the parameter
        panel as the user's pointer would. */
    struct PanelRig  : EditorRig
    {
        ParamsPanelView& panel()    { return editor->getView().getParamsPanel(); }
        HeaderPanelView& header()   { return editor->getView().getHeader(); }

        /** The box of a section (0 HPF, 1..4 EQ1-EQ4, 5 PASSIVE, 6 LPF) of a channel. */
        FilterParamsBox& box (bool right, int position)  { return *panel().getBox (right, position); }

        ParamSlider& knob (int parameterIndex)
        {
            for (bool right : { false, true })
                for (int i = 0; i < ParamsPanelView::numBoxesPerChannel; ++i)
                    if (auto* k = panel().getBox (right, i)->findKnob (parameterIndex))
                        return *k;

            throw std::runtime_error ("no knob for parameter " + std::to_string (parameterIndex));
        }

        void setAutomatable (int index, float value)    { params.setAutomatableParam (nullptr, index, value); }
        float automatable (int index) const             { return params.getAutomatableParam (index); }

        juce::AudioProcessorParameter& hostParameter (int index)   { return *params.getHostParameter (index); }

        int totalGestureDepth() const
        {
            int depth = 0;
            for (int i = 0; i < numAutomatableParams; ++i)
                depth += params.getAutomatableGestureDepth (i);
            return depth;
        }

        /** Types into a value text as the user does: the editor opens, the keys type,
            return commits. */
        static void typeInto (juce::Label& label, const juce::String& text)
        {
            label.showEditor();
            auto* editor = label.getCurrentTextEditor();
            ASSERT_NE (editor, nullptr);
            editor->selectAll();

            for (auto c : text)
                editor->keyPressed (juce::KeyPress (0, juce::ModifierKeys(), c));

            // The editor hands its return key on asynchronously.
            editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            pumpUntil ([&] { return ! label.isBeingEdited(); }, 60000);
            EXPECT_FALSE (label.isBeingEdited());
        }

        /** A press and release in the middle of a component, as a click. */
        template <class C>
        static void click (C& c, int mods = 0)
        {
            juce::Component& target = c;
            const auto at = target.getLocalBounds().getCentre().toFloat();
            target.mouseDown (mouseEvent (target, at, leftButtonWith (mods), at));
            target.mouseUp (mouseEvent (target, at, juce::ModifierKeys (mods), at));
        }
    };
}
