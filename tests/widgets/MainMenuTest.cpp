// The editor's menu bar: its buttons and what they write or post, the settings popup, and
// the preset group. The popups are built and their items chosen as the user would choose
// them, without putting them on a screen.

#include "support/EditorRig.h"
#include "support/FolderTimes.h"
#include "support/FreedInode.h"
#include "support/HeldWalk.h"
#include "support/MouseEvents.h"
#include "support/ParameterRecorders.h"
#include "support/RecordingPresetDialogs.h"
#include "support/StateBlocks.h"
#include "support/TemporaryHome.h"
#include "core/FolderReveal.h"
#include "core/KvFileReplace.h"
#include "core/PresetFiles.h"
#include "core/constants/CommandIds.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>

using namespace lmt::test;

namespace
{
    /** Every command the queue offers, before the menu and the store see it. */
    struct CommandLog  : public CommandListener
    {
        explicit CommandLog (CommandManager& m) : manager (m)     { manager.addCommandListener (this); }
        ~CommandLog() override                                  { manager.removeCommandListener (this); }

        bool commandReceived (const KvCommand& command) override
        {
            names.add (command.name.toString());
            return false;
        }

        CommandManager& manager;
        juce::StringArray names;
    };

    /** One line per item: its text (or "--" for a separator, "# name" for a section
        header, "name >" for a submenu), its id and "ticked" or "disabled" where so. */
    juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                lines.add ("--");
            else if (item.isSectionHeader)
                lines.add ("# " + item.text);
            else if (item.subMenu != nullptr)
                lines.add (item.text + " > " + describe (*item.subMenu).joinIntoString (" | "));
            else
                lines.add (item.text + " " + juce::String (item.itemID) + (item.isTicked ? " ticked" : "")
                             + (item.isEnabled ? "" : " disabled"));
        }

        return lines;
    }

    /** The item with that text, searched through the submenus too. */
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    struct MainMenuFixture : ::testing::Test
    {
        TemporaryHome home;
        RecordingPresetDialogs dialogs;
        EditorRig rig;
        MainMenu& menu() { return rig.editor->getMainMenu(); }

        void click (juce::Component& b, juce::ModifierKeys held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        {
            b.mouseEnter (mouseEvent (b, { 5.0f, 5.0f }));
            b.mouseDown (mouseEvent (b, { 5.0f, 5.0f }, held));
            b.mouseUp (mouseEvent (b, { 5.0f, 5.0f }, held));
            b.mouseExit (mouseEvent (b, { 5.0f, 50.0f }));
            pumpMessages (5);
        }
    };

    using MainMenuBar = MainMenuFixture;
    using SettingsMenu = MainMenuFixture;

    struct PresetMenu : MainMenuFixture
    {
        PresetMenu()
        {
            // The default preset the editor makes on its first start is not wanted here: it is
            // deleted once made (however late a busy machine makes it).
            pumpUntil ([] { return juce::File (getDefaultPresetFile()).existsAsFile(); }, 60000);
            pumpMessages (20);
            juce::File (getDefaultPresetFile()).deleteFile();

            // Presets written by this plug-in, some in sub-folders, and one that reads as nothing.
            rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 4.0f);
            write ("Mastering/Bright.kvrp");
            rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, -2.0f);
            write ("Mix.final.kvrp");
            write ("Zed.kvrp");
            getPresetFolder().getChildFile ("Empty").createDirectory();
            getPresetFolder().getChildFile ("Broken.kvrp").replaceWithText ("not a preset");
            rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 0.0f);
            listPresets();
        }

        /** The menu's list read again, as opening the menu reads it, and then waited for until
            the walk of the folders has listed them and the menu took that listing: the menu
            itself waits only a moment for the walk, and a busy machine takes longer. */
        void listPresets()
        {
            menu().refreshPresetList();
            auto& listing = rig.instance.getPresetListing();
            const auto request = listing.requestCheck (0, PresetListing::Answer::everything);
            ASSERT_TRUE (pumpUntil ([&]
            {
                const auto walked = listing.getListing();
                return listing.hasChecked (request, PresetListing::Answer::everything)
                    && walked != nullptr && menu().getPresetFiles() == walked->files;
            }, 60000)) << "the walk of the preset folders, or the menu's taking of it, did not end";
        }

        void write (const juce::String& relativePath)
        {
            juce::MemoryBlock state;
            rig.instance.getStateInformation (state);
            ASSERT_TRUE (KvFileReplace::replaceContent (getPresetFolder().getChildFile (relativePath), state).wasOk());
        }

        juce::String path (const juce::String& relativePath) const     { return getPresetFolder().getChildFile (relativePath).getFullPathName(); }

        void choose (const juce::String& text)
        {
            const auto presets = menu().createPresetMenu();
            auto* item = findItem (*presets, text);
            ASSERT_NE (item, nullptr) << text;
            item->action();
            ASSERT_TRUE (choiceFinished()) << text;
            pumpMessages (20);
        }

        // Until a preset chosen whose folders moved was looked for (a hang check).
        bool choiceFinished()     { return pumpUntil ([this] { return ! menu().isChoicePending(); }, 60000); }
    };
}

//==============================================================================
TEST_F (MainMenuBar, ButtonsSitAtTheirDesignPositions)
{
    auto& m = menu();
    EXPECT_EQ (m.getAButton().getBounds(), juce::Rectangle<int> (1125, 0, 31, 31));
    EXPECT_EQ (m.getBButton().getBounds(), juce::Rectangle<int> (1156, 0, 31, 31));
    EXPECT_EQ (m.getPresetButton().getWidth(), 212);

    // The preset name is centred between the settings icon and the undo icon.
    const auto undoX = m.getMenuButton (KvMainMenu::undoButtonIndex)->getX();
    EXPECT_EQ (m.getPresetButton().getX(), (int) (31.0f + ((float) undoX - 31.0f - 212.5f) * 0.5f));
    EXPECT_EQ (m.getPresetPrevButton().getRight(), m.getPresetButton().getX());
    EXPECT_EQ (m.getPresetNextButton().getX(), m.getPresetButton().getRight());

    // Analyser settings halfway between "Reset" and "A", the power icon left of it.
    const auto resetRight = m.getMenuButton (KvMainMenu::resetButtonIndex)->getRight();
    EXPECT_EQ (m.getAnalyserSettingsButton().getBounds(), juce::Rectangle<int> (resetRight + (1125 - resetRight) / 2, 0, 25, 31));
    EXPECT_EQ (m.getAnalyserPowerButton().getRight(), m.getAnalyserSettingsButton().getX());
    EXPECT_EQ (m.getAnalyserPowerButton().getWidth(), 40);
    EXPECT_EQ (m.getAuditionButton().getX(), m.getAnalyserPowerButton().getX() - 19 - 50);
    EXPECT_EQ (m.getAuditionButton().getTitle(), "Audition");
}

TEST_F (MainMenuBar, EditButtonsPostTheirCommandsAndFollowWhatTheyMayDo)
{
    CommandLog log (rig.instance);
    auto& undo = *menu().getMenuButton (KvMainMenu::undoButtonIndex);

    rig.setNonAutomatable (CAN_UNDO, false);
    EXPECT_FALSE (undo.isEnabled());
    click (undo);
    pumpMessages (20);
    EXPECT_TRUE (log.names.isEmpty());   // drawn disabled, and no click gets through

    rig.setNonAutomatable (CAN_UNDO, true);
    rig.setNonAutomatable (CAN_REDO, true);
    rig.setNonAutomatable (CAN_PASTE, true);

    for (auto index : { KvMainMenu::undoButtonIndex, KvMainMenu::redoButtonIndex, KvMainMenu::copyButtonIndex,
                        KvMainMenu::pasteButtonIndex, KvMainMenu::resetButtonIndex })
        click (*menu().getMenuButton (index));

    pumpMessages (50);
    EXPECT_EQ (log.names, (juce::StringArray { "undo", "redo", "copy", "paste", "resetPreset" }));
}

