#include "core/LinkMessage.h"
#include "core/KvParamsManager.h"

juce::String LinkMessage::make (int type, int index, float value)
{
    return juce::String (type) + "|" + juce::String (index) + "|" + juce::String ((double) value);
}

void LinkMessage::apply (KvParamsManager& store, void* source, const juce::String& message)
{
    juce::StringArray tokens;
    tokens.addTokens (message, "|", "\"");

    if (tokens.size() < 3)
        return;

    const auto type = tokens[0].getIntValue();
    const auto index = tokens[1].getIntValue();
    const auto value = (float) tokens[2].getDoubleValue();

    switch (type)
    {
        case setValue:      store.setAutomatableParam (source, index, value); break;
        case beginGesture:  store.beginAutomatableGesture (source, index); break;
        case endGesture:    store.endAutomatableGesture (source, index); break;
        default:            break;
    }
}
