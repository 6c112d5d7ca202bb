#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/KvDawParameter.h"
#include "core/KvFileReplace.h"
#include "core/LumentropePreset.h"
#include "core/PresetDialogs.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/constants/CommandIds.h"
#include "core/host/ComponentStateGuard.h"
#include "core/host/ProcessCallGuard.h"
#include "hardware/LumentropeHidBridge.h"
#include "hardware/LumentropeHidManager.h"
#include "widgets/LumentropeAudioProcessorEditor.h"

#include <algorithm>

namespace
{
    constexpr int reconnectIntervalMs = 1000;
}

juce::AudioProcessor::BusesProperties LumentropePluginInstance::makeBuses()
{
    return BusesProperties()
               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
               .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

LumentropePluginInstance::LumentropePluginInstance()
    : KvPluginInstance (std::make_unique<LumentropeParamsManager> (this), makeBuses()),
      params (static_cast<LumentropeParamsManager*> (paramsManager.get())),
      isConnectedBarrier (*params, (int) NonAutomatableParamId::IS_CONNECTED),
      readyToPlayBarrier (*params, (int) NonAutomatableParamId::PROCESSOR_READY_TO_PLAY),
      auditionManager (*this, *params)
{
    // Attached to no unit: the reconnect timer replaces it with one that is.
    hidBridge = std::make_unique<LumentropeHidBridge> (*this, *params);

    hidManager = LumentropeHidManager::getInstance();
    if (hidManager != nullptr)
    {
        hidManager->retain();
        hidManager->addConnectionListListener (this);
    }

    params->setHostCallRouter (&hostCallRouter);

    // What the host's writes left for the process calls to decide, the stop decides.
    hostCallRouter.onProcessingStopped = [this]
    {
        for (int i = 0; i < numAutomatableParams; ++i)
            if (auto* daw = dynamic_cast<KvDawParameter*> (params->getHostParameter (i)))
                daw->processingStopped();
    };

    params->getWholeStateChange().setListener (this);
    params->addNonAutomatableListener (&analyserRoute, (int) NonAutomatableParamId::ANALYSER_I_O_ROUTE_ID);
    addCommandListener (params);
    startTimer (reconnectIntervalMs);
}

LumentropePluginInstance::~LumentropePluginInstance()
{
    if (hidManager != nullptr)
        hidManager->removeConnectionListListener (this);

    disconnectHardware();
    stopTimer();
    params->getWholeStateChange().setListener (nullptr);
    params->setHostCallRouter (nullptr);

    if (hidManager != nullptr)
        hidManager->release();

    hidManager = nullptr;
    removeCommandListener (params);
    params->removeNonAutomatableListener (&analyserRoute, (int) NonAutomatableParamId::ANALYSER_I_O_ROUTE_ID);
}

void LumentropePluginInstance::setIHostApplication (Steinberg::FUnknown* context)
{
    hostCallRouter.setHostContext (context);
}

void LumentropePluginInstance::setIComponentHandler (Steinberg::FUnknown* handler)
{
    // The run loop is looked for on the host's own handler, whichever the controller holds.
    hostCallRouter.setComponentHandler (ComponentHandlerGuard::hostHandlerOf (handler));
    componentHandlerGuard.guardHandler();
}

int32_t LumentropePluginInstance::queryIAudioProcessor (const Steinberg::TUID interfaceId, void** obj)
{
    // The wrapper's component makes itself the processor's play head when it is built.
    const auto result = ComponentStateGuard::queryComponent (getPlayHead(), interfaceId, obj, &StateFormat::isReadable, &hostCallRouter);

    if (*obj != nullptr)
        return result;

    const auto processor = ProcessCallGuard::queryAudioProcessor (getPlayHead(), interfaceId, obj, hostCallRouter);

    if (*obj != nullptr)
        return processor;

    return componentHandlerGuard.queryConnectionPoint (getPlayHead(), interfaceId, obj);
}


juce::StringArray LumentropePluginInstance::getAlternateDisplayNames() const
{
    return { "KV Praxilune", "KV Praxiloom", "KV LMT" };
}

//==============================================================================
void LumentropePluginInstance::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    auto* input = getBus (true, 0);
    auto* output = getBus (false, 0);
    const auto inputChannels = input != nullptr ? input->getNumberOfChannels() : 0;
    const auto outputChannels = output != nullptr ? output->getNumberOfChannels() : 0;

    const auto route = analyserRoute.route.load();

    AnalyserRouteList routes;
    routes.routes.push_back ({ 1, inputChannels, (juce::uint8) (isAnalyserRouteShown (route, true) ? 1 : 0) });
    routes.routes.push_back ({ 0, outputChannels, (juce::uint8) (isAnalyserRouteShown (route, false) ? 1 : 0) });
    routes.sampleRate = (juce::int32) sampleRate;
    routes.blockSize = juce::jmax (1, maximumBlockSize);

    // Sizes the two analyser copies, one per route.
    fftProcessor.prepare (sampleRate, routes, analyserBuffers);

    auditionManager.prepare (sampleRate, outputChannels, maximumBlockSize);

    readyToPlayBarrier.setValue (true);
    hostCallRouter.setActive (true);
}

