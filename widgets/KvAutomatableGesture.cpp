/*
 * Forwards one control's edits to the KvParamsManager it was given, with the open flag deciding
 * whether a begin or an end goes through.
 */
#include "widgets/KvAutomatableGesture.h"

KvAutomatableGesture::KvAutomatableGesture (KvParamsManager& p, void* s, int i) noexcept
    : params (p), source (s), index (i)
{
}

KvAutomatableGesture::~KvAutomatableGesture()
{
    end();
}

void KvAutomatableGesture::begin()
{
    if (open)
        return;

    open = true;
    params.beginAutomatableGesture (source, index);
}

void KvAutomatableGesture::set (float value)
{
    params.setAutomatableParam (source, index, value);
}

void KvAutomatableGesture::end()
{
    if (! open)
        return;

    open = false;
    params.endAutomatableGesture (source, index);
}

void KvAutomatableGesture::setAsGesture (float value)
{
    if (open)
    {
        set (value);
        return;
    }

    begin();
    set (value);
    end();
}

void KvAutomatableGesture::setIndex (int newIndex)
{
    if (newIndex == index)
        return;

    // The old index must be closed before it is overwritten, since end() names the current index
    // to the store.
    end();
    index = newIndex;
}
