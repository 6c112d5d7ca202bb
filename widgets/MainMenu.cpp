#include "widgets/MainMenu.h"
#include "widgets/DeviceComponent.h"
#include "widgets/LumentropeAudioProcessorEditor.h"
#include "widgets/MenuBarIcons.h"
#include "widgets/NativeWindowState.h"
#include "core/FolderReveal.h"
#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/PresetDialogs.h"
#include "core/PresetFiles.h"
#include "core/constants/CommandIds.h"
#include "hardware/LumentropeHidBridge.h"
#include <utility>

const char* const MainMenu::versionText = "Plugin version: 1.3.3 build-05-22";

namespace
{
    const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));

    // JUCE places a popup on a screen; with none (a host run without a display) nothing is shown.
    bool canShowPopups()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }
}

//==============================================================================
void MainMenu::PresetBut::setModified (bool modified)
{
    setItalic (modified);

    // The "*" goes only when the name is set again.
    if (modified)
        setText ("*" + getText());
}

//==============================================================================
MainMenu::MainMenu (KvParamsManager& p, LumentropePluginInstance& i)
    : params (p),
      instance (i),
      store (i.getParams()),
      commands (i),
      presetListing (i.getPresetListing()),
      snapshotGesture (p, static_cast<AutomatableParamListener*> (this), SNAPSHOT),
      selectorAfterRelease (*this)
{
    setName ("MainMenu");

    // The preset group.
    presetButton.setText ("Default");
    presetButton.setHint (&params, NON_AUTOMATABLE_PARAM_ID, SELECTED_PRESET);
    presetPrevButton.setShape (MenuBarIcons::arrowLeft());
    presetNextButton.setShape (MenuBarIcons::arrowRight());
    addAndMakeVisible (presetButton);
    addAndMakeVisible (presetPrevButton);
    addAndMakeVisible (presetNextButton);
    presetPrevButton.onClick = [this] { stepPreset (-1); };
    presetButton.onClick = [this] { showPresetMenu(); };
    presetNextButton.onClick = [this] { stepPreset (1); };

    // The editor opens at once with the listing there is, checked meanwhile; only the first
    // listing of the process is waited for, briefly.
    presetListing.addChangeListener (this);
    readPresetList (presetListing.getListing() != nullptr ? 0 : PresetListing::menuWaitMs);

    // "A" and "B" show HARDWARE AB; they do not toggle by themselves.
    const auto scheme = getColourScheme();
    for (auto* b : { &aButton, &bButton })
    {
        b->setColourScheme (scheme);
        b->setText (b == &aButton ? "A" : "B");
        addAndMakeVisible (*b);
        b->setHint (&params, NON_AUTOMATABLE_PARAM_ID, HARDWARE_AB);
    }

    getSnapshotsButton().setHint (&params, NON_AUTOMATABLE_PARAM_ID, SNAPSHOT_VISIBLE);
    getSnapshotNumberButton().setHint (&params, AUTOMATABLE_PARAM_ID, SNAPSHOT);
    getSnapshotDownButton().setHint (&params, AUTOMATABLE_PARAM_ID, SNAPSHOT);
    getSnapshotUpButton().setHint (&params, AUTOMATABLE_PARAM_ID, SNAPSHOT);

    // An arrow's click is one SNAPSHOT gesture: begun on the press, written by the click
    // (on the release), ended after it.
    for (auto* arrow : { &getSnapshotDownButton(), &getSnapshotUpButton() })
    {
        arrow->onMouseDown = [this] (const juce::MouseEvent&) { snapshotGesture.begin(); };
        arrow->onMouseUp = [this] { snapshotGesture.end(); };
    }

    onSnapshotChanged = [this] (int n) { params.setAutomatableParam (automatableSource(), SNAPSHOT, (float) n); };

    getMenuButton (undoButtonIndex)->onClick = [this] { post (CommandIds::undo); };
    getMenuButton (redoButtonIndex)->onClick = [this] { post (CommandIds::redo); };
    getMenuButton (copyButtonIndex)->onClick = [this] { post (CommandIds::copy); };
    getMenuButton (resetButtonIndex)->onClick = [this] { post (CommandIds::resetPreset); };
    getMenuButton (pasteButtonIndex)->onClick = [this] { pasteClicked(); };

    for (int memory = 0; memory < 2; ++memory)
    {
        (memory == 0 ? aButton : bButton).onClick = [this, memory]
        {
            params.setNonAutomatableParam (nonAutomatableSource(), HARDWARE_AB, memory);
            nonAutomatableParamChanged (HARDWARE_AB, memory);
        };
    }

    for (auto* icon : { &analyserPowerButton, &analyserSettingsButton, &auditionButton })
    {
        icon->setClickingTogglesState (true);
        icon->setToggleable (true);
    }

    analyserPowerButton.setShape (MenuBarIcons::analyserPower());
    analyserPowerButton.onClick = [this]
    {
        params.setNonAutomatableParam (nonAutomatableSource(), ANALYSER_ON_OFF, analyserPowerButton.getToggleState());
    };
    analyserPowerButton.setHint (&params, NON_AUTOMATABLE_PARAM_ID, ANALYSER_ON_OFF);
    addAndMakeVisible (analyserPowerButton);

    // The analyser settings window opens and closes with ANALYSER SETTINGS WINDOW OPEN.
    analyserSettingsButton.setShape (MenuBarIcons::gear());
    analyserSettingsButton.onClick = [this]
    {
        params.setNonAutomatableParam (nonAutomatableSource(), ANALYSER_SETTINGS_WINDOW_OPEN, analyserSettingsButton.getToggleState());
    };
    analyserSettingsButton.setHint (&params, NON_AUTOMATABLE_PARAM_ID, ANALYSER_SETTINGS_WINDOW_OPEN);
    addAndMakeVisible (analyserSettingsButton);

    auditionButton.setShape (MenuBarIcons::audition());
    auditionButton.onClick = [this]
    {
        params.setNonAutomatableParam (nonAutomatableSource(), AUDITING_OPTION, auditionButton.getToggleState());
    };
    auditionButton.setHint (&params, NON_AUTOMATABLE_PARAM_ID, AUDITING_OPTION);
    auditionButton.setTitle ("Audition");
    addAndMakeVisible (auditionButton);

    // The first calls give every button its state.
    params.addAutomatableListener (this, SNAPSHOT);
    for (int index = 0; index < SNAPSHOT; ++index)
        params.addAutomatableListener (this, index, true);

    for (auto index : { IS_CONNECTED, HARDWARE_AB, CAN_UNDO, CAN_REDO, CAN_PASTE, AUDITING_OPTION, ANALYSER_ON_OFF })
        params.addNonAutomatableListener (this, index);

    params.addNonAutomatableListener (this, ANALYSER_SETTINGS_WINDOW_OPEN, true);
    params.addNonAutomatableListener (this, SELECTED_PRESET);

    // Added after the store, so the menu is offered each command first.
    commands.addCommandListener (this);

    if (auto* manager = LumentropeHidManager::getInstance())
        manager->addConnectionListListener (this);

    connectionListChanged();

    KvMainMenu::lookAndFeelChanged();
    applyColourScheme();
    repaint();
}

