#pragma once

#include "widgets/KvLookAndFeel.h"
#include <functional>

/**
    The menu bar base that products subclass: the bar and its "Snapshot:" toggle, three
    hooks the product fills (settings popup, its result, device selector), and the
    snapshot stepper's index.

    This holds the least of the bar that the editor needs: the bar's background, the
    "Snapshot:" button and the hooks. The bar's other buttons come with the menu-bar
    widgets.

    Threads: message thread.
*/
class KvMainMenu  : public juce::Component
{
public:
    KvMainMenu();
    ~KvMainMenu() override;

    virtual void showSettingsMenu() {}
    virtual void handleSettingsMenuResult (int itemId)   { juce::ignoreUnused (itemId); }
    virtual void openDeviceSelector() {}

    /** The stepper's index := value clamped to 0..31; onSnapshotChanged is not called. */
    void setSnapshotIndex (int index);
    int getSnapshotIndex() const noexcept   { return snapshotIndex; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (int)> onSnapshotChanged;
    std::function<void()> onSnapshotsButtonClicked;

    juce::TextButton& getSnapshotsButton() noexcept     { return snapshotsButton; }

    /** Design height of the bar. */
    static constexpr int barHeight = 31;

protected:
    KvColourScheme colourScheme;

private:
    juce::TextButton snapshotsButton { "Snapshot:" };
    int snapshotIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainMenu)
};
