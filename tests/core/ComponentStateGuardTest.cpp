// The guard in front of JUCE's VST3 component: the host's chunk reaches the wrapper byte for
// byte when its trailer can be read safely and the plug-in reads its own part, and never
// when either cannot be read.

#include "core/host/ComponentStateGuard.h"
#include "core/LumentropePluginInstance.h"
#include "core/StateFormat.h"
#include "support/HostStream.h"
#include "support/Mutation.h"
#include "support/StateBlocks.h"
#include "support/WrapperComponent.h"
#include "support/WrapperTrailers.h"
#include <gtest/gtest.h>

using namespace lmt::test;
using namespace Steinberg;

namespace
{
    Vst::IComponent* guardFor (WrapperComponent& wrapper)
    {
        void* obj = nullptr;
        const auto result = ComponentStateGuard::queryComponent (&wrapper, Vst::IComponent_iid, &obj, &StateFormat::isReadable);
        return result == kResultOk ? static_cast<Vst::IComponent*> (obj) : nullptr;
    }

    juce::MemoryBlock soundState()
    {
        LumentropePluginInstance instance;
        instance.getParams().setAutomatableParam (nullptr, 19, 4.0f);
        return stateOf (instance);
    }
}

//==============================================================================
TEST (ComponentStateGuard, SoundChunksReachTheWrapperByteForByte)
{
    const auto state = soundState();
    WrapperComponent wrapper;
    auto* guard = guardFor (wrapper);
    ASSERT_NE (guard, nullptr);

    juce::ValueTree v200 (StateFormat::legacyV200RootType);
    juce::ValueTree v200Snapshot (StateFormat::snapshotType);
    v200Snapshot.appendChild (juce::ValueTree (StateFormat::paramType).setProperty (StateFormat::paramIdProperty, 19, nullptr)
                                                                      .setProperty (StateFormat::valueProperty, 0.5, nullptr), nullptr);
    v200.appendChild (v200Snapshot, nullptr);
    v200.appendChild (juce::ValueTree (StateFormat::settingsType), nullptr);
    const auto oldest = legacyXmlBlock (legacyXml ({}));

    const juce::MemoryBlock sound[] =
    {
        trailers::withTrailer (state, trailers::privateTree (true)),
        trailers::withTrailer (state, trailers::privateTree (false)),
        trailers::withTrailer (state, {}),
        state,
        trailers::withTrailer (blockOf (v200), trailers::privateTree (true)),
        trailers::withTrailer (oldest, trailers::privateTree (true)),
        oldest,
    };

    for (const auto& chunk : sound)
    {
        HostStream stream (chunk, 1000);
        stream.position = 77;                           // the guard reads from the start, as the wrapper does
        EXPECT_EQ (guard->setState (&stream), kResultOk);
        EXPECT_TRUE (wrapper.received.getSize() == chunk.getSize() && (chunk.isEmpty() || wrapper.received == chunk));
    }

    EXPECT_EQ (wrapper.setStateCalls, (int) std::size (sound));
    guard->release();
}

TEST (ComponentStateGuard, ChunksWithADamagedTrailerNeverReachTheWrapper)
{
    const auto state = soundState();
    WrapperComponent wrapper;
    auto* guard = guardFor (wrapper);
    ASSERT_NE (guard, nullptr);

    for (const auto& chunk : trailers::damaged (state))
    {
        EXPECT_FALSE (ComponentStateGuard::isTrailerReadable (chunk.bytes.getData(), chunk.bytes.getSize())) << chunk.what;
        HostStream stream (chunk.bytes);
        EXPECT_EQ (guard->setState (&stream), kResultFalse) << chunk.what;
    }

    // A stream that never ends is read no further than any state could be long.
    HostStream endless ({}, 65536);
    endless.endless = true;
    EXPECT_EQ (guard->setState (&endless), kResultFalse);
    EXPECT_LE (endless.position, (int64) ComponentStateGuard::maxChunkBytes + 65536);

    EXPECT_EQ (wrapper.setStateCalls, 0);
    guard->release();
}

