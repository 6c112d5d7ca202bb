#include "core/LumentropePluginInstance.h"
#include "core/ParameterTables.h"
#include "core/constants/CommandIds.h"
#include "widgets/LumentropeAudioProcessorEditor.h"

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
    addCommandListener (params);
}

LumentropePluginInstance::~LumentropePluginInstance()
{
    removeCommandListener (params);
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

    analyserBuffers.resize (2);
    analyserBuffers[0].setSize (inputChannels, juce::jmax (1, maximumBlockSize));
    analyserBuffers[1].setSize (outputChannels, juce::jmax (1, maximumBlockSize));

    auditionManager.prepare (sampleRate, outputChannels, maximumBlockSize);

    readyToPlayBarrier.setValue (true);
}

void LumentropePluginInstance::releaseResources()
{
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
    auto* editor = new LumentropeAudioProcessorEditor (*this, *params);

    if (pendingDeviceSelector != nullptr)
        postCommand (std::move (pendingDeviceSelector));

    return editor;
}

void LumentropePluginInstance::unhandledCommand (std::unique_ptr<KvCommand> command)
{
    if (command == nullptr)
        return;

    if (command->name == CommandIds::showDeviceSelector)
        pendingDeviceSelector = std::move (command);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumentropePluginInstance();
}
