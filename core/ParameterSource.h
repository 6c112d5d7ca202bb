#pragma once

/*
    Who wrote a value. A source handed to the store is null or the address of the writer's
    KvParamsManager::AutomatableParamListener part; these tests look at the writer's type.
    A null source is none of them.

    Any thread (they only inspect the object's type).
*/
namespace ParameterSource
{
    /** A host parameter (KvDawParameter). */
    bool isHost (void* source);

    /** A hardware mirror (HwParameter). */
    bool isUnit (void* source);

    /** An auto-Q setter. */
    bool isAutoQ (void* source);
}