MainMenu::~MainMenu()
{
    params.setNonAutomatableParam (nonAutomatableSource(), ANALYSER_SETTINGS_WINDOW_OPEN, false);

    for (int index = 0; index <= SNAPSHOT; ++index)
        params.removeAutomatableListener (this, index);

    for (auto index : { IS_CONNECTED, HARDWARE_AB, CAN_UNDO, CAN_REDO, CAN_PASTE, AUDITING_OPTION, ANALYSER_ON_OFF,
                        ANALYSER_SETTINGS_WINDOW_OPEN, SELECTED_PRESET })
        params.removeNonAutomatableListener (this, index);

    commands.removeCommandListener (this);
    presetListing.removeChangeListener (this);

    if (auto* manager = LumentropeHidManager::getExistingInstance())
        manager->removeConnectionListListener (this);

    closePopups();

    for (auto* menu : { &settingsMenu, &deviceMenu, &presetMenu, &pasteMenu })
    {
        if (*menu != nullptr)
        {
            (*menu)->setLookAndFeel (nullptr);
            menu->reset();
        }
    }

    // A snapshot arrow held while the editor closes: its gesture ends here.
    snapshotGesture.end();
}

//==============================================================================
void MainMenu::closePopups()
{
    closeDeviceSelector();
    closePopupMenusDrawnWith (menuLook);
}

void MainMenu::post (const juce::Identifier& command)
{
    commands.postCommand (makeCommand (command));
}

bool MainMenu::flag (int index) const
{
    return (bool) params.getNonAutomatableParam (index);
}

void MainMenu::applyColourScheme()
{
    const auto scheme = getColourScheme();

    for (MenuBarButton* b : { (MenuBarButton*) &analyserPowerButton, (MenuBarButton*) &analyserSettingsButton,
                              (MenuBarButton*) &presetPrevButton, (MenuBarButton*) &presetButton,
                              (MenuBarButton*) &presetNextButton, (MenuBarButton*) &auditionButton })
        b->setColourScheme (scheme);
}

void MainMenu::lookAndFeelChanged()
{
    KvMainMenu::lookAndFeelChanged();
    applyColourScheme();
    repaint();
}

