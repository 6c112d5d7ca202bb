#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class HostCallRouter;

/**
    Stands in front of the VST3 wrapper's IAudioProcessor, so that the plug-in sees every
    process call the host makes into the wrapper, and the host's setProcessing.

    JUCE 7.0.5's wrapper applies the host's input parameter changes at the start of process()
    and writes what the plug-in handed it for the host into the output changes at its end, also
    in a call that carries no samples and no buses, where it never calls processBlock. The
    guard counts each call around the wrapper's whole call (ProcessCalls), so that a value the
    host sets on a parameter inside one is known to come with the host's input changes, and a
    value handed to the wrapper is known to have left once a call that started after it has
    ended. setProcessing goes to the router too: processing that stops decides what waited
    for the calls.

    The guard is what the component answers when it is asked for IAudioProcessor (through the
    processor's VST3 client extensions); every call goes on to the wrapper's unchanged, and
    every other interface is the wrapper's own.

    Threads: whichever the host calls on; process adds two plain stores to the call.
*/
struct ProcessCallGuard
{
    /** For IAudioProcessor, a new guard (with one reference) in front of the wrapper's
        component, found as the processor's play head, which the wrapper is; nothing for any
        other interface, nor outside the VST3 wrapper. The router lives as long as the
        processor, which the wrapper's component owns (the guard holds a reference to it).
        Returns a Steinberg tresult. */
    static int32_t queryAudioProcessor (juce::AudioPlayHead* wrapperPlayHead, const char* interfaceId, void** obj,
                                        HostCallRouter& router);
};