TEST_F (MainMenuBar, ARightClickOnPastePostsNothingUntilPasteToAllIsChosen)
{
    CommandLog log (rig.instance);
    rig.setNonAutomatable (CAN_PASTE, true);
    auto& paste = *menu().getMenuButton (KvMainMenu::pasteButtonIndex);

    click (paste, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    pumpMessages (20);
    EXPECT_TRUE (log.names.isEmpty());
    ASSERT_NE (menu().getPasteMenu(), nullptr);
    EXPECT_EQ (describe (*menu().getPasteMenu()), juce::StringArray { "Paste to all snapshots -1" });

    findItem (*menu().getPasteMenu(), "Paste to all snapshots")->action();
    pumpMessages (20);
    EXPECT_EQ (log.names, juce::StringArray { "pasteToAll" });

    // Disabled while there is nothing to paste.
    rig.setNonAutomatable (CAN_PASTE, false);
    EXPECT_FALSE (paste.isEnabled());
}

TEST_F (MainMenuBar, TheSnapshotArrowsStepInOneGestureAndFollowTheHost)
{
    HostEventLog host (*rig.instance.getParameters()[SNAPSHOT]);
    auto& down = menu().getSnapshotDownButton();

    // At snapshot 1 the left arrow still opens and closes a gesture and writes 0 again.
    click (down);
    EXPECT_EQ (menu().getSnapshotNumberButton().getText(), "1");
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "end" }));
    EXPECT_FALSE (rig.params.isGestureOpen (SNAPSHOT));

    click (menu().getSnapshotUpButton());
    EXPECT_EQ (rig.params.getAutomatableParam (SNAPSHOT), 1.0f);
    EXPECT_EQ (menu().getSnapshotNumberButton().getText(), "2");
    EXPECT_EQ (host.count ("begin"), 2);
    EXPECT_EQ (host.count ("end"), 2);

    // The host's change shows, and the strip's selection follows too.
    rig.params.setAutomatableParam (nullptr, SNAPSHOT, 17.0f);
    EXPECT_EQ (menu().getSnapshotNumberButton().getText(), "18");
    EXPECT_TRUE (rig.editor->getSnapshotsHolder().strip.getButton (17).getToggleState());

    // An arrow held while the editor closes: the gesture still ends. (The store's own
    // gesture around a snapshot change closes once the change has been applied.)
    pumpMessages (50);
    ASSERT_FALSE (rig.params.isGestureOpen (SNAPSHOT));
    menu().getSnapshotUpButton().mouseDown (mouseEvent (menu().getSnapshotUpButton(), { 5.0f, 5.0f },
                                                        juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_TRUE (rig.params.isGestureOpen (SNAPSHOT));
    rig.editor.reset();
    pumpMessages (50);
    EXPECT_FALSE (rig.params.isGestureOpen (SNAPSHOT));
}

TEST_F (MainMenuBar, MemoryAndIconButtonsWriteTheirValuesAndShowThem)
{
    NonAutomatableWrites writes (rig.params, { HARDWARE_AB, ANALYSER_ON_OFF, AUDITING_OPTION, ANALYSER_SETTINGS_WINDOW_OPEN });

    click (menu().getBButton());
    EXPECT_EQ ((int) rig.nonAutomatable (HARDWARE_AB), 1);
    EXPECT_TRUE (menu().getBButton().getToggleState());
    EXPECT_FALSE (menu().getAButton().getToggleState());

    // "A" while A is active writes 0 again and changes nothing shown.
    click (menu().getAButton());
    click (menu().getAButton());
    EXPECT_EQ (writes.of (HARDWARE_AB), (std::vector<juce::var> { 1, 0, 0 }));
    EXPECT_TRUE (menu().getAButton().getToggleState());
    EXPECT_FALSE (menu().getBButton().getToggleState());

    const bool analyserWasOn = (bool) rig.nonAutomatable (ANALYSER_ON_OFF);
    click (menu().getAnalyserPowerButton());
    EXPECT_EQ ((bool) rig.nonAutomatable (ANALYSER_ON_OFF), ! analyserWasOn);

    click (menu().getAuditionButton());
    EXPECT_TRUE ((bool) rig.nonAutomatable (AUDITING_OPTION));
    // The gear asks for the settings window; where no window can open (no display) the
    // editor's window holder writes false again at once.
    click (menu().getAnalyserSettingsButton());
    const auto settingsWrites = writes.of (ANALYSER_SETTINGS_WINDOW_OPEN);
    ASSERT_FALSE (settingsWrites.empty());
    EXPECT_TRUE ((bool) settingsWrites.front());

    // Written from elsewhere, the icons follow.
    rig.setNonAutomatable (AUDITING_OPTION, false);
    rig.setNonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN, false);
    rig.setNonAutomatable (HARDWARE_AB, 1);
    EXPECT_FALSE (menu().getAuditionButton().getToggleState());
    EXPECT_FALSE (menu().getAnalyserSettingsButton().getToggleState());
    EXPECT_TRUE (menu().getBButton().getToggleState());
}

TEST_F (MainMenuBar, HoveringNamesWhatEachControlSets)
{
    const struct { juce::Component* control; int index, value; } cases[] {
        { &menu().getPresetButton(), NON_AUTOMATABLE_PARAM_ID, SELECTED_PRESET },
        { &menu().getAButton(), NON_AUTOMATABLE_PARAM_ID, HARDWARE_AB },
        { &menu().getSnapshotsButton(), NON_AUTOMATABLE_PARAM_ID, SNAPSHOT_VISIBLE },
        { &menu().getSnapshotNumberButton(), AUTOMATABLE_PARAM_ID, SNAPSHOT },
        { &menu().getSnapshotUpButton(), AUTOMATABLE_PARAM_ID, SNAPSHOT },
        { &menu().getAnalyserPowerButton(), NON_AUTOMATABLE_PARAM_ID, ANALYSER_ON_OFF },
        { &menu().getAnalyserSettingsButton(), NON_AUTOMATABLE_PARAM_ID, ANALYSER_SETTINGS_WINDOW_OPEN },
        { &menu().getAuditionButton(), NON_AUTOMATABLE_PARAM_ID, AUDITING_OPTION },
    };

    for (auto& c : cases)
    {
        c.control->mouseEnter (mouseEvent (*c.control, { 5.0f, 5.0f }));
        EXPECT_EQ ((int) rig.nonAutomatable (c.index), c.value) << c.control->getName();
        c.control->mouseExit (mouseEvent (*c.control, { 5.0f, 50.0f }));
        EXPECT_EQ ((int) rig.nonAutomatable (c.index), -1);
    }
}

//==============================================================================
TEST_F (SettingsMenu, ListsItsItemsInOrderWithTheirTicks)
{
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    rig.setNonAutomatable (GRAPH_SCALE, 0);
    rig.setNonAutomatable (LEVEL_METER_TYPE, 1);
    rig.setNonAutomatable (ANALYSER_ON_OFF, true);
    rig.setNonAutomatable (SCALE_FACTOR, 1.15);   // a double: "100%" is still ticked

    const juce::StringArray expected {
        "Hide hints 302 ticked",
        "--",
        "Recall hardware settings 15",
        "Auto audition 17",
        "--",
        "# LEVEL METER",
        "Type > PEAK 200 | RMS 201 ticked",
        "Peak Hold > FAST 202 ticked | INF 203",
        juce::String ("Graph scale > ") + juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "6dB 205 | "
            + juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "15dB 204 ticked",
        "--",
        "Analyser Off 206",
        "Analyser settings 102",
        "--",
        "# GUI SIZE:",
        "50% 10",
        "75% 11",
        "100% 12 ticked",
        "--",
        "Plugin version: 1.3.3 build-05-22 100 disabled",
    };

    EXPECT_EQ (describe (*menu().createSettingsMenu (false)), expected);
    EXPECT_EQ ((int) std::count (expected.begin(), expected.end(), juce::String ("--")), 5);

    // With Shift held a sixth separator and the two file items come before the last one.
    const auto withShift = describe (*menu().createSettingsMenu (true));
    ASSERT_EQ (withShift.size(), expected.size() + 3);
    EXPECT_EQ (withShift[17], "--");
    EXPECT_EQ (withShift[18], "Save preset to file... 300");
    EXPECT_EQ (withShift[19], "Load preset from file... 301");
    EXPECT_EQ ((int) std::count (withShift.begin(), withShift.end(), juce::String ("--")), 6);   // six separators

    rig.setNonAutomatable (HINTS_VISIBLE, false);
    EXPECT_EQ (describe (*menu().createSettingsMenu (false))[0], "Show hints 302");
}

