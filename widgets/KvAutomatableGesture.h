#pragma once

#include "core/KvParamsManager.h"

/**
    One control's change gesture on one automatable index: begin, set and end, always
    naming the control's own listener as the source. A gesture still open when the
    holder goes (a control destroyed mid-drag or mid-wheel-burst) is closed by the
    destructor, so the store's gesture depth never stays raised; an end without a begin
    does nothing, so it never goes below zero either.

    Threads: message thread.
*/
class KvAutomatableGesture
{
public:
    KvAutomatableGesture (KvParamsManager& params, void* source, int index) noexcept;
    ~KvAutomatableGesture();

    void begin();
    void set (float value);
    void end();

    /** begin, set and end as one gesture (or only set while a gesture is open). */
    void setAsGesture (float value);

    /** Moves the holder to another index, closing a gesture open on the old one. */
    void setIndex (int newIndex);

    bool isOpen() const noexcept    { return open; }
    int getIndex() const noexcept   { return index; }

private:
    KvParamsManager& params;
    void* const source;
    int index;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (KvAutomatableGesture)
};
