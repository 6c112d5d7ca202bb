/*
 * Builds a plug-in processor, opens its editor and pumps messages, so that a test can change
 * settings and look at the editor. The references and the editor depend on the processor, which
 * has to outlive them.
 */
#pragma once

#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include "support/MessageLoop.h"

namespace lmt::test
{
    /** A real instance from createPluginFilter with its editor open, as a host would have it. */
    struct EditorRig
    {
        EditorRig()
            : processor (createPluginFilter()),
              instance (dynamic_cast<LumentropePluginInstance&> (*processor)),
              params (instance.getParams())
        {
            openEditor();
        }

        ~EditorRig()
        {
            editor.reset();
            processor.reset();
        }

        void openEditor()
        {
            /* The new editor is created before reset deletes the old one, so on a repeated call
               both exist for a moment. */
            editor.reset (dynamic_cast<LumentropeAudioProcessorEditor*> (instance.createEditor()));
            pumpMessages (20);
        }

        void setNonAutomatable (int index, const juce::var& value)     { params.setNonAutomatableParam (nullptr, index, value); }
        juce::var nonAutomatable (int index) const                      { return params.getNonAutomatableParam (index); }

        juce::Rectangle<int> size() const   { return { editor->getWidth(), editor->getHeight() }; }

        /* Declared ahead of instance and params: members initialise in declaration order, and both
           references are reached through it. */
        std::unique_ptr<juce::AudioProcessor> processor;
        LumentropePluginInstance& instance;
        LumentropeParamsManager& params;
        std::unique_ptr<LumentropeAudioProcessorEditor> editor;
    };
}
