#pragma once

#include "core/KvParamsManager.h"
#include <memory>

/**
    The generic processor of the shared module: owns a parameter store and publishes its
    host parameters to the framework in index order.

    Threads: constructed and destroyed on the message thread; the framework's calls come
    on the threads the host chooses.
*/
class KvPluginInstance  : public juce::AudioProcessor
{
public:
    KvPluginInstance (std::unique_ptr<KvParamsManager> manager, const BusesProperties& buses);
    ~KvPluginInstance() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override            { return 0.0; }
    bool acceptsMidi() const override                       { return false; }
    bool producesMidi() const override                      { return true; }
    bool isMidiEffect() const override                      { return false; }
    int getNumPrograms() override                           { return 1; }
    int getCurrentProgram() override                        { return 0; }
    void setCurrentProgram (int) override                   {}
    const juce::String getProgramName (int) override        { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void prepareToPlay (double, int) override               {}
    void releaseResources() override                        {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;     // the double-precision one stays the framework's
    void getStateInformation (juce::MemoryBlock&) override  {}
    void setStateInformation (const void*, int) override    {}
    void getCurrentProgramStateInformation (juce::MemoryBlock&) override {}
    void setCurrentProgramStateInformation (const void*, int) override {}

    KvParamsManager& getParamsManager() const noexcept      { return *paramsManager; }

protected:
    std::unique_ptr<KvParamsManager> paramsManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPluginInstance)
};