void LumentropePluginInstance::releaseResources()
{
    hostCallRouter.setActive (false);
    fftProcessor.release();
    readyToPlayBarrier.setValue (false);
}

// Copies only what the prepared copy holds: a host may send more channels than the
// main bus announced, or more samples than the prepared block size.
void LumentropePluginInstance::copyIntoAnalyserBuffer (const juce::AudioBuffer<float>& block,
                                                        juce::AudioBuffer<float>& copy)
{
    const auto channels = juce::jmin (block.getNumChannels(), copy.getNumChannels());
    const auto samples = juce::jmin (block.getNumSamples(), copy.getNumSamples());

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::copy (copy.getWritePointer (c), block.getReadPointer (c), samples);
}

void LumentropePluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (analyserBuffers.size() < 2)
        return;

    copyIntoAnalyserBuffer (buffer, analyserBuffers[0]);
    auditionManager.process (buffer);
    copyIntoAnalyserBuffer (buffer, analyserBuffers[1]);
    fftProcessor.pushBlock (analyserBuffers, juce::jmin (buffer.getNumSamples(), analyserBuffers[0].getNumSamples()));
}

//==============================================================================
// Any thread the host uses: the store reads its state and applies loads safely from there.
void LumentropePluginInstance::getStateInformation (juce::MemoryBlock& destData)
{
    const auto tree = params->createStateTree();
    juce::MemoryOutputStream out (destData, false);
    tree.writeToStream (out);
}

void LumentropePluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    const HostCallRouter::ScopedHostStateLoad stateLoad (hostCallRouter);

    // The controller reports this load to the host while the host's call is still under way
    // (after this one, when the host hands the controller the same state).
    componentHandlerGuard.guardHandler();
    componentHandlerGuard.stateAboutToBeSet();

    // The host's UI thread while the message loop runs on the wrapper's own thread: holding
    // the loop's lock lets the load apply at once, so that the values the host reads back
    // right after (setComponentState, on this thread) are the loaded ones, and no call into
    // the host has to wait for the loop.
    if (hostCallRouter.isHostUiThreadAwayFromMessageLoop())
    {
        const juce::MessageManagerLock lock;
        params->loadState (data, sizeInBytes, false);
        return;
    }

    params->loadState (data, sizeInBytes, false);
}

void LumentropePluginInstance::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    getStateInformation (destData);
}

void LumentropePluginInstance::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    setStateInformation (data, sizeInBytes);
}

//==============================================================================
juce::AudioProcessorEditor* LumentropePluginInstance::createEditor()
{
    hostCallRouter.lookForHostRunLoop();
    componentHandlerGuard.guardHandler();

    auto* editor = new LumentropeAudioProcessorEditor (*this, *params);
    editors.add (editor);

    if (pendingDeviceSelector != nullptr)
        postCommand (std::move (pendingDeviceSelector));

    return editor;
}

void LumentropePluginInstance::unhandledCommand (std::unique_ptr<KvCommand> command)
{
    if (command == nullptr)
        return;

    if (command->name == CommandIds::resetPreset)
    {
        const WholeStateChange::Scope change (params->getWholeStateChange());
        params->resetToDefaults();
    }
    else if (command->name == CommandIds::revertHardwareSettings)
    {
        if (hidBridge != nullptr)
            hidBridge->revertHardwareSettings();
    }
    else if (command->name == CommandIds::showDeviceSelector)
    {
        pendingDeviceSelector = std::move (command);
    }
    else
    {
        runPresetCommand (*command);
    }
}

