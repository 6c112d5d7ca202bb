// The menu bar's popups, the preset warnings and the preset file dialogs as windows on a
// screen (CTest runs these under xvfb-run): they open, JUCE's own file dialog chooses and
// lists presets where no native one exists, and closing the editor with any of them open
// leaves no modal window, no open gesture and PopupMenuOpened false.

#include "support/EditorRig.h"
#include "support/MouseEvents.h"
#include "support/SimulatedHidSession.h"
#include "support/TemporaryHome.h"
#include "support/TolerateXErrors.h"
#include "core/PresetFiles.h"
#include "widgets/DeviceComponent.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    template <class Type>
    Type* findChild (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;

        for (auto* child : root.getChildren())
            if (auto* found = findChild<Type> (*child))
                return found;

        return nullptr;
    }

    juce::TextButton* findButton (juce::Component& root, const juce::String& text)
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (&root); b != nullptr && b->getButtonText() == text)
            return b;

        for (auto* child : root.getChildren())
            if (auto* found = findButton (*child, text))
                return found;

        return nullptr;
    }

    int numModal()      { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    juce::Component* topModal()
    {
        return numModal() > 0 ? juce::ModalComponentManager::getInstance()->getModalComponent (0) : nullptr;
    }

    struct MenuUnderDisplay : ::testing::Test
    {
        void SetUp() override
        {
            if (! haveDisplay())
                GTEST_SKIP() << "no display";

            rig = std::make_unique<EditorRig>();
            showEditor();
        }

        // A popup closes at once while none of the process's windows has the focus (the
        // user went to another application): the editor's window gets it, as a click would
        // give it.
        void showEditor()
        {
            rig->editor->addToDesktop (0);
            rig->editor->setVisible (true);
            pumpMessages (50);

            if (auto* peer = rig->editor->getPeer())
                peer->grabFocus();

            pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 1000);
        }

        void TearDown() override
        {
            rig.reset();
            pumpMessages (50);
        }

        MainMenu& menu()    { return rig->editor->getMainMenu(); }

        /** Closes the editor and checks that nothing it opened is left behind. */
        void closeEditorAndExpectNothingLeft()
        {
            rig->editor.reset();
            pumpUntil ([] { return numModal() == 0; }, 3000);
            pumpMessages (50);

            EXPECT_EQ (numModal(), 0);
            EXPECT_FALSE ((bool) rig->params.getNonAutomatableParam (POPUPMENUOPENED));

            for (int index = 0; index <= SNAPSHOT; ++index)
                EXPECT_FALSE (rig->params.isGestureOpen (index)) << index;

            EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        }

        TemporaryHome home;
        SimulatedHidSession session;
        std::unique_ptr<EditorRig> rig;
    };
}

TEST_F (MenuUnderDisplay, EveryPopupOpensAndClosingTheEditorLeavesNoneOpen)
{
    session->addUnit (42);

    const std::function<void()> openers[] {
        [this] { menu().showSettingsMenu(); },
        [this] { menu().showPresetMenu(); },
        [this]
        {
            rig->params.setNonAutomatableParam (nullptr, CAN_PASTE, true);
            auto& paste = *menu().getMenuButton (KvMainMenu::pasteButtonIndex);
            const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
            paste.mouseDown (mouseEvent (paste, { 5.0f, 5.0f }, right));
            paste.mouseUp (mouseEvent (paste, { 5.0f, 5.0f }, right));
        },
        [this]
        {
            pumpUntil ([] { return ! LumentropeHidManager::getInstance()->getConnectionList().empty(); });
            menu().openDeviceSelector();
        },
    };

    for (size_t i = 0; i < std::size (openers); ++i)
    {
        SCOPED_TRACE (i);

        if (rig->editor == nullptr)
        {
            rig->openEditor();
            showEditor();
        }

        // A snapshot arrow held down as well.
        auto& up = menu().getSnapshotUpButton();
        up.mouseDown (mouseEvent (up, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));

        openers[i]();
        pumpMessages (100);
        ASSERT_GT (numModal(), 0) << "the popup is on screen";

        closeEditorAndExpectNothingLeft();
    }
}