TEST_F (SettingsMenu, ChoicesWriteTheirValues)
{
    CommandLog log (rig.instance);

    // "Hide hints" writes false with no source: the editor hides the hint bar.
    rig.setNonAutomatable (HINTS_VISIBLE, true);
    menu().handleSettingsMenuResult (MainMenu::hintsItem);
    EXPECT_FALSE ((bool) rig.nonAutomatable (HINTS_VISIBLE));
    EXPECT_FALSE (rig.editor->getHintBar().isVisible());

    menu().handleSettingsMenuResult (MainMenu::guiSize75Item);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (1000, 590));
    menu().handleSettingsMenuResult (MainMenu::guiSize50Item);
    EXPECT_EQ ((double) rig.nonAutomatable (SCALE_FACTOR), (double) 0.85f);
    EXPECT_EQ (rig.size(), juce::Rectangle<int> (850, 502));

    const struct { int item, index, value; } writes[] {
        { MainMenu::meterRmsItem, LEVEL_METER_TYPE, 1 }, { MainMenu::meterPeakItem, LEVEL_METER_TYPE, 0 },
        { MainMenu::peakHoldInfItem, LEVEL_METER_PH_TIME, 1 }, { MainMenu::peakHoldFastItem, LEVEL_METER_PH_TIME, 0 },
        { MainMenu::graphScale6Item, GRAPH_SCALE, 1 }, { MainMenu::graphScale15Item, GRAPH_SCALE, 0 },
    };

    for (auto w : writes)
    {
        menu().handleSettingsMenuResult (w.item);
        EXPECT_EQ ((int) rig.nonAutomatable (w.index), w.value) << w.item;
    }

    menu().handleSettingsMenuResult (MainMenu::autoAuditionItem);
    EXPECT_TRUE ((bool) rig.nonAutomatable (AUDITING_OPTION));
    EXPECT_TRUE (menu().getAuditionButton().getToggleState());

    const bool analyser = (bool) rig.nonAutomatable (ANALYSER_ON_OFF);
    menu().handleSettingsMenuResult (MainMenu::analyserOnOffItem);
    EXPECT_EQ ((bool) rig.nonAutomatable (ANALYSER_ON_OFF), ! analyser);
    EXPECT_EQ (menu().getAnalyserPowerButton().getToggleState(), ! analyser);   // no source: the menu hears it too

    // "Analyser settings" opens the window through its value, once.
    NonAutomatableWrites windowWrites (rig.params, { ANALYSER_SETTINGS_WINDOW_OPEN });
    menu().handleSettingsMenuResult (MainMenu::analyserSettingsItem);
    menu().handleSettingsMenuResult (MainMenu::analyserSettingsItem);
    EXPECT_EQ (windowWrites.of (ANALYSER_SETTINGS_WINDOW_OPEN), std::vector<juce::var> { true });
    EXPECT_TRUE (menu().getAnalyserSettingsButton().getToggleState());

    menu().handleSettingsMenuResult (MainMenu::recallHardwareItem);
    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    menu().handleSettingsMenuResult (MainMenu::loadPresetFromFileItem);
    menu().handleSettingsMenuResult (0);
    menu().handleSettingsMenuResult (MainMenu::versionItem);
    pumpMessages (50);
    EXPECT_EQ (log.names, (juce::StringArray { "revertHardwareSettings", "Save hidden preset", "Load hidden preset" }));
}

TEST_F (MainMenuBar, ClosingTheEditorClosesTheAnalyserSettingsWindowsValue)
{
    rig.setNonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN, true);
    rig.editor.reset();
    EXPECT_FALSE ((bool) rig.nonAutomatable (ANALYSER_SETTINGS_WINDOW_OPEN));
}

//==============================================================================
TEST_F (PresetMenu, ListsSubFoldersFirstAndNamesWithoutTheLastEnding)
{
    const auto items = describe (*menu().createPresetMenu());
    ASSERT_GE (items.size(), 6);

    // The empty folder is left out; "Broken" is listed (it is only found out when loaded).
    EXPECT_TRUE (items[0].startsWith ("Mastering > Bright ")) << items[0];
    EXPECT_TRUE (items[1].startsWith ("Broken ")) << items[1];
    EXPECT_TRUE (items[2].startsWith ("Mix.final ")) << items[2];
    EXPECT_TRUE (items[3].startsWith ("Zed ")) << items[3];
    EXPECT_EQ (items[4], "--");

    juce::StringArray actions;
    for (int i = 5; i < items.size(); ++i)
        actions.add (items[i].upToLastOccurrenceOf (" ", false, false));

    EXPECT_EQ (actions, (juce::StringArray { "Save", "Save as...", "Save as default", "Open preset from file...",
                                             "Show preset folder..." }));
    EXPECT_EQ (MainMenu::presetDisplayName ("/x/y/Mix.final.kvrp"), "Mix.final");
}

TEST_F (PresetMenu, ALoadedPresetShowsItsNameAndAChangeMarksIt)
{
    choose ("Bright");
    auto& name = menu().getPresetButton();
    EXPECT_EQ (name.getText(), "Bright");
    EXPECT_FALSE (name.isItalic());
    EXPECT_EQ (rig.nonAutomatable (SELECTED_PRESET).toString(), path ("Mastering/Bright.kvrp"));
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), 4.0f);
    EXPECT_TRUE (menu().isPresetClean());

    // A knob turned after the load.
    rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, 3.0f);
    EXPECT_EQ (name.getText(), "*Bright");
    EXPECT_TRUE (name.isItalic());

    // Chosen again: clean again, as SELECTED PRESET is written even when it is the same.
    choose ("Bright");
    EXPECT_EQ (name.getText(), "Bright");
    EXPECT_FALSE (name.isItalic());

    // A snapshot step marks it like any change.
    menu().getSnapshotUpButton().triggerClick();
    pumpMessages (10);
    EXPECT_EQ (name.getText(), "*Bright");
}

TEST_F (PresetMenu, AnUnreadablePresetKeepsThePreviousNameAndSelection)
{
    choose ("Mix.final");
    ASSERT_EQ (menu().getPresetButton().getText(), "Mix.final");
    const auto selected = rig.nonAutomatable (SELECTED_PRESET);
    const auto index = menu().getPresetIndex();

    NonAutomatableWrites writes (rig.params, { SELECTED_PRESET });
    choose ("Broken");

    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].getTitle(), "The preset file could not be opened.");
    EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");
    EXPECT_EQ (menu().getPresetIndex(), index);
    EXPECT_EQ (rig.nonAutomatable (SELECTED_PRESET), selected);
    EXPECT_TRUE (writes.writes.empty());

    // "Save" now writes the preset still shown, never the file that failed.
    rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, 5.0f);
    EXPECT_EQ (menu().getPresetButton().getText(), "*Mix.final");   // the failed load left nothing held
    choose ("Save");
    pumpMessages (50);
    EXPECT_EQ (getPresetFolder().getChildFile ("Broken.kvrp").loadFileAsString(), "not a preset");
}

TEST_F (PresetMenu, TheArrowsWalkTheListAsLastRead)
{
    const auto& files = menu().getPresetFiles();
    ASSERT_EQ (files.size(), 4);   // Bright, Broken, Mix.final, Zed
    EXPECT_EQ (files[0], path ("Mastering/Bright.kvrp"));

    choose ("Mix.final");
    ASSERT_EQ (menu().getPresetIndex(), 2);

    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Zed");

    // At the end the right arrow does nothing.
    NonAutomatableWrites writes (rig.params, { SELECTED_PRESET });
    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (writes.writes.empty());

    menu().getPresetPrevButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");

    // Left onto the broken one: stepped past to the one before it, with one warning.
    menu().getPresetPrevButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
    EXPECT_EQ (menu().getPresetIndex(), 0);
    EXPECT_EQ (dialogs.boxes.size(), 1u);

    // From index 1 the left arrow goes to 0, and at 0 loads nothing again.
    rig.setNonAutomatable (SELECTED_PRESET, path ("Broken.kvrp"));
    ASSERT_EQ (menu().getPresetIndex(), 1);
    menu().getPresetPrevButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetIndex(), 0);
    EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
    writes.writes.clear();
    menu().getPresetPrevButton().triggerClick();
    pumpMessages (20);
    EXPECT_TRUE (writes.writes.empty());
}

// Files that load nothing do not block the arrows: they are stepped past, in the arrow's
// direction, to the next that loads, and the user is told once.
TEST_F (PresetMenu, TheArrowsStepPastUnreadablePresetsWarningOnce)
{
    getPresetFolder().getChildFile ("Broken2.kvrp").replaceWithText ("not a preset either");
    listPresets();
    ASSERT_EQ (menu().getPresetFiles().size(), 5);   // Bright, Broken, Broken2, Mix.final, Zed

    choose ("Bright");
    rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 1.0f);

    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");
    EXPECT_EQ (menu().getPresetIndex(), 3);
    EXPECT_EQ (rig.nonAutomatable (SELECTED_PRESET).toString(), path ("Mix.final.kvrp"));
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), -2.0f);
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].getTitle(), "The preset file could not be opened.");
    EXPECT_TRUE (dialogs.boxes[0].getMessage().startsWith ("It could be corrupt"));
    EXPECT_TRUE (dialogs.boxes[0].getMessage().endsWith ("\n\n" + path ("Broken.kvrp"))) << dialogs.boxes[0].getMessage();

    menu().getPresetPrevButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
    EXPECT_EQ (dialogs.boxes.size(), 2u);

    // Nothing readable in that direction: the preset stays, still told once.
    getPresetFolder().getChildFile ("Mix.final.kvrp").replaceWithText ("broken now");
    getPresetFolder().getChildFile ("Zed.kvrp").replaceWithText ("broken now");
    const auto selected = rig.nonAutomatable (SELECTED_PRESET);
    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
    EXPECT_EQ (menu().getPresetIndex(), 0);
    EXPECT_EQ (rig.nonAutomatable (SELECTED_PRESET), selected);
    EXPECT_EQ (dialogs.boxes.size(), 3u);
}

