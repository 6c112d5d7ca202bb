#pragma once

#include "core/PresetDialogs.h"
#include <vector>

namespace lmt::test
{
    /** Stands in for the preset dialogs: records every box, question and file dialog, and closes
        an open file dialog when the test says what the user chose.
    */
    class RecordingPresetDialogs  : public PresetDialogs
    {
    public:
        struct Launch
        {
            juce::String title, pattern;
            juce::File startFolder;
            int flags;
        };

        void showMessageBox (const juce::MessageBoxOptions& options) override
        {
            boxes.push_back (options);
        }

        void launchChooser (PresetFileChooser& chooser, int flags,
                            std::function<void (const juce::File&)> onClosed) override
        {
            launches.push_back ({ chooser.getTitle(), chooser.getPattern(), chooser.getStartFolder(), flags });
            pending = std::move (onClosed);
        }

        void askQuestion (const juce::MessageBoxOptions& options, std::function<void (bool)> onAnswered) override
        {
            questions.push_back (options);
            pendingAnswer = std::move (onAnswered);
        }

        bool isChooserOpen() const      { return pending != nullptr; }
        bool isQuestionOpen() const     { return pendingAnswer != nullptr; }

        /** The user answers the open question (true: its first button); false when none is open. */
        bool answer (bool firstButton)
        {
            if (pendingAnswer == nullptr)
                return false;

            auto answered = std::exchange (pendingAnswer, nullptr);
            answered (firstButton);
            return true;
        }

        /** The user picks a file (juce::File() cancels); false when no dialog is open. */
        bool choose (const juce::File& file)
        {
            if (pending == nullptr)
                return false;

            auto closed = std::exchange (pending, nullptr);
            closed (file);
            return true;
        }

        std::vector<juce::MessageBoxOptions> boxes, questions;
        std::vector<Launch> launches;

    private:
        std::function<void (const juce::File&)> pending;
        std::function<void (bool)> pendingAnswer;
        ScopedStandIn standIn { *this };
    };
}