void MainMenu::resized()
{
    KvMainMenu::resized();

    const int H = getHeight(), W = getWidth();
    const float h = (float) H;

    auto place = [] (MenuBarButton& b, juce::Rectangle<int> bounds, float contentHeight)
    {
        b.setBounds (bounds);
        b.setContentHeight (contentHeight);
    };

    // The preset name sits centred between the settings icon and the undo icon.
    const auto settingsRight = getMenuButton (settingsButtonIndex)->getRight();
    const auto undoX = getMenuButton (undoButtonIndex)->getX();
    const auto presetWidth = (float) ((double) W * 0.17);
    const auto presetX = (int) ((float) settingsRight + ((float) undoX - (float) settingsRight - presetWidth) * 0.5f);
    place (presetButton, { presetX, 0, (int) presetWidth, H }, 0.6f * h);
    place (presetPrevButton, { presetX - H, 0, H, H }, 0.4f * h);
    place (presetNextButton, { presetButton.getRight(), 0, H, H }, 0.4f * h);

    auto* usb = dynamic_cast<MenuBarUsbButton*> (getMenuButton (usbButtonIndex));
    const int usbX = usb != nullptr ? usb->getX() : W;
    const int aX = usbX - 2 * H - juce::roundToInt (0.8f * h);
    place (aButton, { aX, 0, H, H }, 0.6f * h);
    place (bButton, { aX + H, 0, H, H }, 0.6f * h);

    const int resetRight = getMenuButton (resetButtonIndex)->getRight();
    const int m = resetRight + (aX - resetRight) / 2;
    place (analyserSettingsButton, { m, 0, juce::roundToInt (0.8f * h), H }, 0.7f * h);

    const int powerWidth = juce::roundToInt (1.3f * h);
    const int x1 = m - powerWidth;
    place (analyserPowerButton, { x1, 0, powerWidth, H }, 0.65f * h);

    const int x2 = x1 - juce::roundToInt (0.6f * h) - juce::roundToInt (1.6f * h);
    place (auditionButton, { x2, 0, H, H }, 0.8f * h);
}

//==============================================================================
void MainMenu::automatableParamChangedBy (void* source, int index, float value)
{
    // Every change marks a chosen preset as changed, the menu's own SNAPSHOT steps included,
    // except those a preset load makes: the store keeps the mark, with the state it saves.
    if (presetClean && store.isPresetModified())
    {
        presetClean = false;
        presetButton.setModified (true);
    }

    if (source != automatableSource())
        automatableParamChanged (index, value);
}

void MainMenu::automatableParamChanged (int index, float value)
{
    if (index == SNAPSHOT)
        setSnapshotIndex (juce::jlimit (0, 31, (int) value));
}

void MainMenu::nonAutomatableParamChanged (int index, juce::var value)
{
    switch (index)
    {
        case IS_CONNECTED:      getUsbButton().setConnected ((bool) value); break;
        case CAN_UNDO:          getMenuButton (undoButtonIndex)->setEnabled ((bool) value); break;
        case CAN_REDO:          getMenuButton (redoButtonIndex)->setEnabled ((bool) value); break;
        case CAN_PASTE:         getMenuButton (pasteButtonIndex)->setEnabled ((bool) value); break;
        case ANALYSER_ON_OFF:   analyserPowerButton.setToggleState ((bool) value, juce::dontSendNotification); break;
        case AUDITING_OPTION:   auditionButton.setToggleState ((bool) value, juce::dontSendNotification); break;
        case ANALYSER_SETTINGS_WINDOW_OPEN:
            analyserSettingsButton.setToggleState ((bool) value, juce::dontSendNotification);
            break;

        case HARDWARE_AB:
            aButton.setToggleState ((int) value == 0, juce::dontSendNotification);
            bButton.setToggleState ((int) value == 1, juce::dontSendNotification);
            break;

        case SELECTED_PRESET:
            // Another preset was loaded (from a file, by the host) while a chosen one was
            // looked for: the later one stays. The current one shown again (its state applied
            // late, its mark changed) is no other.
            if (value.toString() != pendingChoice.selectedThen)
                pendingChoice = {};

            showSelectedPreset (value.toString(), true);
            break;

        default:
            break;
    }
}

bool MainMenu::commandReceived (const KvCommand& command)
{
    if (command.name != CommandIds::showDeviceSelector)
        return false;

    // A press being made, on the selector's own CONNECT or anywhere else, is not cut short by
    // a fresh selector replacing the rows under it: the instance's request waits for the release.
    if (isMouseButtonHeld())
    {
        selectorAfterRelease.request = true;
        selectorAfterRelease.startTimer (50);
    }
    else
    {
        showDeviceSelector (SelectorRequest::instance);
    }

    return true;
}