TEST_F (MenuUnderDisplay, TheSelectorOpensUnderTheUsbIconAndForgetsItsRowsWhenClosed)
{
    // Left detached on purpose, so that the instance does not ask for the selector itself
    // every second while two free units wait.
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    session->addUnit (42);
    session->addUnit (512);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 2; }));

    for (bool stripShown : { false, true })
    {
        rig->params.setNonAutomatableParam (nullptr, SNAPSHOT_VISIBLE, stripShown);
        menu().openDeviceSelector();
        pumpMessages (100);
        EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 2);

        // Its rows lie in the root view, right below the bar or the strip, at the USB icon.
        auto* row = dynamic_cast<DeviceComponent*> (findChild<DeviceComponent> (rig->editor->getView()));
        ASSERT_NE (row, nullptr);
        const auto rowArea = row->getScreenBounds();
        const auto usb = menu().getUsbButton().getScreenBounds();
        const auto viewTop = rig->editor->getView().getScreenBounds().getY();
        EXPECT_NEAR (rowArea.getY(), juce::jmax (usb.getBottom(), viewTop), 3) << stripShown;
        EXPECT_GT (rowArea.getRight(), usb.getX()) << stripShown;
        EXPECT_LE (rowArea.getRight(), rig->editor->getScreenBounds().getRight());

        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpUntil ([this] { return menu().getDeviceMenuLook().rowCount == 0; }, 3000));
        EXPECT_EQ (juce::PopupMenu::MenuItemIterator (*menu().getDeviceMenu()).next(), false);
    }
}

TEST_F (MenuUnderDisplay, WithNoUnitKnownAClickOnTheUsbIconOpensAnEmptySelectorUnderIt)
{
    ASSERT_TRUE (LumentropeHidManager::getInstance()->getConnectionList().empty());
    ASSERT_EQ (numModal(), 0);

    auto& usb = menu().getUsbButton();
    usb.mouseDown (mouseEvent (usb, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    usb.mouseUp (mouseEvent (usb, { 5.0f, 5.0f }));
    pumpMessages (100);

    ASSERT_GT (numModal(), 0) << "the selector is on screen";
    auto* popup = topModal();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 0);
    EXPECT_EQ (findChild<DeviceComponent> (*popup), nullptr);

    // Under the icon, inside the editor.
    const auto area = popup->getScreenBounds();
    const auto icon = usb.getScreenBounds();
    const auto viewTop = rig->editor->getView().getScreenBounds().getY();
    EXPECT_NEAR (area.getY(), juce::jmax (icon.getBottom(), viewTop), 3);
    EXPECT_GT (area.getRight(), icon.getX());
    EXPECT_FALSE (area.isEmpty());

    // A click outside closes it like any popup.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([] { return numModal() == 0; }, 3000));
    closeEditorAndExpectNothingLeft();
}

TEST_F (MenuUnderDisplay, AnUnreadablePresetWarnsOverTheEditorAndTheWarningGoesWithIt)
{
    const auto broken = getPresetFolder().getChildFile ("Broken.kvrp");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    menu().refreshPresetList();

    EXPECT_FALSE (menu().loadPreset (broken.getFullPathName()));
    pumpMessages (50);

    auto* box = dynamic_cast<juce::AlertWindow*> (topModal());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "The preset file could not be opened.");
    EXPECT_EQ (menu().getPresetButton().getText(), "Default");

    closeEditorAndExpectNothingLeft();
}

