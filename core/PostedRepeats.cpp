#include "core/PostedRepeats.h"

PostedRepeats::PostedRepeats()
{
    addActionListener (this);
}

PostedRepeats::~PostedRepeats()
{
    removeActionListener (this);
}

void PostedRepeats::postToSelf (const juce::String& message, bool isValueChange)
{
    // Without a running message loop the message is dropped on posting: keeping its entry
    // would pair every later message with the wrong one.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->hasStopMessageBeenSent())
        return;

    posted.push_back ({ message, isValueChange, false });
    sendActionMessage (message);
}

void PostedRepeats::actionListenerCallback (const juce::String&)
{
    if (posted.empty())
        return;

    const auto entry = std::move (posted.front());
    posted.pop_front();

    if (! entry.done)
        carryOut (entry.message);
}

void PostedRepeats::carryOutPostedNow()
{
    if (! mayCarryOut())
        return;

    // Each is marked before it is carried out, so that a call made meanwhile cannot take it
    // a second time; the list may grow meanwhile, so it is walked by position.
    for (size_t i = 0; i < posted.size(); ++i)
    {
        if (posted[i].done)
            continue;

        posted[i].done = true;
        const auto message = posted[i].message;
        carryOut (message);
    }
}

void PostedRepeats::dropPostedValues() noexcept
{
    for (auto& entry : posted)
        if (entry.isValueChange)
            entry.done = true;
}