bool MainMenu::isMouseButtonHeld() const
{
    // As the framework has handled the pointer so far, not as the system has it now: a release
    // the system already made but the framework has not yet delivered still holds, or the rows
    // would be rebuilt before the click it completes reached its button.
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;

    // And as the system has it: a press it made that the framework has not yet delivered.
    const auto pointer = NativeWindowState::queryPointer (*this);
    return pointer && pointer->buttonDown;
}

void MainMenu::SelectorAfterRelease::timerCallback()
{
    if (menu.isMouseButtonHeld())
        return;

    stopTimer();

    if (std::exchange (request, false))
        menu.showDeviceSelector (SelectorRequest::instance);
    else if (std::exchange (rows, false))
        menu.showDeviceSelector (SelectorRequest::freshRows);
}

//==============================================================================
void MainMenu::showPopup (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult)
{
    if (! canShowPopups())
        return;

    juce::Component::SafePointer<MainMenu> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [safe, onResult = std::move (onResult)] (int result)
                        {
                            if (safe != nullptr && onResult != nullptr)
                                onResult (result);
                        });
}

std::unique_ptr<juce::PopupMenu> MainMenu::createSettingsMenu (bool shiftHeld) const
{
    auto menu = std::make_unique<juce::PopupMenu>();
    const auto value = [this] (int index) { return params.getNonAutomatableParam (index); };
    const bool hints = (bool) value (HINTS_VISIBLE);

    menu->addItem (hintsItem, juce::String (hints ? "Hide" : "Show") + " hints", true, hints);
    menu->addSeparator();
    menu->addItem (recallHardwareItem, "Recall hardware settings");
    menu->addItem (autoAuditionItem, "Auto audition", true, (bool) value (AUDITING_OPTION));
    menu->addSeparator();

    menu->addSectionHeader ("LEVEL METER");
    juce::PopupMenu type, peakHold, graphScale;
    type.addItem (meterPeakItem, "PEAK", true, (int) value (LEVEL_METER_TYPE) < 1);
    type.addItem (meterRmsItem, "RMS", true, (int) value (LEVEL_METER_TYPE) > 0);
    menu->addSubMenu ("Type", type);
    peakHold.addItem (peakHoldFastItem, "FAST", true, (int) value (LEVEL_METER_PH_TIME) < 1);
    peakHold.addItem (peakHoldInfItem, "INF", true, (int) value (LEVEL_METER_PH_TIME) > 0);
    menu->addSubMenu ("Peak Hold", peakHold);
    graphScale.addItem (graphScale6Item, plusMinus + "6dB", true, (int) value (GRAPH_SCALE) > 0);
    graphScale.addItem (graphScale15Item, plusMinus + "15dB", true, (int) value (GRAPH_SCALE) < 1);
    menu->addSubMenu ("Graph scale", graphScale);
    menu->addSeparator();

    menu->addItem (analyserOnOffItem, (bool) value (ANALYSER_ON_OFF) ? "Analyser Off" : "Analyser On");
    menu->addItem (analyserSettingsItem, "Analyser settings");
    menu->addSeparator();

    // The sizes compare in single precision: 1.15 stored as a double still ticks "100%".
    const auto scale = (float) (double) value (SCALE_FACTOR);
    menu->addSectionHeader ("GUI SIZE:");
    menu->addItem (guiSize50Item, "50%", true, scale == 0.85f);
    menu->addItem (guiSize75Item, "75%", true, scale == 1.0f);
    menu->addItem (guiSize100Item, "100%", true, scale == 1.15f);

    if (shiftHeld)
    {
        menu->addSeparator();
        menu->addItem (savePresetToFileItem, "Save preset to file...");
        menu->addItem (loadPresetFromFileItem, "Load preset from file...");
    }

    menu->addSeparator();
    menu->addItem (versionItem, versionText, false);
    return menu;
}

void MainMenu::showSettingsMenu()
{
    settingsMenu.reset();
    settingsMenu = createSettingsMenu (juce::ModifierKeys::currentModifiers.isShiftDown());
    settingsMenu->setLookAndFeel (&menuLook);
    showPopup (*settingsMenu, *getMenuButton (settingsButtonIndex), [this] (int result) { handleSettingsMenuResult (result); });
}