// The wrapper applies the trailer's bypass before the plug-in sees its part: a chunk whose
// part the plug-in cannot read is refused whole, with a sound trailer (bypass on) or none.
TEST (ComponentStateGuard, ChunksWhosePluginPartCannotBeReadNeverReachTheWrapper)
{
    const auto state = soundState();
    WrapperComponent wrapper;
    auto* guard = guardFor (wrapper);
    ASSERT_NE (guard, nullptr);
    int cases = 0;

    for (const auto& part : trailers::unreadableStates (state))
    {
        EXPECT_FALSE (StateFormat::isReadable (part.bytes.getData(), part.bytes.getSize())) << part.what;

        for (const auto& chunk : { part.bytes, trailers::withTrailer (part.bytes, trailers::privateTree (true)) })
        {
            const auto what = juce::String (part.what) + (chunk.getSize() > part.bytes.getSize() ? ", with a trailer" : "");
            EXPECT_TRUE (ComponentStateGuard::isTrailerReadable (chunk.getData(), chunk.getSize())) << what;
            EXPECT_EQ (ComponentStateGuard::pluginStateBytes (chunk.getData(), chunk.getSize()), part.bytes.getSize()) << what;
            EXPECT_FALSE (ComponentStateGuard::isChunkLoadable (chunk.getData(), chunk.getSize(), &StateFormat::isReadable)) << what;

            HostStream stream (chunk);
            EXPECT_EQ (guard->setState (&stream), kResultFalse) << what;
            ++cases;
        }
    }

    // Too short to be taken for a trailer: the whole of it is the plug-in's part.
    HostStream identifierOnly (juce::MemoryBlock ("JUCEPrivateData", 15));
    EXPECT_EQ (guard->setState (&identifierOnly), kResultFalse);

    EXPECT_EQ (cases, 16);
    EXPECT_EQ (wrapper.setStateCalls, 0);
    guard->release();
}

// A chunk is one state and its trailer, or it is refused whole: a state that carries no value
// (it would only re-select the live bank while the wrapper applies the trailer's bypass), and a
// trailer damaged so that the wrapper would hand the plug-in its state with bytes after it, or
// read the bypass as off.
TEST (ComponentStateGuard, ChunksCarryingNothingOrWithADamagedTrailerNeverReachTheWrapper)
{
    const auto state = soundState();
    WrapperComponent wrapper;
    auto* guard = guardFor (wrapper);
    ASSERT_NE (guard, nullptr);

    auto cases = trailers::damagedTrailers (state);
    auto withMore = state;
    withMore.append ("more", 4);
    cases.push_back ({ "bytes after the state", withMore });

    for (const auto& nothing : trailers::carryingNothing (state))
    {
        EXPECT_FALSE (StateFormat::isReadable (nothing.bytes.getData(), nothing.bytes.getSize())) << nothing.what;
        cases.push_back (nothing);
        cases.push_back ({ nothing.what + ", with a trailer", trailers::withTrailer (nothing.bytes, trailers::privateTree (true)) });
    }

    ASSERT_EQ (cases.size(), 37u + 1u + 10u);

    for (const auto& chunk : cases)
    {
        EXPECT_FALSE (ComponentStateGuard::isChunkLoadable (chunk.bytes.getData(), chunk.bytes.getSize(), &StateFormat::isReadable))
            << chunk.what;
        HostStream stream (chunk.bytes);
        EXPECT_EQ (guard->setState (&stream), kResultFalse) << chunk.what;
    }

    EXPECT_EQ (wrapper.setStateCalls, 0);

    // The same state with its trailer whole still loads, and so does the state alone.
    for (const auto& sound : { trailers::withTrailer (state, trailers::privateTree (true)), state })
    {
        HostStream stream (sound);
        EXPECT_EQ (guard->setState (&stream), kResultOk);
    }

    EXPECT_EQ (wrapper.setStateCalls, 2);
    guard->release();
}

