#pragma once

#include "widgets/HintBar.h"
#include "widgets/KorvalinderLookAndFeel.h"
#include "widgets/KvSnapshotsAnimated.h"
#include "widgets/LMt_ResizingCorner.h"
#include "widgets/LumentropeView.h"
#include "widgets/MainMenu.h"
#include "widgets/NativeWindowState.h"
#include "core/KvParamsManager.h"
#include "panels/LmtFftSettingsWindowHolder.h"
#include <juce_audio_processors/juce_audio_processors.h>

class LumentropePluginInstance;

/**
    The window the host opens for one plug-in instance: the main menu bar, the snapshot
    strip that slides in under it, the root view, the hint bar and the resize corner.

    Its size and layout follow SCALE FACTOR, SNAPSHOT VISIBLE and HINTS VISIBLE and the
    strip holder's state; it keeps no state of its own. The menu bar, strip and root view
    are laid out in design units (1250 wide) and drawn through scale(SCALE FACTOR / 1.25);
    the hint bar and the corner sit in window pixels. The product's look is the Desktop's
    default while any editor exists.

    Threads: message thread.
*/
class LumentropeAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                        public KvParamsManager::AutomatableParamListener,
                                        public KvParamsManager::NonAutomatableParamListener
{
public:
    LumentropeAudioProcessorEditor (LumentropePluginInstance& instance, KvParamsManager& params);
    ~LumentropeAudioProcessorEditor() override;

    void updateEditorSize (bool snapshotsShown, bool hintsShown, float scale);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    int getControlParameterIndex (juce::Component&) override;

    void automatableParamChanged (int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;

    /** The window's height at scale 1 (its width is then 1000). */
    static int baseHeightFor (bool snapshotsShown, bool hintsShown) noexcept;

    MainMenu& getMainMenu() noexcept                        { return mainMenu; }
    KvSnapshotsAnimated& getSnapshotsHolder() noexcept      { return snapshotsHolder; }
    LumentropeView& getView() noexcept                      { return view; }
    HintBar& getHintBar() noexcept                          { return hintBar; }
    LMt_ResizingCorner& getCorner() noexcept                { return corner; }
    LmtFftSettingsWindowHolder& getAnalyserSettings() noexcept { return analyserSettings; }

    static constexpr int designWidth = 1250;
    static constexpr float designScale = 1.25f;   // SCALE FACTOR that draws design units 1:1

private:
    void layoutChanged();
    float scaleFactor() const;
    bool flag (int nonAutomatableIndex) const;
    void* automatableSource() noexcept      { return static_cast<AutomatableParamListener*> (this); }

    LumentropePluginInstance& instance;
    KvParamsManager* params;
    MainMenu mainMenu;
    KvSnapshotsAnimated snapshotsHolder;
    LumentropeView view;
    HintBar hintBar;
    LMt_ResizingCorner corner;
    SharedKorvalinderLook look;
    int currentBaseHeight = -1;
    LmtFftSettingsWindowHolder analyserSettings;   // its window closes first

    // Once a frame: what the system sent that waits unread (the area a closed popup menu
    // uncovered, to be painted again) is read now rather than at the next move of the pointer.
    juce::VBlankAttachment systemEventsReader { this, [this] { NativeWindowState::readEventsLeftWaiting (*this); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumentropeAudioProcessorEditor)
};