//==============================================================================
void LumentropePluginInstance::timerCallback()
{
    if (params->getNonAutomatableParam (SHOULD_BE_CONNECTED) == juce::var (false))
        return;

    stopTimer();

    if (! (params->getNonAutomatableParam (IS_CONNECTED) == juce::var (false)) || hidManager == nullptr)
    {
        startTimer (reconnectIntervalMs);
        return;
    }

    auto bridge = std::make_unique<LumentropeHidBridge> (*this, *params);
    const auto serialNumber = (juce::int64) params->getNonAutomatableParam (CONNECTED_DEV_SN);

    // The bridge that lost its unit (or is let go for another) leaves what it held for that
    // unit, taken back first so that no report reaches it while it is read.
    if (hidBridge != nullptr)
    {
        hidManager->detachListener (hidBridge.get());
        heldWrites.keepFrom (*hidBridge);
    }

    if (serialNumber != 0)
    {
        // What was held for this unit goes to the new bridge before the HID thread can reach
        // it, except for the memory the new one pushes into, which takes what the store shows.
        bridge->setUnitSerialNumber (serialNumber);
        heldWrites.handTo (*bridge, (int) params->getNonAutomatableParam (HARDWARE_AB));

        if (hidManager->attachToDevice (serialNumber, bridge.get()))
            installBridge (std::move (bridge));
        else
            startTimer (reconnectIntervalMs);

        return;
    }

    juce::int64 attachedSerialNumber = -1;

    if (hidManager->attachToOnlyFreeDevice (bridge.get(), attachedSerialNumber))
    {
        // Nothing is held for it: a unit once attached stays chosen, so this is the first.
        bridge->setUnitSerialNumber (attachedSerialNumber);
        params->setNonAutomatableParam (nullptr, CONNECTED_DEV_SN, juce::var (attachedSerialNumber));
        installBridge (std::move (bridge));
        return;
    }

    if (hidManager->countFreeDevices() >= 1)
        postCommand (makeCommand (CommandIds::showDeviceSelector));

    startTimer (reconnectIntervalMs);
}

void LumentropePluginInstance::connectionListChanged()
{
    // Only for the unit it remembers: choosing among free units stays with the once-a-second
    // tick and its device selector request.
    if (isTimerRunning() && (juce::int64) params->getNonAutomatableParam (CONNECTED_DEV_SN) != 0)
        timerCallback();
}

void LumentropePluginInstance::installBridge (std::unique_ptr<LumentropeHidBridge> bridge)
{
    // The bridge it replaces may still be registered with a unit (one still opening, or one
    // the I/O thread closed): it is taken back before it goes, so no report can reach it.
    if (auto previous = std::exchange (hidBridge, std::move (bridge)))
        hidManager->detachListener (previous.get());

    heldWrites.attached (*hidBridge);

    // Taking the old bridge back reports it as lost, which restarts the timer.
    stopTimer();
}

bool LumentropePluginInstance::connectToDevice (juce::int64 serialNumber)
{
    if (hidManager == nullptr)
        return false;

    // The unit must be had before the current one is given up. Lending happens on this
    // thread only, so a unit listed free here is still free below.
    const auto units = hidManager->getConnectionList();
    const auto free = std::any_of (units.begin(), units.end(), [serialNumber] (const auto& unit)
    {
        return unit.serialNumber == serialNumber && unit.status == LumentropeHidManager::available && unit.listener == nullptr;
    });

    if (! free)
        return false;

    params->setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, juce::var (true));
    params->setNonAutomatableParam (nullptr, CONNECTED_DEV_SN, juce::var (serialNumber));

    if (params->getNonAutomatableParam (IS_CONNECTED) == juce::var (true))
        disconnectHardware();

    timerCallback();
    return hidBridge != nullptr && ! isTimerRunning();
}

void LumentropePluginInstance::disconnectHardware()
{
    if (auto bridge = std::move (hidBridge))
    {
        if (hidManager != nullptr)
            hidManager->detachListener (bridge.get());

        heldWrites.keepFrom (*bridge);

        // Said at once rather than through the barrier's hand-over, so that a connect right
        // after this (connectToDevice) attaches in the same call instead of a second later.
        params->setNonAutomatableParam (nullptr, IS_CONNECTED, juce::var (false));
    }

    startTimer (reconnectIntervalMs);
}

void LumentropePluginInstance::hardwareDisconnected()
{
    isConnectedBarrier.setValue (juce::var (false));
    startTimer (reconnectIntervalMs);
}

void LumentropePluginInstance::wholeStateChangeBegan()
{
    if (hidBridge != nullptr)
        hidBridge->beginStateChange();
}

void LumentropePluginInstance::wholeStateChangeEnded()
{
    if (hidBridge != nullptr)
        hidBridge->sendStateToHardware();
}

//==============================================================================
juce::Result LumentropePluginInstance::loadPresetFile (const juce::File& file)
{
    const auto result = loadPresetFileSilently (file);

    if (result.failed())
        warnPresetNotOpened (file);

    return result;
}

void LumentropePluginInstance::warnPresetNotOpened (const juce::File& file)
{
    showPresetMessageBox (file.exists() ? PresetDialogs::couldNotOpenPresetOptions (file)
                                        : PresetDialogs::presetFileGoneOptions (file));
}