// A preset deleted outside the plug-in says so, and the list is read again.
TEST_F (PresetMenu, AGonePresetSaysSoAndTheListIsReadAgain)
{
    choose ("Bright");
    ASSERT_TRUE (getPresetFolder().getChildFile ("Broken.kvrp").deleteFile());

    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].getTitle(), "The preset file could not be opened.");
    EXPECT_EQ (dialogs.boxes[0].getMessage(), path ("Broken.kvrp") + " no longer exists.");
    EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");

    // Read again: the menu waits a moment for the walk, and takes what a busy machine walks later.
    const juce::StringArray left { path ("Mastering/Bright.kvrp"), path ("Mix.final.kvrp"), path ("Zed.kvrp") };
    EXPECT_TRUE (pumpUntil ([&] { return menu().getPresetFiles() == left; }, 60000)) << menu().getPresetFiles().joinIntoString ("\n");
    EXPECT_EQ (menu().getPresetIndex(), 1);

    // Chosen from a menu built before it went: the same words, the list read again, the
    // current preset kept.
    const auto presets = menu().createPresetMenu();
    ASSERT_TRUE (getPresetFolder().getChildFile ("Zed.kvrp").deleteFile());
    auto* zed = findItem (*presets, "Zed");
    ASSERT_NE (zed, nullptr);
    zed->action();
    ASSERT_TRUE (choiceFinished());
    pumpMessages (20);
    ASSERT_EQ (dialogs.boxes.size(), 2u);
    EXPECT_EQ (dialogs.boxes[1].getMessage(), path ("Zed.kvrp") + " no longer exists.");
    EXPECT_TRUE (pumpUntil ([&] { return menu().getPresetFiles().size() == 2; }, 60000)) << menu().getPresetFiles().joinIntoString ("\n");
    EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");
    EXPECT_EQ (menu().getPresetIndex(), 1);
}

// The folders are read once per change, not per menu: opening the preset menu again, another
// editor, or the editor again reads no folder while they stay as they were. A preset another
// program copies in is listed at the next opening.
TEST_F (PresetMenu, OpeningMenusAndEditorsReadsTheFoldersOnlyWhenTheyChanged)
{
    auto& listing = rig.instance.getPresetListing();
    backdateFolders (home.folder, 3600);
    click (menu().getPresetButton());
    const auto walks = listing.getNumWalks();

    for (int opening = 0; opening < 3; ++opening)
    {
        click (menu().getPresetButton());
        ASSERT_NE (menu().getPresetMenu(), nullptr);
        EXPECT_NE (findItem (*menu().getPresetMenu(), "Zed"), nullptr);
    }

    rig.openEditor();
    EditorRig second;
    click (second.editor->getMainMenu().getPresetButton());
    listing.requestCheck (60000, PresetListing::Answer::everything);   // answered after every check the editors asked for
    EXPECT_EQ (listing.getNumWalks(), walks);
    EXPECT_EQ (second.editor->getMainMenu().getPresetFiles(), menu().getPresetFiles());

    ASSERT_TRUE (KvFileReplace::replaceContent (getPresetFolder().getChildFile ("Mastering/Copied.kvrp"),
                                                juce::MemoryBlock ("x", 1)).wasOk());
    const auto openedAt = juce::Time::getMillisecondCounterHiRes();
    click (menu().getPresetButton());
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - openedAt;

    // The menu waits a moment for the check; one that a busy machine did not answer in it shows
    // the list as it was, and the next menu, once the check is done, lists the copy.
    if (findItem (*menu().getPresetMenu(), "Copied") == nullptr && tookMs >= PresetListing::menuWaitMs)
    {
        std::cout << "[ the machine was too busy to check the folders in the menu's wait ("
                  << tookMs << " ms): the next menu is looked at ]" << std::endl;
        const auto request = listing.requestCheck (0, PresetListing::Answer::everything);
        ASSERT_TRUE (pumpUntil ([&] { return listing.hasChecked (request, PresetListing::Answer::everything); }, 60000));
        click (menu().getPresetButton());
    }

    EXPECT_EQ (listing.getNumWalks(), walks + 1);
    EXPECT_NE (findItem (*menu().getPresetMenu(), "Copied"), nullptr);
    EXPECT_TRUE (menu().getPresetFiles().contains (path ("Mastering/Copied.kvrp")));
}

// A folder renamed while the menu is open: its presets are still chosen from that menu, and
// load from where they stand now.
TEST_F (PresetMenu, AFolderRenamedWhileTheMenuIsOpenStillLoadsItsPresets)
{
    click (menu().getPresetButton());
    ASSERT_NE (menu().getPresetMenu(), nullptr);
    auto* bright = findItem (*menu().getPresetMenu(), "Bright");
    ASSERT_NE (bright, nullptr);

    ASSERT_TRUE (getPresetFolder().getChildFile ("Mastering").moveFileTo (getPresetFolder().getChildFile ("Mastered")));
    bright->action();
    ASSERT_TRUE (choiceFinished());
    pumpMessages (20);

    EXPECT_TRUE (dialogs.boxes.empty()) << (dialogs.boxes.empty() ? juce::String() : dialogs.boxes[0].getMessage());
    EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
    EXPECT_EQ (rig.nonAutomatable (SELECTED_PRESET).toString(), path ("Mastered/Bright.kvrp"));
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), 4.0f);
    EXPECT_EQ (menu().getPresetFiles().indexOf (path ("Mastered/Bright.kvrp")), menu().getPresetIndex());
}

// A folder deleted while the menu is open and another made, on the inode number it freed,
// holding a preset of the same name: the preset chosen from that menu is not loaded from the
// other folder. It is gone, says so, nothing loads, and the list is read again.
TEST_F (PresetMenu, AFolderMadeOnADeletedFoldersInodeIsNotTakenForIt)
{
    // Another preset of that name, of other values, to be put in the new folder.
    const auto other = home.folder.getChildFile ("Bright.kvrp");
    rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 7.0f);
    juce::MemoryBlock state;
    rig.instance.getStateInformation (state);
    ASSERT_TRUE (KvFileReplace::replaceContent (other, state).wasOk());
    choose ("Zed");
    ASSERT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), -2.0f);

    click (menu().getPresetButton());
    ASSERT_NE (menu().getPresetMenu(), nullptr);
    auto* bright = findItem (*menu().getPresetMenu(), "Bright");
    ASSERT_NE (bright, nullptr);

    const auto downloaded = getPresetFolder().getChildFile ("Downloaded");

    if (! makeOnFreedInode (getPresetFolder().getChildFile ("Mastering"), downloaded, home.folder.getChildFile ("spares")))
        std::cout << "[ the file system gave no folder the freed inode ]" << std::endl;

    ASSERT_TRUE (other.moveFileTo (downloaded.getChildFile ("Bright.kvrp")));
    bright->action();
    ASSERT_TRUE (choiceFinished());
    ASSERT_TRUE (pumpUntil ([this] { return ! dialogs.boxes.empty(); }, 60000));

    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].getTitle(), "The preset file could not be opened.");
    EXPECT_EQ (dialogs.boxes[0].getMessage(), path ("Mastering/Bright.kvrp") + " no longer exists.");
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), -2.0f);
    EXPECT_EQ (menu().getPresetButton().getText(), "Zed");
    EXPECT_EQ (rig.nonAutomatable (SELECTED_PRESET).toString(), path ("Zed.kvrp"));
    EXPECT_EQ (menu().getPresetFiles(), (juce::StringArray { path ("Downloaded/Bright.kvrp"), path ("Broken.kvrp"), path ("Mix.final.kvrp"),
                                                             path ("Zed.kvrp") }));
    EXPECT_EQ (menu().getPresetIndex(), 3);
}