void MainMenu::handleSettingsMenuResult (int itemId)
{
    switch (itemId)
    {
        case hintsItem:
            params.setNonAutomatableParam (nullptr, HINTS_VISIBLE, ! flag (HINTS_VISIBLE));
            break;

        case recallHardwareItem:
            post (CommandIds::revertHardwareSettings);
            break;

        case autoAuditionItem:
        {
            const bool on = ! flag (AUDITING_OPTION);
            params.setNonAutomatableParam (nonAutomatableSource(), AUDITING_OPTION, on);
            auditionButton.setToggleState (on, juce::dontSendNotification);
            break;
        }

        case meterPeakItem:     params.setNonAutomatableParam (nonAutomatableSource(), LEVEL_METER_TYPE, 0); break;
        case meterRmsItem:      params.setNonAutomatableParam (nonAutomatableSource(), LEVEL_METER_TYPE, 1); break;
        case peakHoldFastItem:  params.setNonAutomatableParam (nonAutomatableSource(), LEVEL_METER_PH_TIME, 0); break;
        case peakHoldInfItem:   params.setNonAutomatableParam (nonAutomatableSource(), LEVEL_METER_PH_TIME, 1); break;
        case graphScale6Item:   params.setNonAutomatableParam (nonAutomatableSource(), GRAPH_SCALE, 1); break;
        case graphScale15Item:  params.setNonAutomatableParam (nonAutomatableSource(), GRAPH_SCALE, 0); break;

        case analyserOnOffItem:
            params.setNonAutomatableParam (nullptr, ANALYSER_ON_OFF, ! flag (ANALYSER_ON_OFF));
            break;

        case analyserSettingsItem:
            // An open window stays as it is.
            if (! flag (ANALYSER_SETTINGS_WINDOW_OPEN))
            {
                params.setNonAutomatableParam (nonAutomatableSource(), ANALYSER_SETTINGS_WINDOW_OPEN, true);
                analyserSettingsButton.setToggleState (true, juce::dontSendNotification);
            }
            break;

        case guiSize50Item:     params.setNonAutomatableParam (nonAutomatableSource(), SCALE_FACTOR, (double) 0.85f); break;
        case guiSize75Item:     params.setNonAutomatableParam (nonAutomatableSource(), SCALE_FACTOR, 1.0); break;
        case guiSize100Item:    params.setNonAutomatableParam (nonAutomatableSource(), SCALE_FACTOR, (double) 1.15f); break;
        case savePresetToFileItem:      post (PresetCommandIds::saveHiddenPreset); break;
        case loadPresetFromFileItem:    post (PresetCommandIds::loadHiddenPreset); break;
        default: break;
    }
}

void MainMenu::pasteClicked()
{
    auto& paste = *getMenuButton (pasteButtonIndex);

    if (! paste.isRightButtonPressed())
    {
        post (CommandIds::paste);
        return;
    }

    if (pasteMenu != nullptr)
    {
        closePopupMenusDrawnWith (menuLook);
        pasteMenu->clear();
    }

    pasteMenu = std::make_unique<juce::PopupMenu>();
    juce::Component::SafePointer<MainMenu> safe (this);
    pasteMenu->addItem ("Paste to all snapshots", [safe]
    {
        if (safe != nullptr)
            safe->post (CommandIds::pasteToAll);
    });
    pasteMenu->setLookAndFeel (&menuLook);
    showPopup (*pasteMenu, paste, nullptr);
}

//==============================================================================
juce::String MainMenu::presetDisplayName (const juce::String& path)
{
    return juce::File (path).getFileNameWithoutExtension();
}

bool MainMenu::isSavedByName (const juce::File& file)
{
    return file.existsAsFile()
        || (file.hasFileExtension (presetFileExtension) && file.isAChildOf (getPresetFolder()) && ! file.isDirectory());
}

void MainMenu::showSelectedPreset (const juce::String& path, bool mayReadAgain)
{
    // A preset just saved is in the listing already; one made elsewhere is read again for.
    takePresetListing();

    const auto readAgain = [this]
    {
        presetListing.requestCheck (PresetListing::menuWaitMs);
        takePresetListing();
    };

    if (mayReadAgain && presetFiles.isEmpty())
        readAgain();

    juce::String name ("Default");
    presetIndex = -1;

    if (path != "Default" && juce::File::isAbsolutePath (path))
    {
        const juce::File file (path);
        auto found = presetFiles.indexOf (file.getFullPathName());

        if (found < 0 && ! presetFiles.isEmpty() && mayReadAgain)
        {
            readAgain();
            found = presetFiles.indexOf (file.getFullPathName());
        }

        if (found >= 0)
            presetIndex = found;

        // A file outside the list (opened from a file, or named by a session) is still the
        // one "Save" writes, so the user sees its name.
        if (found >= 0 || isSavedByName (file))
            name = presetDisplayName (path);
    }

    // A whole state or an undo names the preset with the mark it had then.
    presetButton.setText (name);
    presetClean = ! store.isPresetModified();
    presetButton.setModified (! presetClean);
}