juce::Result LumentropePluginInstance::loadPresetFileSilently (const juce::File& file)
{
    presetLoaded = false;
    juce::MemoryBlock block;
    auto result = readPresetFile (file, block);

    if (result.wasOk())
    {
        const auto importer = LumentropePreset::importerFor (file.getFileName());

        if (importer != LumentropePreset::Importer::none)
            block = LumentropePreset::parse (importer, block);

        // Checked before anything is touched: a file that would load nothing leaves the
        // link to the unit and the store alone.
        if (block.isEmpty())
            result = juce::Result::fail (file.getFullPathName() + " holds no state of this plug-in");
        else if (! StateFormat::decode (block.getData(), block.getSize(), true)->appliesAnything())
            result = juce::Result::fail (file.getFullPathName() + " holds no state this plug-in can read");
    }

    if (result.failed())
        return result;

    params->loadPresetState (block.getData(), (int) block.getSize());
    presetLoaded = true;
    return result;
}

juce::Result LumentropePluginInstance::saveStateFile (const juce::File& file)
{
    juce::MemoryBlock state;
    getStateInformation (state);
    const auto result = KvFileReplace::replaceContent (file, state);

    if (result.failed())
        showPresetMessageBox (PresetDialogs::couldNotSaveStateOptions (result.getErrorMessage()));

    return result;
}

juce::Result LumentropePluginInstance::loadStateFile (const juce::File& file)
{
    juce::MemoryBlock block;

    if (const auto read = readPresetFile (file, block); read.failed())
    {
        showPresetMessageBox (PresetDialogs::couldNotReadStateOptions (file, read.getErrorMessage()));
        return read;
    }

    // Checked before anything is touched, by the rule a host's state goes by (a block cut
    // short, followed by other bytes or carrying no value is none): the loader itself says
    // nothing about a block it cannot use.
    if (! StateFormat::isReadable (block.getData(), block.getSize()))
    {
        showPresetMessageBox (PresetDialogs::couldNotReadStateOptions (file, {}));
        return juce::Result::fail (file.getFullPathName() + " holds no state this plug-in can read");
    }

    setStateInformation (block.getData(), (int) block.getSize());
    return juce::Result::ok();
}

void LumentropePluginInstance::getDefaultStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, false);
    params->createDefaultStateTree().writeToStream (out);
}

void LumentropePluginInstance::requestDefaultPresetFile()
{
    defaultPresetToCreate = juce::File (getDefaultPresetFile());
    postCommand (makeCommand (PresetCommandIds::savePresetToDefaultDirectory));
}

bool LumentropePluginInstance::runPresetCommand (const KvCommand& command)
{
    if (command.name == PresetCommandIds::overrideCurrentPreset)                 overrideCurrentPreset();
    else if (command.name == PresetCommandIds::saveHiddenPreset)                 saveHiddenPreset();
    else if (command.name == PresetCommandIds::savePresetToDefaultDirectory)     savePresetToDefaultDirectory();
    else if (command.name == PresetCommandIds::savePresetAsDefault)              savePresetAsDefault();
    else if (command.name == PresetCommandIds::loadHiddenPreset)                 loadHiddenPreset();
    else return false;

    return true;
}

// SELECTED PRESET comes back with saved states and older presets, so it may name any
// path. Only the plug-in's own presets are overwritten without asking.
void LumentropePluginInstance::overrideCurrentPreset()
{
    const auto selected = params->getNonAutomatableParam (SELECTED_PRESET).toString();
    juce::File target;

    if (selected == "Default")
        target = juce::File (getDefaultPresetFile());
    else if (juce::File::isAbsolutePath (selected))
        target = juce::File (selected);

    if (! mayOverwriteAsPreset (target))
    {
        saveHiddenPreset();
        return;
    }

    if (writeCurrentStateTo (target).wasOk())
        params->setNonAutomatableParam (nullptr, SELECTED_PRESET, target.getFullPathName());
}

// A ".kvrp" path inside the preset folder, or a ".kvrp" file elsewhere that holds a state
// of this plug-in (one the user saved there). The older folder is never written.
bool LumentropePluginInstance::mayOverwriteAsPreset (const juce::File& target) const
{
    if (target == juce::File() || ! target.hasFileExtension (presetFileExtension) || KvFileReplace::isFolder (target)
         || target.isAChildOf (getLegacyPresetFolder()))
        return false;

    if (target.isAChildOf (getPresetFolder()))
        return true;

    juce::MemoryBlock bytes;

    return target.existsAsFile()
        && readPresetFile (target, bytes).wasOk()
        && StateFormat::decode (bytes.getData(), bytes.getSize(), true)->appliesAnything();
}