namespace
{
    /** The preset button clicked as a user does; the menu it opened. */
    const juce::PopupMenu& clickPresetButton (MainMenu& menu)
    {
        auto& button = menu.getPresetButton();
        button.mouseEnter (mouseEvent (button, { 5.0f, 5.0f }));
        button.mouseDown (mouseEvent (button, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        button.mouseUp (mouseEvent (button, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
        button.mouseExit (mouseEvent (button, { 5.0f, 50.0f }));
        EXPECT_NE (menu.getPresetMenu(), nullptr);
        return *menu.getPresetMenu();
    }

    /** A preset folder with presets of its own and links to large trees: one made here (many
        folders, a preset in the first of them) and the system's /usr, /proc and /sys where
        they are. Made before any editor, as a user's folder is. */
    struct LinkedPresetFolder
    {
        LinkedPresetFolder (const juce::File& home)
        {
            const auto presets = getPresetFolder();

            for (auto* name : { "Default.kvrp", "Mastering/Bright.kvrp", "Mix.kvrp" })
                touch (presets.getChildFile (name));

            const auto large = home.getChildFile ("large");

            for (int i = 0; i < 5000; ++i)
                large.getChildFile ("f" + juce::String (i / 100) + "/g" + juce::String (i % 100)).createDirectory();

            touch (large.getChildFile ("f0/g0/Far.kvrp"));
            large.createSymbolicLink (presets.getChildFile ("A large tree"), true);

            for (auto* system : { "/usr", "/proc", "/sys" })
                if (juce::File (system).isDirectory())
                    juce::File (system).createSymbolicLink (presets.getChildFile (juce::String ("Z ") + (system + 1)), true);

            lmt::test::backdateFolders (home, 3600);
        }

        static void touch (const juce::File& file)
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText ("x");
        }
    };

    struct PresetMenuWithLargeLinks : ::testing::Test
    {
        TemporaryHome home;
        LinkedPresetFolder folder { home.folder };
        RecordingPresetDialogs dialogs;
        EditorRig rig;
        MainMenu& menu() { return rig.editor->getMainMenu(); }

        // Until the listing holds what lies beyond the links too.
        bool allWalked()
        {
            auto& listing = rig.instance.getPresetListing();
            const auto request = listing.requestCheck (0, PresetListing::Answer::everything);
            return pumpUntil ([&] { return listing.hasChecked (request, PresetListing::Answer::everything); }, 60000);
        }

        const juce::PopupMenu& openPresetMenu()     { return clickPresetButton (menu()); }
    };
}

// The first menu the process opens lists the preset folder's own presets, however long the
// links in it take to walk; what lies beyond them follows once walked.
TEST_F (PresetMenuWithLargeLinks, TheFirstMenuListsTheOwnPresets)
{
    const auto& presets = openPresetMenu();

    for (auto* name : { "Default", "Bright", "Mix" })
        EXPECT_NE (findItem (presets, name), nullptr) << name << " in\n" << describe (presets).joinIntoString ("\n");

    EXPECT_TRUE (menu().getPresetFiles().contains (getDefaultPresetFile()));
    EXPECT_EQ (menu().getPresetButton().getText(), "Default");

    ASSERT_TRUE (allWalked());
    EXPECT_NE (findItem (openPresetMenu(), "Far"), nullptr);
    EXPECT_TRUE (dialogs.boxes.empty());
}

// A preset another program copies in just before the menu opens is in that menu, and what the
// links led to stays listed meanwhile. The menu waits a quarter of a second at most for the
// folders to be checked: one that opened sooner had its check answered and lists the copies;
// one that waited that long on a machine too busy to check the folders in time shows the last
// listing, and the next menu, once the check is done, lists them.
TEST_F (PresetMenuWithLargeLinks, AFileCopiedJustBeforeTheMenuOpensIsInIt)
{
    ASSERT_TRUE (allWalked());
    ASSERT_NE (findItem (openPresetMenu(), "Far"), nullptr);

    for (auto* name : { "Copied.kvrp", "Mastering/Copied too.kvrp" })
        ASSERT_TRUE (KvFileReplace::replaceContent (getPresetFolder().getChildFile (name), juce::MemoryBlock ("x", 1)).wasOk());

    const auto openedAt = juce::Time::getMillisecondCounterHiRes();
    const auto* presets = &openPresetMenu();
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - openedAt;

    if (findItem (*presets, "Copied") == nullptr && tookMs >= PresetListing::menuWaitMs)
    {
        std::cout << "[ the machine was too busy to check the folders in the menu's wait ("
                  << tookMs << " ms): the next menu is looked at ]" << std::endl;
        ASSERT_TRUE (allWalked());
        presets = &openPresetMenu();
    }

    for (auto* name : { "Copied", "Copied too", "Bright", "Default", "Far" })
        EXPECT_NE (findItem (*presets, name), nullptr) << name << " in\n" << describe (*presets).joinIntoString ("\n")
                                                       << "\n(the menu opened in " << tookMs << " ms)";

    EXPECT_TRUE (menu().getPresetFiles().contains (getPresetFolder().getChildFile ("Copied.kvrp").getFullPathName()));
}

namespace
{
    /** A preset folder whose own tree holds 9,000 folders, made in a temporary folder and moved
        in as a user copies a library in: presets early in the walk (in the folder itself, in
        its first folder, at the start and at the end of the large tree) and late (in the folder
        walked after the tree), and links to /usr, /proc and /sys. Each preset holds a state of
        its own, told by its EQ1_L_GAIN. */
    struct LargeOwnTree
    {
        struct Preset
        {
            const char* name;
            const char* path;
            float gain;
        };

        static constexpr Preset presets[] {
            { "Mix", "Mix.kvrp", 1.0f },
            { "Early", "A early/Early.kvrp", 2.0f },
            { "Deep", "Library/f00/g00/Deep.kvrp", 3.0f },
            { "Deeper", "Library/f89/g99/Deeper.kvrp", 4.0f },
            { "Late", "Z late/Late.kvrp", 5.0f },
        };

        LargeOwnTree (const juce::File& home)
        {
            const auto made = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("lmt_preset_tree_" + juce::Uuid().toString());

            for (int i = 0; i < 9000; ++i)
                made.getChildFile (juce::String::formatted ("f%02d/g%02d", i / 100, i % 100)).createDirectory();

            const auto folder = getPresetFolder();
            folder.createDirectory();
            moved = made.moveFileTo (folder.getChildFile ("Library"));

            if (! moved)
                made.deleteRecursively();

            LumentropePluginInstance maker;

            for (const auto& preset : presets)
            {
                maker.getParams().setAutomatableParam (nullptr, EQ1_L_GAIN, preset.gain);
                juce::MemoryBlock state;
                maker.getStateInformation (state);
                written = KvFileReplace::replaceContent (folder.getChildFile (preset.path), state).wasOk() && written;
            }

            for (auto* system : { "/usr", "/proc", "/sys" })
                if (juce::File (system).isDirectory())
                    juce::File (system).createSymbolicLink (folder.getChildFile (juce::String ("Z ") + (system + 1)), true);

            lmt::test::backdateFolders (home, 3600);
        }

        static juce::String path (const juce::String& relativePath)   { return getPresetFolder().getChildFile (relativePath).getFullPathName(); }

        bool moved = false, written = true;
    };

    /** The editor opened on that folder, its walk held before the folder of the late preset
        for as long as the test says, as a slow disk would hold it. */
    struct PresetMenuWithLargeOwnTree : ::testing::Test
    {
        PresetMenuWithLargeOwnTree()
        {
            // The process's listing, held here, is the one the editor's instance takes.
            held = std::make_unique<HeldWalk> (*listing, getPresetFolder().getChildFile ("Z late"));
            rig = std::make_unique<EditorRig>();
        }

        ~PresetMenuWithLargeOwnTree() override
        {
            rig.reset();
            held.reset();
        }

        MainMenu& menu() { return rig->editor->getMainMenu(); }

        const juce::PopupMenu& openPresetMenu()     { return clickPresetButton (menu()); }

        bool allWalked()
        {
            const auto request = listing->requestCheck (0, PresetListing::Answer::everything);
            return pumpUntil ([&] { return listing->hasChecked (request, PresetListing::Answer::everything); }, 120000);
        }

        bool loadsSettled()
        {
            return pumpUntil ([this] { return ! menu().isChoicePending() && ! rig->params.isLoadPending()
                                              && ! rig->params.hasPendingStateLoads() && ! rig->params.isUpdatePending(); }, 60000);
        }

        TemporaryHome home;
        LargeOwnTree tree { home.folder };
        RecordingPresetDialogs dialogs;
        std::shared_ptr<PresetListing> listing = PresetListing::getShared();
        std::unique_ptr<HeldWalk> held;
        std::unique_ptr<EditorRig> rig;
    };
}

// The first menu opened lists the presets of the folder's own tree walked so far, however large
// the tree and however long its walk takes (here: held before the late preset's folder); what
// follows is listed once walked.
TEST_F (PresetMenuWithLargeOwnTree, TheFirstMenuListsThePresetsWalkedSoFar)
{
    ASSERT_TRUE (tree.moved && tree.written);
    ASSERT_TRUE (held->waitUntilHeld());

    const auto& first = openPresetMenu();
    const auto items = describe (first).joinIntoString ("\n");

    for (auto* name : { "Mix", "Early", "Deep", "Deeper" })
        EXPECT_NE (findItem (first, name), nullptr) << name << " in\n" << items;

    EXPECT_EQ (findItem (first, "Late"), nullptr) << items;
    EXPECT_EQ (menu().getPresetFiles(), (juce::StringArray { tree.path ("A early/Early.kvrp"), tree.path ("Library/f00/g00/Deep.kvrp"),
                                                             tree.path ("Library/f89/g99/Deeper.kvrp"), tree.path ("Mix.kvrp") }));
    EXPECT_TRUE (held->isHeld());

    // The arrows walk that list meanwhile.
    menu().getPresetNextButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return menu().getPresetButton().getText() == "Early"; }, 60000))
        << menu().getPresetButton().getText();
    ASSERT_TRUE (loadsSettled());
    EXPECT_FLOAT_EQ (rig->params.getAutomatableParam (EQ1_L_GAIN), 2.0f);

