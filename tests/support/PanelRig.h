#pragma once

#include "panels/HeaderPanelView.h"
#include "panels/ParamsPanelView.h"
#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorders.h"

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

        /** A press and release in the middle of a component, as a click. */
        template <class C>
        static void click (C& c, int mods = 0)
        {
            const auto at = c.getLocalBounds().getCentre().toFloat();
            c.mouseDown (mouseEvent (c, at, leftButtonWith (mods), at));
            c.mouseUp (mouseEvent (c, at, juce::ModifierKeys (mods), at));
        }
    };
}