void MainMenu::refreshPresetList()
{
    readPresetList (PresetListing::menuWaitMs);
}

void MainMenu::readPresetList (int maxWaitMs)
{
    listingCheckToAwait = presetListing.requestCheck (maxWaitMs);
    askForDefaultPresetWhenNoneIsListed();
}

// A first start makes the default preset, with the default values: once the folders, read
// since the list was asked for, hold no preset.
void MainMenu::askForDefaultPresetWhenNoneIsListed()
{
    const bool checked = listingCheckToAwait != 0 && presetListing.hasChecked (listingCheckToAwait, PresetListing::Answer::everything);
    takePresetListing();

    if (! checked)
        return;

    listingCheckToAwait = 0;

    if (presetFiles.isEmpty())
        instance.requestDefaultPresetFile();
}

void MainMenu::takePresetListing()
{
    listing = presetListing.getListing();
    presetFiles = listing != nullptr ? listing->files : juce::StringArray();
}

// A listing made meanwhile (after a check this menu or another asked for, or a preset saved
// by another instance) takes the place of the list, which follows the current preset.
void MainMenu::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto shown = listing;
    askForDefaultPresetWhenNoneIsListed();

    if (listing != shown)
        showSelectedPreset (params.getNonAutomatableParam (SELECTED_PRESET).toString(), false);

    // A chosen preset's search has ended: the choice is finished now.
    if (pendingChoice.search != nullptr && pendingChoice.search->isDone())
    {
        const auto choice = std::exchange (pendingChoice, {});
        finishChoice (choice.path, choice.shown, choice.search->getFound());
    }
}

void MainMenu::addPresetFolderItems (juce::PopupMenu& menu, const juce::File& folder)
{
    struct Filler
    {
        MainMenu& owner;
        PresetListing::Ptr shown;

        void fill (juce::PopupMenu& into, const PresetFolder& level)
        {
            for (const auto& sub : level.subFolders)
            {
                if (! sub.holdsPresets())
                    continue;

                juce::PopupMenu subMenu;
                fill (subMenu, sub);
                into.addSubMenu (sub.folder.getFileName(), subMenu, true);
            }

            juce::Component::SafePointer<MainMenu> safe (&owner);

            for (const auto& file : level.files)
            {
                const auto path = file.getFullPathName();
                into.addItem (presetDisplayName (path), [safe, path, shownThen = shown]
                {
                    if (safe != nullptr)
                        safe->choosePreset (path, shownThen);
                });
            }
        }
    };

    if (const auto* tree = listing != nullptr ? listing->treeOf (folder) : nullptr)
        Filler { *this, listing }.fill (menu, *tree);
}

std::unique_ptr<juce::PopupMenu> MainMenu::createPresetMenu()
{
    auto menu = std::make_unique<juce::PopupMenu>();
    addPresetFolderItems (*menu, getPresetFolder());
    addPresetFolderItems (*menu, getLegacyPresetFolder());
    menu->addSeparator();

    juce::Component::SafePointer<MainMenu> safe (this);
    auto command = [safe] (const juce::Identifier& name)
    {
        return [safe, name]
        {
            if (safe != nullptr)
                safe->post (name);
        };
    };

    menu->addItem ("Save", command (PresetCommandIds::overrideCurrentPreset));
    menu->addItem ("Save as...", command (PresetCommandIds::saveHiddenPreset));
    menu->addItem ("Save as default", command (PresetCommandIds::savePresetAsDefault));
    menu->addItem ("Open preset from file...", command (PresetCommandIds::loadHiddenPreset));
    menu->addItem ("Show preset folder...", [safe]
    {
        // Where nothing can show it (no xdg-open), the user learns where it is.
        if (! revealFolderToUser (getPresetFolder()) && safe != nullptr)
            safe->instance.showPresetMessageBox (PresetDialogs::presetFolderOptions (getPresetFolder()));
    });
    return menu;
}

void MainMenu::showPresetMenu()
{
    refreshPresetList();
    presetMenu.reset();
    presetMenu = createPresetMenu();
    presetMenu->setLookAndFeel (&menuLook);
    showPopup (*presetMenu, presetButton, nullptr);
}