    held->letGo();
    ASSERT_TRUE (allWalked());
    const auto& all = openPresetMenu();

    for (const auto& preset : LargeOwnTree::presets)
        EXPECT_NE (findItem (all, preset.name), nullptr) << preset.name << " in\n" << describe (all).joinIntoString ("\n");

    juce::StringArray walked;
    findPresetFiles (walked);
    EXPECT_EQ (menu().getPresetFiles(), walked);
    EXPECT_TRUE (dialogs.boxes.empty());
}

// Folders renamed or moved while the menu is open: the preset chosen from it loads from where it
// stands now, while the walk of the folders is still under way (held), and the list shows it
// there.
TEST_F (PresetMenuWithLargeOwnTree, APresetWhoseFoldersMovedWhileTheMenuWasOpenLoads)
{
    struct Case
    {
        const char* what;
        const char* item;
        std::vector<std::pair<const char*, const char*>> renames;    // under the preset folder, in that order
        const char* loadsFrom;
        float gain;
    };

    const Case cases[] {
        { "its own folder renamed", "Early", { { "A early", "A earlier" } }, "A earlier/Early.kvrp", 2.0f },
        { "a folder above it renamed", "Deep", { { "Library", "Library moved" } }, "Library moved/f00/g00/Deep.kvrp", 3.0f },
        { "its folder and one above it renamed", "Deeper", { { "Library moved/f89/g99", "Library moved/f89/g99 renamed" },
                                                             { "Library moved", "Library again" } },
          "Library again/f89/g99 renamed/Deeper.kvrp", 4.0f },
        { "its folder moved deep into the large tree", "Early", { { "A earlier", "Library again/f00/A early" } },
          "Library again/f00/A early/Early.kvrp", 2.0f },
    };

    ASSERT_TRUE (tree.moved && tree.written);
    ASSERT_TRUE (held->waitUntilHeld());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& open = openPresetMenu();
        auto* item = findItem (open, c.item);
        ASSERT_NE (item, nullptr) << describe (open).joinIntoString ("\n");

        for (const auto& [from, to] : c.renames)
            ASSERT_TRUE (getPresetFolder().getChildFile (from).moveFileTo (getPresetFolder().getChildFile (to)));

        item->action();
        ASSERT_TRUE (loadsSettled());

        EXPECT_TRUE (dialogs.boxes.empty()) << (dialogs.boxes.empty() ? juce::String() : dialogs.boxes[0].getMessage());
        EXPECT_EQ (menu().getPresetButton().getText(), c.item);
        EXPECT_EQ (rig->nonAutomatable (SELECTED_PRESET).toString(), tree.path (c.loadsFrom));
        EXPECT_FLOAT_EQ (rig->params.getAutomatableParam (EQ1_L_GAIN), c.gain);
        EXPECT_GE (menu().getPresetIndex(), 0);
        EXPECT_EQ (menu().getPresetFiles().indexOf (tree.path (c.loadsFrom)), menu().getPresetIndex());
        EXPECT_TRUE (held->isHeld());

        // Set back: the next case starts from a clean preset of another value.
        rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, 0.0f);
    }

    held->letGo();
    ASSERT_TRUE (allWalked());
    juce::StringArray walked;
    findPresetFiles (walked);
    openPresetMenu();
    EXPECT_EQ (menu().getPresetFiles(), walked);
    EXPECT_TRUE (walked.contains (tree.path ("Library again/f89/g99 renamed/Deeper.kvrp")));
}

// Where a chosen preset whose folders moved stands now is looked for off the message thread:
// the choice returns while the search is held (as a hung disk holds it), nothing loaded yet, and
// the preset loads when the search ends, from where it stands; a folder made on the inode number
// of a deleted one is not taken for it, and the preset is told gone. A preset chosen or opened
// meanwhile stays, the search ending all the same; the current preset saved meanwhile is no
// other preset, and the chosen one loads.
TEST_F (PresetMenuWithLargeOwnTree, AChosenPresetWhoseFoldersMovedLoadsWhenTheSearchEnds)
{
    enum class Meanwhile { nothing, chosen, opened, saved };

    struct Case
    {
        const char* what;
        const char* item;
        const char* from;           // under the preset folder: renamed, or deleted
        const char* to;             // where it stands now, or the folder made on its inode
        bool renamed;
        Meanwhile meanwhile;
        const char* other;          // the preset chosen or opened meanwhile
        const char* loadsFrom;      // null: told gone
        float gain;
    };

    const Case cases[] {
        { "its folder moved deep into the large tree", "Early", "A early", "Library/f88/A early", true, Meanwhile::nothing, nullptr,
          "Library/f88/A early/Early.kvrp", 2.0f },
        { "its folder deleted and one made on its inode", "Deeper", "Library/f89/g99", "Library/f89/Downloaded", false,
          Meanwhile::nothing, nullptr, nullptr, 0.0f },
        { "another preset chosen meanwhile", "Early", "Library/f88/A early", "A early", true, Meanwhile::chosen, "Mix",
          "Mix.kvrp", 1.0f },
        { "another preset opened from a file meanwhile", "Early", "A early", "A earlier", true, Meanwhile::opened,
          "Library/f00/g00/Deep.kvrp", "Library/f00/g00/Deep.kvrp", 3.0f },
        { "the current preset saved meanwhile", "Early", "A earlier", "Library/A early", true, Meanwhile::saved, nullptr,
          "Library/A early/Early.kvrp", 2.0f },
    };

    ASSERT_TRUE (tree.moved && tree.written);
    ASSERT_TRUE (held->waitUntilHeld());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, 0.0f);
        const auto boxes = dialogs.boxes.size();
        const auto selected = rig->nonAutomatable (SELECTED_PRESET).toString();
        const auto name = menu().getPresetButton().getText();

        const auto& open = openPresetMenu();
        auto* item = findItem (open, c.item);
        ASSERT_NE (item, nullptr) << describe (open).joinIntoString ("\n");

        const auto from = getPresetFolder().getChildFile (c.from), to = getPresetFolder().getChildFile (c.to);
        const auto movedFile = to.getChildFile (juce::String (c.item) + ".kvrp");

        if (c.renamed)
        {
            ASSERT_TRUE (from.moveFileTo (to));
        }
        else
        {
            if (! makeOnFreedInode (from, to, home.folder.getChildFile ("spares")))
                std::cout << "[ the file system gave no folder the freed inode ]" << std::endl;

            ASSERT_TRUE (getPresetFolder().getChildFile ("Mix.kvrp").copyFileTo (movedFile));
        }

        HeldWalk search (*listing, getPresetFolder(), HeldWalk::Of::searches);
        item->action();

        // Returned with the search held: nothing has loaded.
        ASSERT_TRUE (search.waitUntilHeld());
        EXPECT_TRUE (menu().isChoicePending());
        EXPECT_FLOAT_EQ (rig->params.getAutomatableParam (EQ1_L_GAIN), 0.0f);
        EXPECT_EQ (rig->nonAutomatable (SELECTED_PRESET).toString(), selected);
        EXPECT_EQ (menu().getPresetButton().getText(), name);

        switch (c.meanwhile)
        {
            case Meanwhile::nothing:
                break;

            case Meanwhile::chosen:
            {
                auto* other = findItem (open, c.other);
                ASSERT_NE (other, nullptr);
                other->action();
                break;
            }

            case Meanwhile::opened:
            {
                auto* opening = findItem (openPresetMenu(), "Open preset from file...");
                ASSERT_NE (opening, nullptr);
                opening->action();
                ASSERT_TRUE (pumpUntil ([this] { return dialogs.isChooserOpen(); }, 60000));
                ASSERT_TRUE (dialogs.choose (getPresetFolder().getChildFile (c.other)));
                break;
            }

            case Meanwhile::saved:
            {
                auto* save = findItem (openPresetMenu(), "Save");
                ASSERT_NE (save, nullptr);
                save->action();
                ASSERT_TRUE (pumpUntil ([this] { return menu().isPresetClean(); }, 60000));
                break;
            }
        }

        if (c.meanwhile == Meanwhile::chosen || c.meanwhile == Meanwhile::opened)
        {
            ASSERT_TRUE (loadsSettled());
            EXPECT_FALSE (menu().isChoicePending());
        }
        else
        {
            EXPECT_TRUE (menu().isChoicePending());
        }

        search.letGo();
        ASSERT_TRUE (loadsSettled());

        if (c.renamed)
        {
            // The search has ended: the list shows the folder where it stands now.
            ASSERT_TRUE (pumpUntil ([&] { return menu().getPresetFiles().contains (movedFile.getFullPathName()); }, 60000))
                << menu().getPresetFiles().joinIntoString ("\n");
        }

        if (c.loadsFrom != nullptr)
        {
            EXPECT_EQ (dialogs.boxes.size(), boxes);
            EXPECT_EQ (rig->nonAutomatable (SELECTED_PRESET).toString(), tree.path (c.loadsFrom));
            EXPECT_EQ (menu().getPresetButton().getText(), MainMenu::presetDisplayName (tree.path (c.loadsFrom)));
            EXPECT_FLOAT_EQ (rig->params.getAutomatableParam (EQ1_L_GAIN), c.gain);
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return dialogs.boxes.size() > boxes; }, 60000));
            EXPECT_EQ (dialogs.boxes.back().getMessage(), from.getChildFile (juce::String (c.item) + ".kvrp").getFullPathName()
                                                          + " no longer exists.");
            EXPECT_EQ (rig->nonAutomatable (SELECTED_PRESET).toString(), selected);
            EXPECT_FLOAT_EQ (rig->params.getAutomatableParam (EQ1_L_GAIN), 0.0f);
        }

        EXPECT_TRUE (held->isHeld());
    }
}

