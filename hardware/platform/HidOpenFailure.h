#pragma once

#include <juce_core/juce_core.h>

/** Why a device that is listed could not be opened, in words for the user, and what fixes
    it (empty when nothing the user can do is known). Both empty: no failure. */
struct HidOpenFailure
{
    juce::String reason, fix;

    bool isFailure() const noexcept     { return reason.isNotEmpty(); }
    bool operator== (const HidOpenFailure& other) const noexcept    { return reason == other.reason && fix == other.fix; }
    bool operator!= (const HidOpenFailure& other) const noexcept    { return ! operator== (other); }
};
