#include "core/KvPluginInstance.h"

KvPluginInstance::KvPluginInstance (std::unique_ptr<KvParamsManager> manager, const BusesProperties& buses)
    : juce::AudioProcessor (buses),
      paramsManager (std::move (manager))
{
    paramsManager->setOwner (this);

    for (int i = 0; i < paramsManager->getNumAutomatableParams(); ++i)
        if (auto* p = paramsManager->getHostParameter (i))
            addParameter (p);
}

KvPluginInstance::~KvPluginInstance()
{
    // The store goes first: its host parameters belong to the processor base.
    paramsManager.reset();
}

const juce::String KvPluginInstance::getName() const
{
    return "KV Lumentrope";
}