void LumentropePluginInstance::saveHiddenPreset()
{
    presetChooser = makeSavePresetChooser (getPresetFolder());

    // The chooser drops the callback when it is deleted: it never runs after the instance has gone.
    PresetDialogs::current().launchChooser (*presetChooser, savePresetChooserFlags, [this] (const juce::File& chosen)
    {
        if (chosen.getFullPathName().isEmpty())
            return;

        const auto file = chosen.withFileExtension (presetFileExtension);

        // A folder is never overwritten: no question, and no advice about the disk.
        if (KvFileReplace::isFolder (file))
        {
            showPresetMessageBox (PresetDialogs::folderInTheWayOptions (file));
            return;
        }

        // The chooser asked about the name as typed; the file written is the one with the
        // preset ending, which may already be there ("Master" for Master.kvrp).
        if (file != chosen && file.exists())
        {
            juce::WeakReference<LumentropePluginInstance> self (this);

            PresetDialogs::current().askQuestion (overEditor (PresetDialogs::overwriteQuestionOptions (file)), [self, file] (bool overwrite)
            {
                if (overwrite && self != nullptr)
                    self->savePresetAs (file);
            });

            return;
        }

        savePresetAs (file);
    });
}

void LumentropePluginInstance::savePresetAs (const juce::File& file)
{
    if (writeCurrentStateTo (file).wasOk())
        params->setNonAutomatableParam (nullptr, SELECTED_PRESET, file.getFullPathName());
}

void LumentropePluginInstance::savePresetToDefaultDirectory()
{
    if (defaultPresetToCreate == juce::File())
        return;

    juce::MemoryBlock state;
    getDefaultStateInformation (state);

    if (writePresetFile (defaultPresetToCreate, state).wasOk())
        defaultPresetToCreate = juce::File();
}

void LumentropePluginInstance::savePresetAsDefault()
{
    // A queued default preset must not overwrite this one afterwards.
    if (writeCurrentStateTo (juce::File (getDefaultPresetFile())).wasOk())
        defaultPresetToCreate = juce::File();
}

void LumentropePluginInstance::loadHiddenPreset()
{
    presetChooser = makeLoadPresetChooser (getPresetFolder());

    PresetDialogs::current().launchChooser (*presetChooser, loadPresetChooserFlags, [this] (const juce::File& chosen)
    {
        if (chosen.getFullPathName().isEmpty())
            return;

        // Opened as the preset menu opens a listed preset, so that the load itself does not
        // mark the preset as changed.
        presetLoaded = false;
        params->openPresetFile (chosen);

        if (presetLoaded)
            params->setNonAutomatableParam (nullptr, SELECTED_PRESET, chosen.getFullPathName());

        presetLoaded = false;
    });
}

juce::Result LumentropePluginInstance::writeCurrentStateTo (const juce::File& target)
{
    juce::MemoryBlock state;
    getStateInformation (state);
    return writePresetFile (target, state);
}

// A write that failed is told to the user; the callers record nothing for it. One that
// succeeded is listed at once, in every instance's preset menu.
juce::Result LumentropePluginInstance::writePresetFile (const juce::File& target, const juce::MemoryBlock& state)
{
    const auto result = KvFileReplace::replaceContent (target, state);

    if (result.failed())
        showPresetMessageBox (KvFileReplace::isFolder (target) ? PresetDialogs::folderInTheWayOptions (target)
                                                   : PresetDialogs::couldNotSavePresetOptions (result.getErrorMessage()));
    else
        presetListing->fileWritten (target);

    return result;
}

// Over the editor the user works in, so that it closes with that editor.
juce::MessageBoxOptions LumentropePluginInstance::overEditor (const juce::MessageBoxOptions& options) const
{
    auto* over = getActiveEditor();

    if (over == nullptr && ! editors.isEmpty())
        over = editors.getLast();

    return over != nullptr ? options.withAssociatedComponent (over) : options;
}

void LumentropePluginInstance::showPresetMessageBox (const juce::MessageBoxOptions& options)
{
    PresetDialogs::current().showMessageBox (overEditor (options));
}

void LumentropePluginInstance::closePresetDialogs (juce::Component& closingEditor)
{
    PresetDialogs::current().closeMessageBoxesOver (closingEditor);

    // Deleting the chooser closes its dialog; its callback never runs.
    if (editors.isEmpty() || (editors.size() == 1 && editors.getFirst() == &closingEditor))
        presetChooser.reset();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumentropePluginInstance();
}