// Only IComponent is the guard's: the object keeps the wrapper's identity and every other
// interface, and the guard holds the wrapper for as long as it lives.
TEST (ComponentStateGuard, AnswersOnlyForIComponentAndHoldsTheWrapperWhileItLives)
{
    WrapperComponent wrapper;
    auto* guard = guardFor (wrapper);
    ASSERT_NE (guard, nullptr);
    EXPECT_EQ (wrapper.references, 2);

    void* obj = nullptr;
    ASSERT_EQ (guard->queryInterface (Vst::IComponent_iid, &obj), kResultOk);
    EXPECT_EQ (obj, guard);
    guard->release();

    ASSERT_EQ (guard->queryInterface (Vst::IAudioProcessor_iid, &obj), kResultOk);
    EXPECT_EQ (obj, static_cast<Vst::IAudioProcessor*> (&wrapper));
    wrapper.release();

    ASSERT_EQ (guard->queryInterface (FUnknown_iid, &obj), kResultOk);
    EXPECT_EQ (obj, static_cast<Vst::IComponent*> (&wrapper));
    wrapper.release();

    EXPECT_EQ (guard->getBusCount (Vst::kAudio, Vst::kInput), 1);
    guard->release();
    EXPECT_EQ (wrapper.references, 1);

    // Nothing for other interfaces, and nothing where the play head is no VST3 component.
    EXPECT_EQ (ComponentStateGuard::queryComponent (&wrapper, Vst::IAudioProcessor_iid, &obj, &StateFormat::isReadable), kNoInterface);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (ComponentStateGuard::queryComponent (nullptr, Vst::IComponent_iid, &obj, &StateFormat::isReadable), kNoInterface);
    LumentropePluginInstance instance;
    EXPECT_EQ (instance.queryIAudioProcessor (Vst::IComponent_iid, &obj), kNoInterface);
}

// Mutated trailers: whatever the guard lets through, the wrapper's own reading of the
// trailer (its size arithmetic and the private tree) stays inside the chunk and bounded
// (run under AddressSanitizer for the full count).
TEST (ComponentStateGuard, MutatedTrailersThatPassAreSafeForTheWrappersReader)
{
    const auto state = soundState();
    const auto seed = trailers::withTrailer ({}, trailers::privateTree (true));
    const auto inputs = fuzzInputs (4000);
    juce::Random random (3301);
    int passed = 0, withTrailer = 0;

    for (int n = 0; n < inputs; ++n)
    {
        auto chunk = n % 4 == 0 ? juce::MemoryBlock() : juce::MemoryBlock (state.getData(), (size_t) random.nextInt ((int) state.getSize()));
        const auto trailer = mutate (seed, random);
        chunk.append (trailer.getData(), trailer.getSize());

        if (random.nextInt (3) == 0)
            chunk.append ("JUCEPrivateData", 15);

        if (chunk.isEmpty() || ! ComponentStateGuard::isTrailerReadable (chunk.getData(), chunk.getSize()))
            continue;

        ++passed;

        // What the wrapper does with it, on a copy of exactly the chunk's size.
        juce::HeapBlock<char> copy (chunk.getSize());
        std::memcpy (copy, chunk.getData(), chunk.getSize());
        auto size = (juce::uint64) chunk.getSize();

        if (size >= 23 && std::memcmp (copy + size - 15, "JUCEPrivateData", 15) == 0)
        {
            ++withTrailer;
            juce::uint64 treeBytes = 0;
            std::memcpy (&treeBytes, copy + size - 23, 8);
            size -= treeBytes + 23;

            if (treeBytes > 0)
                juce::ValueTree::readFromData (copy + size, (size_t) treeBytes);

            size -= 8;
        }

        ASSERT_LE (size, (juce::uint64) chunk.getSize());
    }

    std::cout << "[ trailer fuzz ] " << inputs << " mutated trailers, " << passed << " readable, "
              << withTrailer << " of them read by the wrapper" << std::endl;

    // Only a private tree whole as the wrapper writes it passes, so a few in a hundred of the
    // mutations reach the wrapper's reader.
    EXPECT_GT (withTrailer, inputs / 40);
}
