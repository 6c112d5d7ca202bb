#pragma once

class KvParamsManager;

/*
    Who wrote a value, for the listeners that treat writers differently (the channel
    linkers and the auto-Q setters). A source may be any address a writer chose, so it is
    only ever compared, never followed, unless it is a known listener object of the store.

    Message thread (reads the store's listener lists).
*/
namespace ParameterSource
{
    enum class Kind
    {
        none,       // no source: the store's own writes
        host,       // the index's host parameter
        unit,       // a hardware mirror (HwParameter) listening to the index
        autoQ,      // one of the store's auto-Q setters
        other       // the editor, a linker, anything else
    };

    Kind kindOf (const KvParamsManager& store, int index, void* source);
}