TEST_F (MenuUnderDisplay, JucesOwnSaveDialogListsThePresetsAndSavesTheOneNamed)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native file dialog is installed";

    ASSERT_TRUE (juce::File (getDefaultPresetFile()).existsAsFile());   // made on the first start
    rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, 3.5f);

    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 2000));

    auto& dialog = *topModal();
    auto* browser = findChild<juce::FileBrowserComponent> (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), getPresetFolder());
    EXPECT_TRUE (browser->isFileSuitable (juce::File (getDefaultPresetFile())));   // existing presets are listed

    browser->setFileName ("Mine");
    auto* save = findButton (dialog, browser->getActionVerb());
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    const auto mine = getPresetFolder().getChildFile ("Mine.kvrp");
    ASSERT_TRUE (pumpUntil ([&] { return mine.existsAsFile(); }, 2000));
    pumpMessages (50);

    EXPECT_EQ (rig->params.getNonAutomatableParam (SELECTED_PRESET).toString(), mine.getFullPathName());
    EXPECT_EQ (menu().getPresetButton().getText(), "Mine");
    EXPECT_EQ (numModal(), 0);
}

// JUCE's dialog asks about the name as typed; the preset ending is added afterwards, and the
// plug-in asks about that file in the dialog's own words. Cancel writes nothing.
TEST_F (MenuUnderDisplay, JucesOwnSaveDialogAsksBeforeANameWithoutItsEndingOverwritesAPreset)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native file dialog is installed";

    const juce::File preset (getDefaultPresetFile());
    ASSERT_TRUE (preset.existsAsFile());
    juce::MemoryBlock original;
    preset.loadFileAsData (original);
    rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, 3.5f);

    for (const auto* typed : { "Default", "Default.v2" })
    {
        SCOPED_TRACE (typed);
        menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
        ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 2000));

        auto& dialog = *topModal();
        auto* browser = findChild<juce::FileBrowserComponent> (dialog);
        ASSERT_NE (browser, nullptr);
        browser->setFileName (typed);
        findButton (dialog, browser->getActionVerb())->triggerClick();

        ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr; }, 2000));
        auto& question = *topModal();
        EXPECT_EQ (question.getName(), "File already exists");
        auto* cancel = findButton (question, "Cancel");
        ASSERT_NE (cancel, nullptr);
        ASSERT_NE (findButton (question, "Overwrite"), nullptr);
        cancel->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return numModal() == 0; }, 2000));

        juce::MemoryBlock now;
        preset.loadFileAsData (now);
        EXPECT_TRUE (now == original);
    }

    // Overwrite writes it.
    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 2000));
    auto* browser = findChild<juce::FileBrowserComponent> (*topModal());
    browser->setFileName ("Default");
    findButton (*topModal(), browser->getActionVerb())->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr; }, 2000));
    findButton (*topModal(), "Overwrite")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { juce::MemoryBlock now; preset.loadFileAsData (now); return ! (now == original); }, 2000));
    EXPECT_EQ (rig->params.getNonAutomatableParam (SELECTED_PRESET).toString(), preset.getFullPathName());
    EXPECT_EQ (numModal(), 0);

    // Asked, and the editor closed meanwhile: the question goes with it, nothing is written.
    juce::MemoryBlock written;
    preset.loadFileAsData (written);
    rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, -1.5f);
    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 2000));
    browser = findChild<juce::FileBrowserComponent> (*topModal());
    browser->setFileName ("Default");
    findButton (*topModal(), browser->getActionVerb())->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr; }, 2000));

    closeEditorAndExpectNothingLeft();
    juce::MemoryBlock after;
    preset.loadFileAsData (after);
    EXPECT_TRUE (after == written);
}

TEST_F (MenuUnderDisplay, ClosingTheEditorWithAFileDialogOpenClosesIt)
{
    for (auto item : { MainMenu::loadPresetFromFileItem, MainMenu::savePresetToFileItem })
    {
        if (rig->editor == nullptr)
            rig->openEditor();

        menu().handleSettingsMenuResult (item);
        ASSERT_TRUE (pumpUntil ([] { return numModal() > 0 || juce::FileChooser::isPlatformDialogAvailable(); }, 2000));

        closeEditorAndExpectNothingLeft();
        EXPECT_EQ (rig->instance.getPresetChooser(), nullptr);
    }
}