// A preset saved in one editor is listed at once, before any walk of the folders, in that
// editor (as the current preset, at its place in the list) and in every other one.
TEST_F (PresetMenu, APresetSavedInOneEditorIsListedAtOnceInEveryEditor)
{
    EditorRig second;
    auto& listing = rig.instance.getPresetListing();
    ASSERT_EQ (&listing, &second.instance.getPresetListing());
    const auto walks = listing.getNumWalks();

    choose ("Save as...");
    ASSERT_TRUE (dialogs.choose (getPresetFolder().getChildFile ("Saved/Song")));
    pumpMessages (20);

    const auto saved = path ("Saved/Song.kvrp");
    ASSERT_TRUE (juce::File (saved).existsAsFile());
    EXPECT_EQ (listing.getNumWalks(), walks);
    EXPECT_EQ (menu().getPresetButton().getText(), "Song");
    EXPECT_EQ (menu().getPresetFiles(), (juce::StringArray { path ("Mastering/Bright.kvrp"), saved, path ("Broken.kvrp"),
                                                             path ("Mix.final.kvrp"), path ("Zed.kvrp") }));
    EXPECT_EQ (menu().getPresetIndex(), 1);
    EXPECT_EQ (second.editor->getMainMenu().getPresetFiles(), menu().getPresetFiles());

    click (second.editor->getMainMenu().getPresetButton());
    const auto* presets = second.editor->getMainMenu().getPresetMenu();
    ASSERT_NE (presets, nullptr);
    EXPECT_TRUE (describe (*presets)[1].startsWith ("Saved > Song ")) << describe (*presets).joinIntoString ("\n");

    // Its arrows reach it too.
    second.editor->getMainMenu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    second.editor->getMainMenu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (second.editor->getMainMenu().getPresetButton().getText(), "Song");
}

// The user's unsaved edit survives a preset load: Undo brings it back exactly, Redo the
// preset, both through the menu bar's buttons.
TEST_F (PresetMenu, AnArrowLoadIsUndoneWithTheUnsavedEditBeforeIt)
{
    juce::uint32 clock = 1000000;
    rig.params.getUndoManager().setClock ([&clock] { return clock; });
    const auto live = [this]
    {
        std::array<float, 86> values {};
        for (int i = 0; i < 86; ++i)
            values[(size_t) i] = rig.params.getAutomatableParam (i);
        return values;
    };
    const auto clickMenu = [this] (int index)
    {
        click (*menu().getMenuButton (index));
        pumpMessages (50);
    };

    choose ("Bright");
    clock += 1000;
    rig.params.beginAutomatableGesture (nullptr, EQ3_L_GAIN);
    rig.params.setAutomatableParam (nullptr, EQ3_L_GAIN, -3.9f);
    rig.params.endAutomatableGesture (nullptr, EQ3_L_GAIN);
    pumpMessages (20);
    ASSERT_EQ (menu().getPresetButton().getText(), "*Bright");
    const auto edited = live();

    clock += 1000;
    menu().getPresetNextButton().triggerClick();   // Broken is stepped past
    pumpMessages (50);
    ASSERT_EQ (menu().getPresetButton().getText(), "Mix.final");
    const auto loaded = live();
    ASSERT_NE (loaded, edited);

    clickMenu (KvMainMenu::undoButtonIndex);
    EXPECT_EQ (live(), edited);
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ3_L_GAIN), -3.9f);
    EXPECT_EQ (menu().getPresetButton().getText(), "*Bright");
    EXPECT_EQ (menu().getPresetIndex(), 0);
    EXPECT_TRUE (menu().getMenuButton (KvMainMenu::redoButtonIndex)->isEnabled());

    clickMenu (KvMainMenu::redoButtonIndex);
    EXPECT_EQ (live(), loaded);
    EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");
    EXPECT_FALSE (menu().getPresetButton().isItalic());
    EXPECT_EQ (menu().getPresetIndex(), 2);
}

// "Open preset from file..." shows the preset as loaded, not changed, like a pick from the list.
TEST_F (PresetMenu, APresetOpenedFromAFileShowsClean)
{
    choose ("Open preset from file...");
    pumpMessages (20);
    ASSERT_TRUE (dialogs.choose (juce::File (path ("Mix.final.kvrp"))));
    pumpMessages (50);

    auto& name = menu().getPresetButton();
    EXPECT_EQ (name.getText(), "Mix.final");
    EXPECT_FALSE (name.isItalic());
    EXPECT_TRUE (menu().isPresetClean());
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), -2.0f);

    rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, 3.0f);
    EXPECT_EQ (name.getText(), "*Mix.final");
}

// A preset outside the preset folders, opened from a file or named by a session, shows its
// own name, and "Save" writes that file: the one the user sees named, never the default.
TEST_F (PresetMenu, APresetOutsideTheFoldersShowsItsOwnNameAndSaveWritesIt)
{
    write ("Default.kvrp");
    const auto defaultPreset = juce::File (getDefaultPresetFile());
    juce::MemoryBlock defaultBytes;
    ASSERT_TRUE (defaultPreset.loadFileAsData (defaultBytes));

    rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 6.0f);
    juce::MemoryBlock clientState;
    rig.instance.getStateInformation (clientState);
    const auto client = home.folder.getChildFile ("Clients").getChildFile ("Client.kvrp");
    ASSERT_TRUE (KvFileReplace::replaceContent (client, clientState).wasOk());
    rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 0.0f);

    auto& name = menu().getPresetButton();
    const auto saveAndCheck = [&] (float gain)
    {
        rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, gain);
        EXPECT_EQ (name.getText(), "*Client");
        EXPECT_TRUE (name.isItalic());

        const auto launches = dialogs.launches.size();
        choose ("Save");
        pumpMessages (50);
        EXPECT_EQ (dialogs.launches.size(), launches);     // written, not asked about
        EXPECT_TRUE (dialogs.questions.empty());

        LumentropePluginInstance reader;
        ASSERT_TRUE (reader.loadPresetFileSilently (client).wasOk());
        settle (reader.getParams());
        EXPECT_FLOAT_EQ (reader.getParams().getAutomatableParam (EQ2_L_GAIN), gain);

        juce::MemoryBlock defaultNow;
        ASSERT_TRUE (defaultPreset.loadFileAsData (defaultNow));
        EXPECT_TRUE (defaultNow == defaultBytes);
        EXPECT_EQ (name.getText(), "Client");
        EXPECT_FALSE (name.isItalic());
    };

    // "Open preset from file...".
    choose ("Open preset from file...");
    ASSERT_TRUE (dialogs.choose (client));
    pumpMessages (50);
    EXPECT_EQ (name.getText(), "Client");
    EXPECT_FALSE (name.isItalic());
    EXPECT_EQ (menu().getPresetIndex(), -1);
    EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), 6.0f);
    saveAndCheck (3.0f);

    // A session that names it: chosen elsewhere first, then the host's state.
    choose ("Bright");
    ASSERT_EQ (name.getText(), "Bright");
    LumentropePluginInstance session;
    session.getParams().setNonAutomatableParam (nullptr, SELECTED_PRESET, client.getFullPathName());
    juce::MemoryBlock sessionState;
    session.getStateInformation (sessionState);
    rig.instance.setStateInformation (sessionState.getData(), (int) sessionState.getSize());
    pumpMessages (50);
    EXPECT_EQ (name.getText().trimCharactersAtStart ("*"), "Client");
    saveAndCheck (-4.0f);

    // Arrows from there start at the list's first preset, as from "Default".
    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (name.getText(), "Bright");
}

