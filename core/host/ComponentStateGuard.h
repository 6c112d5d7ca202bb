#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class HostCallRouter;

/**
    Stands in front of the VST3 wrapper's component for the host's IComponent::setState.

    JUCE 7.0.5's wrapper reads a trailer of its own off the end of the component state before
    the plug-in sees a byte: 8 zero bytes, a private tree (the bypass state), the tree's size
    as an int64, and "JUCEPrivateData". It trusts the size and the tree's counts, so a damaged
    session could make the host read outside the chunk, recurse until its stack is gone, or
    spend minutes building a tree. It also applies the bypass from the trailer whether or not
    the plug-in can read its own part, and reports success either way. The guard reads the
    host's stream itself, checks the trailer as the wrapper is going to read it and the
    plug-in's part with the plug-in's own reader, and hands the wrapper an exact copy when
    both pass. A chunk whose trailer the wrapper could not read safely, whose plug-in part is
    missing or cannot be read, or one larger than any state of this plug-in, is refused whole:
    the host is told it failed, and the state and the bypass stay as they were. Chunks that
    carry a readable state (every one a host saved) load as before, bypass included.

    The guard is what the component answers when it is asked for IComponent (through the
    processor's VST3 client extensions); every call but setState goes on to the wrapper's
    component unchanged, and every other interface is the wrapper's own.

    The wrapper's setState is the host's state call as the wrapper sees it: it drops whatever
    the plug-in tells the host until it has returned, which is after the plug-in's own
    setStateInformation. The guard holds the instance's host calls (HostCallRouter) from
    before the wrapper's call until it has returned, so that nothing handed over meanwhile
    goes out into that gap, however long the host's thread takes in it.

    Threads: whichever the host calls on; nothing is shared between calls.
*/
struct ComponentStateGuard
{
    /** No state of this plug-in comes near it; the chunk is held in memory twice while it loads. */
    static constexpr size_t maxChunkBytes = 16 * 1024 * 1024;

    /** The identifier of the wrapper's trailer, which ends it. */
    static constexpr const char* trailerIdentifier = "JUCEPrivateData";

    /** Whether the plug-in can read a state block: the part of the chunk the wrapper hands on. */
    using StateCheck = bool (*) (const void* data, size_t size);

    /** Whether the wrapper can take this chunk apart safely: true for a chunk that does not
        end in the wrapper's identifier (the wrapper hands it on whole), and for one whose
        trailer's size fits the chunk and whose private tree is a small tree in the framework's
        stream form.
    */
    static bool isTrailerReadable (const void* data, size_t size);

    /** How many bytes from the chunk's start the wrapper hands to the plug-in: the whole
        chunk when it carries no trailer, none when the trailer leaves nothing. For a chunk
        whose trailer is readable.
    */
    static size_t pluginStateBytes (const void* data, size_t size);

    /** Whether the chunk loads whole: a readable trailer (or none), and a plug-in part that
        is there and that isStateReadable reads.
    */
    static bool isChunkLoadable (const void* data, size_t size, StateCheck isStateReadable);

    /** The answer to the component's queryInterface through the processor's client
        extensions: for IComponent, a new guard (with one reference) in front of the wrapper's
        component, found as the processor's play head, which the wrapper is, that loads the
        chunks isChunkLoadable passes with isStateReadable, holding the router's host calls
        (when one is given) for the whole of each state call; nothing for any other
        interface, nor outside the VST3 wrapper. The router lives as long as the processor,
        which the wrapper's component owns. Returns a Steinberg tresult.
    */
    static int32_t queryComponent (juce::AudioPlayHead* wrapperPlayHead, const char* interfaceId, void** obj,
                                   StateCheck isStateReadable, HostCallRouter* router = nullptr);
};
