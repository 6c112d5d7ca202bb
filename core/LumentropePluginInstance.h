#pragma once

#include "core/KvPluginInstance.h"
#include "core/CommandManager.h"
#include "core/LumentropeParamsManager.h"
#include "core/PresetFileLoader.h"
#include "core/PresetListing.h"
#include "core/ThreadBarierNonAutomatableParameter.h"
#include "core/host/ComponentHandlerGuard.h"
#include "core/host/HostCallRouter.h"
#include "dsp/analyser/KvFftProcessor.h"
#include "dsp/audition/LMT_DspAuditionEqManager.h"
#include "hardware/HeldWritesByUnit.h"
#include "hardware/LumentropeHidBridge.h"
#include "hardware/LumentropeHidManager.h"

class PresetFileChooser;

/**
    The audio processor the host creates. Everything that belongs to one plug-in instance
    hangs from it. Audio passes through unchanged.

    Threads: construction, destruction, the editor and commands on the message thread;
    processBlock on the audio thread (no locks, no allocation); prepare/release and the
    state calls on whatever thread the host uses.
*/
class LumentropePluginInstance  : public KvPluginInstance,
                                  private juce::Timer,
                                  public CommandManager,
                                  public PresetFileLoader,
                                  public juce::VST3ClientExtensions,
                                  private LumentropeHidManager::ConnectionListListener,
                                  private WholeStateChange::Listener
{
public:
    LumentropePluginInstance();
    ~LumentropePluginInstance() override;

    juce::StringArray getAlternateDisplayNames() const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override     { return true; }

    /** The open editors (message thread); each removes itself when destroyed. */
    juce::Array<juce::AudioProcessorEditor*> editors;

    void unhandledCommand (std::unique_ptr<KvCommand> command) override;

    /** The VST3 wrapper's host context and component handler (host's UI thread): where the
        host's run loop is found, so that calls into the host are made on its UI thread. */
    void setIHostApplication (Steinberg::FUnknown* context) override;
    void setIComponentHandler (Steinberg::FUnknown* handler) override;

    /** The VST3 wrapper's component asked for an interface (any thread): for IComponent it
        answers with a guard that checks the host's state chunk before the wrapper takes it
        apart (ComponentStateGuard); for IAudioProcessor with one that counts the host's
        process calls, so that the host's values are told apart by the way they come
        (ProcessCallGuard); for IConnectionPoint with one through which the edit controller is
        found, so that its requests to read every value again reach the host only after the
        host's call (ComponentHandlerGuard). */
    int32_t queryIAudioProcessor (const Steinberg::TUID interfaceId, void** obj) override;

    /** Looks again for a host run loop (host's UI thread): some hosts offer theirs only once
        they have shown an editor. The editor calls it when it goes. */
    void lookForHostRunLoop()       { hostCallRouter.lookForHostRunLoop(); }

    const HostCallRouter& getHostCallRouter() const noexcept    { return hostCallRouter; }
    HostCallRouter& getHostCallRouter() noexcept                { return hostCallRouter; }
    const ComponentHandlerGuard& getComponentHandlerGuard() const noexcept  { return componentHandlerGuard; }

    LumentropeParamsManager& getParams() const noexcept     { return *params; }

    /** The analyser engine; the editor's analyser view attaches to it directly. */
    KvFftProcessor& getFftProcessor() noexcept      { return fftProcessor; }

    /** The analyser's copies of the last block: 0 as it came in, 1 as it went out. */
    const std::vector<juce::AudioBuffer<float>>& getAnalyserBuffers() const noexcept { return analyserBuffers; }

    bool hasPendingDeviceSelector() const noexcept  { return pendingDeviceSelector != nullptr; }

    //==============================================================================
    // The unit (message thread unless noted)

    /** One attempt to attach to a unit; the reconnect timer runs it once a second. */
    void timerCallback() override;

    /** The device manager's units changed (message thread): while the instance waits for its
        unit, it tries at once, so that a unit plugged back in is attached as soon as the
        device manager knows it again rather than at the next tick. */
    void connectionListChanged() override;

    /** Chooses the unit with that serial number and attaches to it now, letting the unit held
        so far go. A unit that is not free (another instance took it) changes nothing: the
        current unit and the stored choice stay, and false comes back. */
    bool connectToDevice (juce::int64 serialNumber);

    /** Detaches and deletes the bridge; the reconnect timer starts again. */
    void disconnectHardware();

    /** The bridge's unit went away (any thread). */
    void hardwareDisconnected();

    /** The bridge in use, or null. */
    LumentropeHidBridge* getHidBridge() const noexcept      { return hidBridge.get(); }

    /** What bridges that lost their unit left for the next bridge attached to that unit. */
    const HeldWritesByUnit& getHeldWrites() const noexcept  { return heldWrites; }

    /** A whole-state change (the store's) holds the link while it is under way and pushes
        the whole state once it has ended. */
    void wholeStateChangeBegan() override;
    void wholeStateChangeEnded() override;

    bool isReconnectTimerRunning() const noexcept           { return isTimerRunning(); }

    //==============================================================================
    // Preset files (message thread)

    /** Loads a preset file, choosing the reader by the file's ending, as one undo step. A
        file that loads nothing changes nothing: the warning box is shown and the reason
        returned.
    */
    juce::Result loadPresetFile (const juce::File& file) override;
    juce::Result loadPresetFileSilently (const juce::File& file) override;

    /** The warning for a preset file that loaded nothing: one that is gone says so, any
        other may be corrupt or not of this plug-in. */
    void warnPresetNotOpened (const juce::File& file);

    /** Writes the current state into a file of the user's choice (the Standalone's "Save
        current state..."), as presets are written: through a symbolic link, keeping the
        file's mode and group. A write that fails leaves the old file as it was and is told.
    */
    juce::Result saveStateFile (const juce::File& file);

    /** Loads a file of saved state as a state from the host, settings included (the
        Standalone's "Load a saved state..."). A file that cannot be read or holds no state
        this plug-in can read changes nothing, and the user is told so.
    */
    juce::Result loadStateFile (const juce::File& file);

    /** The state of a fresh instance, as a ".kvrp" file holds it. */
    void getDefaultStateInformation (juce::MemoryBlock& destData);

    /** Asks for the default preset to be written with the default state, through the queue. */
    void requestDefaultPresetFile();

    /** An editor is closing: the preset warnings shown over it close, and so does an open
        preset file dialog once no other editor is left, so that nothing modal stays behind. */
    void closePresetDialogs (juce::Component& closingEditor);

    /** Shows a message box of the presets over the editor the user works in; it closes with
        that editor. */
    void showPresetMessageBox (const juce::MessageBoxOptions& options);

    /** The options with the editor the user works in as their associated component, so that
        the box shows over that editor and closes with it. */
    juce::MessageBoxOptions overEditor (const juce::MessageBoxOptions& options) const;

    /** The listing of the preset folders that the preset menus show, shared by the
        instances of the process; the presets this instance writes go into it at once. */
    PresetListing& getPresetListing() const noexcept            { return *presetListing; }

    bool isPresetLoaded() const noexcept                        { return presetLoaded; }
    const juce::File& getDefaultPresetToCreate() const noexcept { return defaultPresetToCreate; }
    PresetFileChooser* getPresetChooser() const noexcept        { return presetChooser.get(); }

private:
    static BusesProperties makeBuses();
    static void copyIntoAnalyserBuffer (const juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& copy);

    void installBridge (std::unique_ptr<LumentropeHidBridge> bridge);

    bool runPresetCommand (const KvCommand& command);
    void overrideCurrentPreset();
    void saveHiddenPreset();
    void savePresetAs (const juce::File& file);
    void savePresetToDefaultDirectory();
    void savePresetAsDefault();
    void loadHiddenPreset();
    bool mayOverwriteAsPreset (const juce::File& target) const;
    juce::Result writePresetFile (const juce::File& target, const juce::MemoryBlock& state);
    juce::Result writeCurrentStateTo (const juce::File& target);

    LumentropeParamsManager* params = nullptr;
    HostCallRouter hostCallRouter;
    ComponentHandlerGuard componentHandlerGuard { hostCallRouter, *this };
    LumentropeHidManager* hidManager = nullptr;
    std::unique_ptr<LumentropeHidBridge> hidBridge;

    // What bridges that lost their unit held for the memory that did not play, per unit: a
    // bridge attached to the same unit again takes it over (message thread).
    HeldWritesByUnit heldWrites;
    ThreadBarierNonAutomatableParameter isConnectedBarrier;
    ThreadBarierNonAutomatableParameter readyToPlayBarrier;
    std::unique_ptr<KvCommand> pendingDeviceSelector;
    std::unique_ptr<PresetFileChooser> presetChooser;
    LMT_DspAuditionEqManager auditionManager;
    KvFftProcessor fftProcessor;
    std::vector<juce::AudioBuffer<float>> analyserBuffers;
    bool presetLoaded = false;
    juce::File defaultPresetToCreate;
    const std::shared_ptr<PresetListing> presetListing = PresetListing::getShared();

    // ANALYSER I/O ROUTE ID for the prepare thread, which may not read the store.
    struct AnalyserRouteMirror : KvParamsManager::NonAutomatableParamListener
    {
        void nonAutomatableParamChanged (int, juce::var value) override   { route.store ((int) value); }
        std::atomic<int> route { 2 };
    };

    AnalyserRouteMirror analyserRoute;

    // An answer to a question box may come after the instance has gone.
    JUCE_DECLARE_WEAK_REFERENCEABLE (LumentropePluginInstance)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumentropePluginInstance)
};