// Undoing a preset load brings the preset before it back as it was: unchanged, so no "*".
TEST_F (PresetMenu, UndoingALoadMadeFromACleanPresetShowsItClean)
{
    juce::uint32 clock = 1000000;
    rig.params.getUndoManager().setClock ([&clock] { return clock; });

    choose ("Bright");
    clock += 1000;
    choose ("Mix.final");
    ASSERT_EQ (menu().getPresetButton().getText(), "Mix.final");

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        click (*menu().getMenuButton (KvMainMenu::undoButtonIndex));
        pumpMessages (50);
        EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), 4.0f);
        EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
        EXPECT_FALSE (menu().getPresetButton().isItalic());
        EXPECT_TRUE (menu().isPresetClean());

        click (*menu().getMenuButton (KvMainMenu::redoButtonIndex));
        pumpMessages (50);
        EXPECT_FLOAT_EQ (rig.params.getAutomatableParam (EQ1_L_GAIN), -2.0f);
        EXPECT_EQ (menu().getPresetButton().getText(), "Mix.final");
        EXPECT_FALSE (menu().getPresetButton().isItalic());
    }

    // A change after the undo still marks it.
    click (*menu().getMenuButton (KvMainMenu::undoButtonIndex));
    pumpMessages (50);
    rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, 3.0f);
    EXPECT_EQ (menu().getPresetButton().getText(), "*Bright");
}

TEST_F (PresetMenu, ANameMissingFromTheFoldersShowsDefault)
{
    rig.setNonAutomatable (SELECTED_PRESET, "/nowhere/Gone.kvrp");
    EXPECT_EQ (menu().getPresetButton().getText(), "Default");
    EXPECT_EQ (menu().getPresetIndex(), -1);

    // Then the right arrow loads the first preset of the list.
    menu().getPresetNextButton().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (menu().getPresetButton().getText(), "Bright");
}

namespace
{
    /** PATH set to a folder of this test's own for as long as it exists. */
    struct ScopedPath
    {
        ScopedPath() : previous (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
        {
            folder.getFile().createDirectory();
            ::setenv ("PATH", folder.getFile().getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedPath()       { ::setenv ("PATH", previous.toRawUTF8(), 1); }

        /** A program on that PATH that writes its arguments into a file. */
        juce::File addRecordingProgram (const juce::String& name)
        {
            const auto log = folder.getFile().getChildFile (name + ".log");
            const auto program = folder.getFile().getChildFile (name);
            program.replaceWithText ("#!/bin/sh\necho \"$@\" > \"" + log.getFullPathName() + "\"\n", false, false, "\n");
            program.setExecutePermission (true);
            return log;
        }

        juce::TemporaryFile folder;
        juce::String previous;
    };
}

TEST_F (PresetMenu, ShowPresetFolderOpensItWhereAProgramCanAndElseSaysWhereItIs)
{
    ScopedPath path;
    const auto folder = getPresetFolder().getFullPathName();

    // Nothing on this system shows folders: a box says where the presets are.
    ASSERT_FALSE (canRevealFolders());
    choose ("Show preset folder...");
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].getTitle(), "Preset folder");
    EXPECT_TRUE (dialogs.boxes[0].getMessage().contains (folder)) << dialogs.boxes[0].getMessage();
    EXPECT_EQ (dialogs.boxes[0].getAssociatedComponent(), rig.editor.get());

    // With xdg-open there, it gets the folder and no box comes.
    const auto opened = path.addRecordingProgram ("xdg-open");
    ASSERT_TRUE (canRevealFolders());
    choose ("Show preset folder...");
    EXPECT_TRUE (pumpUntil ([&] { return opened.loadFileAsString().trim() == folder; }, 60000)) << opened.loadFileAsString();
    EXPECT_EQ (dialogs.boxes.size(), 1u);
}

TEST (PresetMenuFirstStart, AnEmptyListMakesTheDefaultPreset)
{
    TemporaryHome home;
    EditorRig rig;
    pumpMessages (50);

    const juce::File made (getDefaultPresetFile());
    EXPECT_TRUE (made.existsAsFile());
    EXPECT_EQ (rig.editor->getMainMenu().getPresetButton().getText(), "Default");

    // Made with the default values, whatever the instance holds.
    made.deleteFile();
    rig.params.setAutomatableParam (nullptr, EQ1_L_GAIN, 6.0f);
    rig.editor->getMainMenu().showPresetMenu();
    pumpMessages (50);
    ASSERT_TRUE (made.existsAsFile());

    auto other = std::unique_ptr<LumentropePluginInstance> (dynamic_cast<LumentropePluginInstance*> (createPluginFilter()));
    ASSERT_TRUE (other->loadPresetFile (made).wasOk());
    EXPECT_FLOAT_EQ (other->getParams().getAutomatableParam (EQ1_L_GAIN), 0.0f);
}

TEST_F (MainMenuBar, TakesShowDeviceSelectorSoTheInstanceKeepsNone)
{
    const auto before = menu().getNumDeviceSelectorRequests();
    rig.instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    pumpMessages (20);
    EXPECT_EQ (menu().getNumDeviceSelectorRequests(), before + 1);
    EXPECT_FALSE (rig.instance.hasPendingDeviceSelector());
}

//==============================================================================
// A whole state from the host (a session reopened, a saved state loaded, the default state)
// names its preset with the mark it was saved with, whether the editor is open during the load
// or opened afterwards, and whichever thread the host loads it on.
TEST_F (PresetMenu, AStateComesBackShowingTheMarkItWasSavedWith)
{
    choose ("Bright");
    juce::MemoryBlock clean, changed;
    rig.instance.getStateInformation (clean);
    rig.params.setAutomatableParam (nullptr, EQ2_L_GAIN, 3.0f);
    ASSERT_EQ (menu().getPresetButton().getText(), "*Bright");
    rig.instance.getStateInformation (changed);

    juce::MemoryBlock defaults;
    rig.instance.getDefaultStateInformation (defaults);

    struct Case { const char* what; const juce::MemoryBlock* state; const char* shown; };

    const Case cases[] =
    {
        { "saved clean",    &clean,     "Bright" },
        { "saved changed",  &changed,   "*Bright" },
        { "default state",  &defaults,  "Default" },
        { "saved clean",    &clean,     "Bright" },
    };

    for (const auto& c : cases)
    {
        for (auto fromThread : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (fromThread ? ", from another thread" : ""));

            // Whatever the name showed before.
            choose ("Zed");
            rig.params.setAutomatableParam (nullptr, EQ3_L_GAIN, fromThread ? 1.0f : -1.0f);
            ASSERT_EQ (menu().getPresetButton().getText(), "*Zed");

            if (fromThread)
            {
                std::thread host ([&] { rig.instance.setStateInformation (c.state->getData(), (int) c.state->getSize()); });
                host.join();
            }
            else
            {
                rig.instance.setStateInformation (c.state->getData(), (int) c.state->getSize());
            }

            ASSERT_TRUE (settle (rig.params));
            const auto marked = juce::String (c.shown).startsWith ("*");
            EXPECT_EQ (menu().getPresetButton().getText(), c.shown);
            EXPECT_EQ (menu().getPresetButton().isItalic(), marked);
            EXPECT_EQ (menu().isPresetClean(), ! marked);

            // An editor opened afterwards shows the same.
            rig.openEditor();
            EXPECT_EQ (menu().getPresetButton().getText(), c.shown);
            EXPECT_EQ (menu().getPresetButton().isItalic(), marked);

            // A fresh instance given the state (a session reopened), its editor opened later.
            EditorRig reopened;
            reopened.editor.reset();
            reopened.instance.setStateInformation (c.state->getData(), (int) c.state->getSize());
            ASSERT_TRUE (settle (reopened.params));
            reopened.openEditor();
            EXPECT_EQ (reopened.editor->getMainMenu().getPresetButton().getText(), c.shown);

            // A change afterwards marks a clean one.
            rig.params.setAutomatableParam (nullptr, EQ4_R_GAIN, fromThread ? 2.5f : -2.5f);
            EXPECT_EQ (menu().getPresetButton().getText(), marked ? juce::String (c.shown) : "*" + juce::String (c.shown));
        }
    }
}