bool MainMenu::loadPreset (const juce::String& path, bool warnOnFailure)
{
    // A preset loaded now is the one wanted, not one chosen earlier and still looked for.
    pendingChoice = {};

    // The name and the list position change only once the file has loaded: a file that
    // loads nothing (its warning says why) leaves the current preset as it was, so a later
    // "Save" cannot overwrite the file that failed.
    if (store.openPresetFile (juce::File (path), warnOnFailure).failed())
    {
        // Deleted outside the plug-in: the list no longer holds it, and the place in the
        // list follows the current preset.
        if (! juce::File (path).exists())
        {
            refreshPresetList();
            presetIndex = presetFiles.indexOf (juce::File (params.getNonAutomatableParam (SELECTED_PRESET).toString()).getFullPathName());
        }

        return false;
    }

    const auto found = presetFiles.indexOf (path);

    if (juce::isPositiveAndBelow (found, presetFiles.size()))
        presetIndex = found;

    presetButton.setText (presetDisplayName (path));

    if (found >= 0)
        params.setNonAutomatableParam (nullptr, SELECTED_PRESET, path);

    return true;
}

bool MainMenu::choosePreset (const juce::String& path, const PresetListing::Ptr& shown)
{
    pendingChoice = {};

    // Gone since the menu was read (its folder renamed while it was open, perhaps): a preset
    // whose folders were renamed or moved within the folders loads from where it stands now,
    // found without waiting for a walk of the folders (which may take long). The search reads
    // as many folders as it must, so it runs on the listing's search thread: the menu waits
    // for it as briefly as for a listing, and finishes the choice when it ends.
    if (! juce::File (path).exists() && shown != nullptr)
    {
        auto search = presetListing.searchMoved (shown, juce::File (path), PresetListing::menuWaitMs);

        if (! search->isDone())
        {
            pendingChoice = { path, shown, std::move (search), params.getNonAutomatableParam (SELECTED_PRESET).toString() };
            return false;
        }

        return finishChoice (path, shown, search->getFound());
    }

    return loadPreset (path);
}

// The search for a chosen preset has ended: it loads where it was found; else it is looked for
// in the list read again, and one that is gone says so.
bool MainMenu::finishChoice (const juce::String& path, const PresetListing::Ptr& shown, const juce::File& moved)
{
    if (moved != juce::File())
    {
        takePresetListing();
        return loadPreset (moved.getFullPathName());
    }

    refreshPresetList();

    if (listing != nullptr)
        if (const auto found = PresetListing::findMoved (*shown, *listing, juce::File (path)); found != juce::File())
            return loadPreset (found.getFullPathName());

    return loadPreset (path);
}

void MainMenu::stepPreset (int direction)
{
    const int target = direction < 0 ? (presetIndex >= 2 ? presetIndex - 1 : 0)
                                     : juce::jmin (presetIndex + 1, presetFiles.size() - 1);

    if (target == presetIndex || presetFiles.isEmpty())
        return;

    // The arrows walk the list as it was last read, past files that load nothing to the
    // next one that does; the first of those is told once.
    const auto files = presetFiles;
    const int step = target > presetIndex ? 1 : -1;
    juce::String firstFailed;

    for (int i = target; juce::isPositiveAndBelow (i, files.size()); i += step)
    {
        if (loadPreset (files[i], false))
            break;

        if (firstFailed.isEmpty())
            firstFailed = files[i];
    }

    if (firstFailed.isNotEmpty())
        instance.warnPresetNotOpened (juce::File (firstFailed));
}

//==============================================================================
juce::Component* MainMenu::popupParent()
{
    if (auto* editor = dynamic_cast<LumentropeAudioProcessorEditor*> (getParentComponent()))
        return &editor->getView();

    return getParentComponent();
}

void MainMenu::fillDeviceMenu (juce::PopupMenu& menu)
{
    LumentropeHidManager::ConnectionList units;

    if (auto* manager = LumentropeHidManager::getInstance())
        units = manager->getConnectionList();

    int rows = 0;
    juce::Component::SafePointer<MainMenu> safe (this);
    auto* ownBridge = static_cast<HidDevice::Listener*> (instance.getHidBridge());

    for (const auto& unit : units)
    {
        std::unique_ptr<DeviceComponent> row;

        if (unit.serialNumber < 0 && unit.openFailure.isFailure())
        {
            // Listed by the system, but it cannot be opened: say why and what fixes it.
            row = std::make_unique<DeviceComponent> (unit.openFailure.reason, unit.openFailure.fix);
        }
        else
        {
            const bool connectedHere = unit.status == LumentropeHidManager::connected;
            const bool selectable = unit.serialNumber >= 0
                                 && (unit.status == LumentropeHidManager::available
                                     || (connectedHere && unit.listener != nullptr && unit.listener == ownBridge));
            const auto serial = unit.serialNumber;

            row = std::make_unique<DeviceComponent> (serial, connectedHere, selectable, [safe, serial, connectedHere]
            {
                if (safe == nullptr)
                    return;

                if (connectedHere)
                    safe->disconnectDevice();
                else
                    safe->connectDevice (serial);
            });

            if (serial == busySerialNumber && ! selectable)
                row->setNote ("busy");
        }

        menu.addCustomItem ((int) unit.serialNumber, std::move (row), nullptr, {});
        ++rows;
    }

    // JUCE shows nothing for a menu without items: with no unit known, one blank row makes
    // the selector open as an empty popup under the icon.
    if (rows == 0)
        menu.addItem (KVPopupMenu_LAF::blankId, {}, false);

    deviceMenuLook.rowCount = rows;
}

