#pragma once

#include "widgets/Kv_ComponentWithHint.h"
#include "widgets/MenuBarShapeButton.h"
#include "widgets/MenuBarTextButton.h"
#include "widgets/MenuBarUsbButton.h"
#include <functional>

/**
    The menu bar base that products subclass: the settings icon, the edit group centred in
    the bar (undo, redo, "Snapshot:", the snapshot stepper, "Copy", "Paste", "Reset") and
    the USB icon, and three hooks the product fills (the settings popup, its result, the
    device selector). The stepper walks the snapshot index 0..31 and shows it as 1..32.

    The seven buttons are reached by position (getMenuButton): 0 settings, 1 undo, 2 redo,
    3 "Copy", 4 "Paste", 5 "Reset", 6 USB.

    Threads: message thread.
*/
class KvMainMenu  : public juce::Component
{
public:
    enum MenuButtonIndex { settingsButtonIndex = 0, undoButtonIndex, redoButtonIndex,
                           copyButtonIndex, pasteButtonIndex, resetButtonIndex, usbButtonIndex };

    KvMainMenu();
    ~KvMainMenu() override;

    virtual void showSettingsMenu() {}
    virtual void handleSettingsMenuResult (int itemId)   { juce::ignoreUnused (itemId); }
    virtual void openDeviceSelector() {}

    /** The stepper's index := value clamped to 0..31, shown as index + 1; onSnapshotChanged
        is not called. */
    void setSnapshotIndex (int index);
    int getSnapshotIndex() const noexcept   { return snapshotIndex; }

    /** Entry index of the seven menu buttons (no range check). */
    MenuBarButton* getMenuButton (int index) const      { return menuButtons.getUnchecked (index); }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (int)> onSnapshotChanged;
    std::function<void()> onSnapshotsButtonClicked;

    Kv_ComponentWithHint<MenuBarTextButton>& getSnapshotsButton() noexcept          { return snapshotsButton; }
    Kv_ComponentWithHint<MenuBarShapeButton>& getSnapshotDownButton() noexcept      { return snapshotDownButton; }
    Kv_ComponentWithHint<MenuBarTextButton>& getSnapshotNumberButton() noexcept     { return snapshotNumberButton; }
    Kv_ComponentWithHint<MenuBarShapeButton>& getSnapshotUpButton() noexcept        { return snapshotUpButton; }
    MenuBarUsbButton& getUsbButton() const      { return static_cast<MenuBarUsbButton&> (*getMenuButton (usbButtonIndex)); }

    /** Design height of the bar. */
    static constexpr int barHeight = 31;

protected:
    /** The scheme of the bar's look, or the defaults. */
    KvColourScheme getColourScheme();

    juce::Colour barTop, barBottom;

private:
    void stepSnapshot (int delta);

    juce::OwnedArray<MenuBarButton> menuButtons;
    Kv_ComponentWithHint<MenuBarTextButton> snapshotsButton;
    Kv_ComponentWithHint<MenuBarShapeButton> snapshotDownButton;
    Kv_ComponentWithHint<MenuBarTextButton> snapshotNumberButton;
    Kv_ComponentWithHint<MenuBarShapeButton> snapshotUpButton;
    int snapshotIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainMenu)
};
