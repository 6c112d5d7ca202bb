#pragma once

#include "widgets/KvMainMenu.h"
#include "widgets/KvAutomatableGesture.h"
#include "widgets/InPlacePopupMenu.h"
#include "widgets/PopupMenu_LAF.h"
#include "core/CommandManager.h"
#include "core/KvParamsManager.h"
#include "core/PresetListing.h"
#include "hardware/LumentropeHidManager.h"

class LumentropePluginInstance;
class LumentropeParamsManager;

/**
    The editor's top bar, the product's menu bar: the settings icon with its popup, the
    preset group (arrows and the current preset's name, which opens the preset menu), the
    base's edit group, the audition, analyser and analyser-settings icons, the "A" and "B"
    memory buttons and the USB icon with the device selector.

    It turns clicks into parameter writes and commands, keeps its buttons in step with the
    values they show, and takes "showDeviceSelector" from the instance's command queue.
    Popups are rebuilt each time they open and shown asynchronously; a result that arrives
    after the menu has gone does nothing.

    Threads: message thread.
*/
class MainMenu  : public KvMainMenu,
                  public KvParamsManager::AutomatableParamListener,
                  public KvParamsManager::NonAutomatableParamListener,
                  public LumentropeHidManager::ConnectionListListener,
                  public CommandListener,
                  private juce::ChangeListener
{
public:
    MainMenu (KvParamsManager& params, LumentropePluginInstance& instance);
    ~MainMenu() override;

    /** The preset name button: "*" and Bold Italic once the preset was changed. */
    class PresetBut  : public Kv_ComponentWithHint<MenuBarTextButton>
    {
    public:
        void setModified (bool modified);
    };

    /** Ids of the settings popup's items. */
    enum SettingsItemId
    {
        hintsItem = 302, recallHardwareItem = 15, autoAuditionItem = 17,
        meterPeakItem = 200, meterRmsItem = 201, peakHoldFastItem = 202, peakHoldInfItem = 203,
        graphScale6Item = 205, graphScale15Item = 204,
        analyserOnOffItem = 206, analyserSettingsItem = 102,
        guiSize50Item = 10, guiSize75Item = 11, guiSize100Item = 12,
        savePresetToFileItem = 300, loadPresetFromFileItem = 301, versionItem = 100
    };

    //==============================================================================
    void lookAndFeelChanged() override;
    void resized() override;
    void showSettingsMenu() override;
    void handleSettingsMenuResult (int itemId) override;
    void openDeviceSelector() override;

    void automatableParamChanged (int index, float value) override;
    void automatableParamChangedBy (void* source, int index, float value) override;
    void nonAutomatableParamChanged (int index, juce::var value) override;
    void connectionListChanged() override;
    bool commandReceived (const KvCommand& command) override;

    //==============================================================================
    // Settings popup and "Paste"

    /** The settings popup as it would open now; the Shift items only while shiftHeld. */
    std::unique_ptr<juce::PopupMenu> createSettingsMenu (bool shiftHeld) const;

    /** The "Paste" click: "paste" at once, or with the right button a popup whose one item
        posts "pasteToAll". */
    void pasteClicked();

    //==============================================================================
    // Presets

    void showPresetMenu();

    /** The preset menu as it would open now (from the list as last read). */
    std::unique_ptr<juce::PopupMenu> createPresetMenu();

    /** Fills menu with one folder's presets as last read: its sub-folders (as submenus, empty
        ones left out) before its own files, each level sorted. Only the two preset folders
        are listed. */
    void addPresetFolderItems (juce::PopupMenu& menu, const juce::File& folder);

    /** Loads one preset file and makes it current; a file that loads nothing leaves the
        name, the list position and SELECTED PRESET as they were (and warns, unless told
        not to). A file that is gone makes the list be read again. */
    bool loadPreset (const juce::String& path, bool warnOnFailure = true);

    /** A preset chosen from a menu that shown listed: loaded where it stands now when
        folders on its way were renamed or moved since (found by their identity, the list
        following at once; else in the list read again), else as loadPreset. Where it stands is
        looked for off the message thread (PresetListing::searchMoved), waited for as long as
        a listing (PresetListing::menuWaitMs): a search that takes longer loads the preset, or
        says it is gone, when it ends, unless another preset was chosen or loaded meanwhile.
        Returns whether the preset loaded before it returned. */
    bool choosePreset (const juce::String& path, const PresetListing::Ptr& shown);

    /** Whether a preset chosen is being looked for (its folders moved) and loads when found. */
    bool isChoicePending() const noexcept       { return pendingChoice.search != nullptr; }

    /** Reads the preset list again: the folders' listing, checked for changes and walked
        again when they changed, for as long as PresetListing::menuWaitMs (the own folders;
        what lies beyond their links comes when walked). A list that is empty once the links
        too are walked asks for the default preset to be made. */
    void refreshPresetList();

    /** The preset arrows: -1 the previous, +1 the next of the list as last read. Files that
        load nothing are stepped past to the next one that does, with one warning. */
    void stepPreset (int direction);

    /** The name a preset is listed under: its file name without the last extension. */
    static juce::String presetDisplayName (const juce::String& path);

    /** Whether SELECTED PRESET naming this file shows its name rather than "Default": a file
        that is there, or a preset of the preset folder that "Save" makes again. */
    static bool isSavedByName (const juce::File& file);

    //==============================================================================
    // Device selector

    /** The selector's rows as they would open now. */
    void fillDeviceMenu (juce::PopupMenu& menu);

    /** A "CONNECT" click: the unit is taken only if it can be had; the unit held so far is
        kept otherwise, and the selector opens again saying the unit is busy. */
    void connectDevice (juce::int64 serialNumber);

    /** A "DISCONNECT" click: this instance lets its unit go and stays detached. */
    void disconnectDevice();

    /** Closes the device selector if it shows. */
    void closeDeviceSelector();

    /** How long presses on a selector that appeared by the instance's own request go to what
        lies beneath it: the press was aimed at what showed there a moment before. */
    static constexpr int selectorPassThroughMs = 300;

    /** Closes every popup of this menu, and no other instance's: the device selector and the
        settings, preset and "Paste" popups. */
    void closePopups();

    //==============================================================================
    PresetBut& getPresetButton() noexcept                               { return presetButton; }
    MenuBarShapeButton& getPresetPrevButton() noexcept                  { return presetPrevButton; }
    MenuBarShapeButton& getPresetNextButton() noexcept                  { return presetNextButton; }
    Kv_ComponentWithHint<MenuBarTextButton>& getAButton() noexcept      { return aButton; }
    Kv_ComponentWithHint<MenuBarTextButton>& getBButton() noexcept      { return bButton; }
    Kv_ComponentWithHint<MenuBarShapeButton>& getAuditionButton() noexcept          { return auditionButton; }
    Kv_ComponentWithHint<MenuBarShapeButton>& getAnalyserPowerButton() noexcept     { return analyserPowerButton; }
    Kv_ComponentWithHint<MenuBarShapeButton>& getAnalyserSettingsButton() noexcept  { return analyserSettingsButton; }

    const juce::StringArray& getPresetFiles() const noexcept    { return presetFiles; }
    int getPresetIndex() const noexcept                         { return presetIndex; }
    bool isPresetClean() const noexcept                         { return presetClean; }

    /** The popups as last built (null before the first opening). */
    juce::PopupMenu* getSettingsMenu() const noexcept   { return settingsMenu.get(); }
    juce::PopupMenu* getPresetMenu() const noexcept     { return presetMenu.get(); }
    juce::PopupMenu* getPasteMenu() const noexcept      { return pasteMenu.get(); }
    juce::PopupMenu* getDeviceMenu() const noexcept     { return deviceMenu.get(); }
    KVPopupMenu_LAF& getDeviceMenuLook() noexcept       { return deviceMenuLook; }

    /** The device selector as it shows in the editor (open or not). */
    InPlacePopupMenu& getDeviceSelector() noexcept      { return deviceSelector; }

    /** How many times the device selector was asked for. */
    int getNumDeviceSelectorRequests() const noexcept   { return deviceSelectorRequests; }

    /** The unit a CONNECT could not take, until the selector next opens on its own. */
    juce::int64 getBusySerialNumber() const noexcept    { return busySerialNumber; }

    /** The version line of the settings popup. */
    static const char* const versionText;

private:
    void* automatableSource() noexcept          { return static_cast<AutomatableParamListener*> (this); }
    NonAutomatableParamListener* nonAutomatableSource() noexcept    { return this; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void readPresetList (int maxWaitMs);
    void takePresetListing();
    void askForDefaultPresetWhenNoneIsListed();
    void showSelectedPreset (const juce::String& path, bool mayReadAgain);
    bool finishChoice (const juce::String& path, const PresetListing::Ptr& shown, const juce::File& moved);

    void post (const juce::Identifier& command);
    void applyColourScheme();
    void showPopup (juce::PopupMenu& menu, juce::Component& target, std::function<void (int)> onResult);
    bool flag (int nonAutomatableIndex) const;
    juce::Component* popupParent();
    void clearDeviceMenu();

    KVPopupMenu_LAF deviceMenuLook;
    KvParamsManager& params;
    LumentropePluginInstance& instance;
    LumentropeParamsManager& store;
    CommandManager& commands;

    Kv_ComponentWithHint<MenuBarTextButton> aButton, bButton;
    Kv_ComponentWithHint<MenuBarShapeButton> auditionButton, analyserPowerButton, analyserSettingsButton;
    std::unique_ptr<juce::PopupMenu> settingsMenu, deviceMenu, presetMenu, pasteMenu;
    PopupMenu_LAF menuLook;
    MenuBarShapeButton presetPrevButton, presetNextButton;
    PresetBut presetButton;
    juce::StringArray presetFiles;
    int presetIndex = 0;
    bool presetClean = false;
    PresetListing& presetListing;
    PresetListing::Ptr listing;                 // what presetFiles and the preset menu show
    juce::uint64 listingCheckToAwait = 0;       // an empty list is looked at once it is answered, links and all

    // A preset chosen whose folders moved, while it is looked for.
    struct PendingChoice
    {
        juce::String path;
        PresetListing::Ptr shown;
        std::shared_ptr<const PresetListing::MovedSearch> search;
        juce::String selectedThen;      // SELECTED PRESET when it was chosen
    };

    PendingChoice pendingChoice;

    // The selector the instance asked for, or fresh rows for the one shown, while a mouse
    // button was held: made on its release.
    struct SelectorAfterRelease  : public juce::Timer
    {
        explicit SelectorAfterRelease (MainMenu& m) : menu (m) {}
        void timerCallback() override;

        MainMenu& menu;
        bool request = false, rows = false;
    };

    enum class SelectorRequest { user, instance, freshRows };

    bool isMouseButtonHeld() const;
    void showDeviceSelector (SelectorRequest);
    juce::String deviceRowsNow() const;

    KvAutomatableGesture snapshotGesture;
    SelectorAfterRelease selectorAfterRelease;
    InPlacePopupMenu deviceSelector;
    int deviceSelectorRequests = 0;
    bool reopeningDeviceSelector = false;
    juce::String shownDeviceRows;
    juce::int64 busySerialNumber = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenu)
};