void MainMenu::clearDeviceMenu()
{
    if (deviceMenu == nullptr)
        return;

    // The rows go a turn later: this may run inside a row's own button click.
    auto retired = std::make_shared<juce::PopupMenu> (std::move (*deviceMenu));
    juce::MessageManager::callAsync ([retired] {});
    deviceMenu->clear();
}

void MainMenu::closeDeviceSelector()
{
    deviceSelector.close();
}

void MainMenu::openDeviceSelector()
{
    showDeviceSelector (SelectorRequest::user);
}

void MainMenu::showDeviceSelector (SelectorRequest request)
{
    // Fresh rows are for a selector that shows; a request made since brings them anyway.
    if (request == SelectorRequest::freshRows && ! deviceSelector.isOpen())
        return;

    if (request != SelectorRequest::freshRows)
    {
        ++deviceSelectorRequests;
        selectorAfterRelease.stopTimer();
        selectorAfterRelease.request = selectorAfterRelease.rows = false;
    }

    const bool appears = ! deviceSelector.isOpen();

    // A new request closes the selector shown and opens a fresh one. Only this menu's own:
    // it is shown inside this editor, not as a popup window, so that an instance asking for it
    // every second never blocks, closes or takes the focus from another editor.
    {
        const juce::ScopedValueSetter<bool> reopen (reopeningDeviceSelector, true);
        closeDeviceSelector();
    }

    if (deviceMenu == nullptr)
        deviceMenu = std::make_unique<juce::PopupMenu>();

    deviceMenu->setLookAndFeel (&deviceMenuLook);
    fillDeviceMenu (*deviceMenu);
    shownDeviceRows = deviceRowsNow();

    auto* parent = popupParent();

    if (parent == nullptr)
        return;

    // Under the USB icon, in the parent's coordinates: with the strip shown the parent lies
    // below the bar, and the popup then opens at its top edge.
    const auto& usb = getUsbButton();
    const auto target = parent->getLocalArea (&usb, usb.getLocalBounds());

    // The instance asks every second: a selector that appears by itself, over what the user
    // was about to press, lets that press through.
    const auto passThrough = appears && request == SelectorRequest::instance ? selectorPassThroughMs : 0;

    deviceSelector.show (*deviceMenu, deviceMenuLook, *parent, target, 37, [this]
    {
        deviceMenuLook.rowCount = 0;
        clearDeviceMenu();

        if (! reopeningDeviceSelector)
            busySerialNumber = -1;
    }, passThrough);
}

// What the rows show, as text: the selector is rebuilt when this changes while it shows.
juce::String MainMenu::deviceRowsNow() const
{
    LumentropeHidManager::ConnectionList units;

    if (auto* manager = LumentropeHidManager::getExistingInstance())
        units = manager->getConnectionList();

    auto* ownBridge = static_cast<HidDevice::Listener*> (instance.getHidBridge());
    juce::String rows;

    for (const auto& unit : units)
        rows << juce::String (unit.serialNumber) << ":" << (int) unit.status << ":" << (int) (unit.listener != nullptr && unit.listener == ownBridge)
             << ":" << unit.openFailure.reason << ";";

    return rows + juce::String (busySerialNumber);
}

void MainMenu::connectDevice (juce::int64 serialNumber)
{
    closeDeviceSelector();

    // A unit another instance took meanwhile: the unit held now stays, and the selector
    // shows again with that unit marked busy.
    if (! instance.connectToDevice (serialNumber))
    {
        busySerialNumber = serialNumber;
        openDeviceSelector();
    }
}

void MainMenu::disconnectDevice()
{
    params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    instance.disconnectHardware();
    closeDeviceSelector();
}

void MainMenu::connectionListChanged()
{
    if (auto* manager = LumentropeHidManager::getInstance())
        getUsbButton().setDeviceCount ((int) manager->getConnectionList().size());

    // A selector that shows never lists units as they were: a unit taken, let go, added or
    // gone, here or by another instance, rebuilds its rows (once a held press is released).
    if (! deviceSelector.isOpen() || deviceRowsNow() == shownDeviceRows)
        return;

    if (isMouseButtonHeld())
    {
        selectorAfterRelease.rows = true;
        selectorAfterRelease.startTimer (50);
    }
    else
    {
        showDeviceSelector (SelectorRequest::freshRows);
    }
}
