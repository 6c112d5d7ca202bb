/*
 * Packs one parameter write or gesture edge into text and turns it back into the matching store
 * call; parse must read the fields in the order make joins them.
 */
#include "core/LinkMessage.h"
#include "core/KvParamsManager.h"

juce::String LinkMessage::make (int type, int index, float value)
{
    // A setValue of 3.5 on index 19 becomes "1|19|3.5".
    return juce::String (type) + "|" + juce::String (index) + "|" + juce::String ((double) value);
}

bool LinkMessage::parse (const juce::String& message, int& type, int& index, float& value)
{
    juce::StringArray tokens;
    tokens.addTokens (message, "|", "\"");

    // Checked before the references are written, so a failure leaves them untouched; fields past
    // the third are ignored.
    if (tokens.size() < 3)
        return false;

    type = tokens[0].getIntValue();
    index = tokens[1].getIntValue();
    value = (float) tokens[2].getDoubleValue();
    return true;
}

void LinkMessage::apply (KvParamsManager& store, void* source, const juce::String& message)
{
    int type = 0, index = 0;
    float value = 0.0f;

    if (! parse (message, type, index, value))
        return;

    switch (type)
    {
        case setValue:      store.setAutomatableParam (source, index, value); break;
        case beginGesture:  store.beginAutomatableGesture (source, index); break;
        case endGesture:    store.endAutomatableGesture (source, index); break;
        // A type that is not a number reads as 0, which matches no case and ends here.
        default:            break;
    }
}
