#pragma once

#include "core/KvPluginInstance.h"
#include "core/CommandManager.h"
#include "core/LumentropeParamsManager.h"
#include "core/ThreadBarierNonAutomatableParameter.h"
#include "dsp/audition/LMT_DspAuditionEqManager.h"

/**
    The audio processor the host creates. Everything that belongs to one plug-in instance
    hangs from it. Audio passes through unchanged.

    Threads: construction, destruction, the editor and commands on the message thread;
    processBlock on the audio thread (no locks, no allocation); prepare/release and the
    state calls on whatever thread the host uses.
*/
class LumentropePluginInstance  : public KvPluginInstance,
                                  public CommandManager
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

    void unhandledCommand (std::unique_ptr<KvCommand> command) override;

    LumentropeParamsManager& getParams() const noexcept     { return *params; }

    /** The analyser's copies of the last block: 0 as it came in, 1 as it went out. */
    const std::vector<juce::AudioBuffer<float>>& getAnalyserBuffers() const noexcept { return analyserBuffers; }

    bool hasPendingDeviceSelector() const noexcept  { return pendingDeviceSelector != nullptr; }

private:
    static BusesProperties makeBuses();
    static void copyIntoAnalyserBuffer (const juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& copy);

    LumentropeParamsManager* params = nullptr;
    ThreadBarierNonAutomatableParameter isConnectedBarrier;
    ThreadBarierNonAutomatableParameter readyToPlayBarrier;
    std::unique_ptr<KvCommand> pendingDeviceSelector;
    LMT_DspAuditionEqManager auditionManager;
    std::vector<juce::AudioBuffer<float>> analyserBuffers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumentropePluginInstance)
};
