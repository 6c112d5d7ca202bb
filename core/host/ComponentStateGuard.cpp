/*
 * Builds the object that answers for IComponent and decides, before the wrapper sees a state,
 * whether to hand it on. A state call runs readWholeStream, then isChunkLoadable, then the
 * wrapper's setState on a ChunkStream that owns the bytes just checked, so the bytes tested are
 * the bytes loaded. The chunk functions work backwards from the end of the chunk and share one set
 * of trailer sizes; isTrailerReadable has to pass before pluginStateBytes means anything. The
 * guard and the stream are reference counted and go with their last release.
 */
#include "core/host/ComponentStateGuard.h"
#include "core/host/HostCallRouter.h"
#include "core/ValueTreeStreamValidator.h"
#include "core/host/HostObjectReferences.h"
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstring>
#include <optional>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace Steinberg;

namespace
{
    constexpr size_t identifierBytes = 15;                        // "JUCEPrivateData", no terminator
    constexpr size_t sizeFieldBytes = sizeof (juce::int64);
    constexpr size_t leadingZeroBytes = sizeof (juce::int64);
    // 15 + 8 = 23 bytes: the size field and the identifier, which have to be there before either
    // can be read. The leading zeros, counted separately, bring a trailer with an empty tree to
    // 31.
    constexpr size_t smallestTrailer = identifierBytes + sizeFieldBytes;   // the wrapper looks from here on

    // Ties the count above to the string in the header: memcmp reads identifierBytes from both
    // sides, so a longer count would read past the literal.
    static_assert (identifierBytes == std::char_traits<char>::length (ComponentStateGuard::trailerIdentifier));

    // The wrapper's private tree holds a handful of flags.
    ValueTreeStreamValidator::Limits privateTreeLimits()
    {
        ValueTreeStreamValidator::Limits limits;
        limits.maxDepth = 1;
        limits.maxNodes = 8;
        limits.maxPropertiesPerNode = 16;
        limits.maxProperties = 64;
        limits.maxArrayDepth = 1;
        limits.maxArrayElements = 64;
        return limits;
    }

    // The wrapper's private tree as it writes it: filling its bytes exactly, of its own type,
    // with its bypass flag. Anything else is a damaged trailer, whose bypass the wrapper would
    // read as off while the plug-in loads its part.
    bool isWrapperTree (const char* tree, size_t size)
    {
        // Measured against the limits before readFromData builds anything, because building is the
        // step that recurses and allocates by the counts in the data. The measured length has to
        // equal size, so a tree followed by spare bytes is refused too.
        if (ValueTreeStreamValidator::measure (tree, size, privateTreeLimits()) != (juce::int64) size)
            return false;

        const auto read = juce::ValueTree::readFromData (tree, size);
        return read.hasType (ComponentStateGuard::trailerIdentifier) && read.getProperty ("Bypass").isBool();
    }

    //==============================================================================
    using References = HostObjectReferences;

    //==============================================================================
    // The chunk handed on to the wrapper: read-only, sized, seekable.
    class ChunkStream  : public IBStream,
                         public ISizeableStream
    {
    public:
        explicit ChunkStream (juce::MemoryBlock&& bytes) : chunk (std::move (bytes)) {}
        virtual ~ChunkStream() = default;

        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            // Both bases derive from FUnknown, so the cast has to name one. FUnknown gets the same
            // pointer as IBStream, which keeps the object's identity the same however it is asked
            // for.
            if (FUnknownPrivate::iidEqual (queriedIid, IBStream_iid) || FUnknownPrivate::iidEqual (queriedIid, FUnknown_iid))
                *obj = static_cast<IBStream*> (this);
            else if (FUnknownPrivate::iidEqual (queriedIid, ISizeableStream_iid))
                *obj = static_cast<ISizeableStream*> (this);
            else
                return (*obj = nullptr, kNoInterface);

            addRef();
            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override     { return references.add(); }
        uint32 PLUGIN_API release() override    { return references.release (this); }

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            if (buffer == nullptr || numBytes < 0)
                return kInvalidArgument;

            // Clamped to what is left: with 100 bytes and position 90, a request for 64 yields 10,
            // and the next yields 0. Both return kResultOk, so a reader learns of the end from the
            // count. The minimum is taken in 64 bits and is at most numBytes, so the narrowing to
            // int32 loses nothing.
            const auto count = (int32) juce::jmin ((juce::int64) numBytes, size() - position);

            if (count > 0)
                std::memcpy (buffer, static_cast<const char*> (chunk.getData()) + position, (size_t) count);

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = count;

            return kResultOk;
        }

        tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
        {
            if (numBytesWritten != nullptr)
                *numBytesWritten = 0;

            return kNotImplemented;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // An unknown mode also lands on size() here, but is turned away below before position
            // changes. Seeking from the end takes a negative offset: with 100 bytes, -23 leads to
            // 77.
            const auto base = mode == kIBSeekSet ? 0 : (mode == kIBSeekCur ? position : size());
            const auto target = base + pos;

            if (mode < kIBSeekSet || mode > kIBSeekEnd || target < 0)
                return kInvalidArgument;

            // A target past the end stops at the end and reports that position through result.
            // read relies on this: size() - position must not go negative.
            position = juce::jmin (target, size());

            if (result != nullptr)
                *result = position;

            return kResultOk;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos == nullptr)
                return kInvalidArgument;

            *pos = position;
            return kResultOk;
        }

        tresult PLUGIN_API getStreamSize (int64& result) override   { result = size(); return kResultOk; }
        tresult PLUGIN_API setStreamSize (int64) override           { return kNotImplemented; }

    private:
        int64 size() const noexcept     { return (int64) chunk.getSize(); }

        juce::MemoryBlock chunk;
        // Stays between 0 and size(); only read and seek move it.
        int64 position = 0;
        References references;
    };

    // The whole of the host's stream, from its start, when it is no larger than any state.
    bool readWholeStream (IBStream& stream, juce::MemoryBlock& result)
    {
        // The host may hand over a stream that is not at its start. One that cannot be rewound is
        // refused, since a chunk read from the middle would be a different state.
        if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultOk)
            return false;

        constexpr int32 blockBytes = 65536;
        juce::MemoryOutputStream out (result, false);
        juce::HeapBlock<char> buffer (blockBytes);

        for (;;)
        {
            // Reset for each block, so a stream that fails without writing a count ends the loop
            // instead of adding the previous block again.
            int32 bytesRead = 0;
            const auto status = stream.read (buffer, blockBytes, &bytesRead);

            // Some hosts report an error with the last bytes they read.
            if (bytesRead <= 0 || bytesRead > blockBytes)
                break;

            // Tested before the block is written, so result does not grow past the limit. A chunk
            // of exactly maxChunkBytes (256 full blocks) passes; one byte more fails the whole
            // read.
            if (out.getPosition() + bytesRead > (juce::int64) ComponentStateGuard::maxChunkBytes)
                return false;

            out.write (buffer, (size_t) bytesRead);

            // The bytes that came with the error are kept. Whether they make a whole state is left
            // to the checks on the chunk.
            if (status != kResultOk)
                break;
        }

        // The block grows ahead of what is written, and flush trims it to the bytes received. The
        // trailer is found from the block's end, so spare bytes there would hide it.
        out.flush();
        return true;
    }

    //==============================================================================
    class Guard  : public Vst::IComponent
    {
    public:
        Guard (Vst::IComponent& wrapperComponent, ComponentStateGuard::StateCheck stateCheck, HostCallRouter* hostCalls)
            : component (wrapperComponent), isStateReadable (stateCheck), router (hostCalls)
        {
            // Held until the destructor, so the wrapper's component outlives every call forwarded
            // to it.
            component.addRef();
        }

        virtual ~Guard()                                                                    { component.release(); }

        // Only IComponent is the guard's; the object's identity (FUnknown) and every other
        // interface stay the wrapper's.
        tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
        {
            // Asking the guard for FUnknown therefore gives the wrapper's pointer, the same one
            // the host gets from the component directly. The reference returned then counts on the
            // component and not on the guard.
            if (! FUnknownPrivate::iidEqual (queriedIid, Vst::IComponent_iid))
                return component.queryInterface (queriedIid, obj);

            addRef();
            *obj = static_cast<Vst::IComponent*> (this);
            return kResultOk;
        }

        uint32 PLUGIN_API addRef() override     { return references.add(); }
        uint32 PLUGIN_API release() override    { return references.release (this); }

        tresult PLUGIN_API initialize (FUnknown* context) override              { return component.initialize (context); }
        tresult PLUGIN_API terminate() override                                 { return component.terminate(); }
        tresult PLUGIN_API getControllerClassId (TUID classId) override         { return component.getControllerClassId (classId); }
        tresult PLUGIN_API setIoMode (Vst::IoMode mode) override                { return component.setIoMode (mode); }
        int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override  { return component.getBusCount (type, dir); }
        tresult PLUGIN_API setActive (TBool state) override                     { return component.setActive (state); }
        tresult PLUGIN_API getState (IBStream* state) override                  { return component.getState (state); }

        tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
        {
            return component.getBusInfo (type, dir, index, bus);
        }

        tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
        {
            return component.getRoutingInfo (inInfo, outInfo);
        }

        tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
        {
            return component.activateBus (type, dir, index, state);
        }

        tresult PLUGIN_API setState (IBStream* state) override
        {
            // There is nothing to check, so the wrapper gives its own answer to a null stream.
            if (state == nullptr)
                return component.setState (state);

            juce::MemoryBlock chunk;

            // A stream that cannot be read and a chunk that fails the checks end alike: the
            // wrapper's setState is not called, so nothing has been applied that would need
            // undoing.
            if (! readWholeStream (*state, chunk) || ! ComponentStateGuard::isChunkLoadable (chunk.getData(), chunk.getSize(), isStateReadable))
                return kResultFalse;

            // On the heap because the wrapper may take references of its own; the release below
            // gives up only this function's.
            auto* copy = new ChunkStream (std::move (chunk));
            tresult result = kResultFalse;

            {
                // Until the wrapper's call has returned, not only the plug-in's part of it.
                std::optional<HostCallRouter::ScopedHostStateLoad> hostState;

                // Without a router the optional stays empty and the call goes through with no
                // hold.
                if (router != nullptr)
                    hostState.emplace (*router);

                result = component.setState (copy);
            }

            copy->release();
            return result;
        }

    private:
        Vst::IComponent& component;
        const ComponentStateGuard::StateCheck isStateReadable;
        // May be null. Not owned: it has to outlive the guard's state calls.
        HostCallRouter* const router;
        References references;
    };
}

//==============================================================================
bool ComponentStateGuard::isTrailerReadable (const void* data, size_t size)
{
    // Too short to hold a size field and an identifier, so there is no trailer to misread. True
    // here says nothing about the plug-in's part.
    if (data == nullptr || size < smallestTrailer)
        return true;

    const auto* bytes = static_cast<const char*> (data);

    if (std::memcmp (bytes + size - identifierBytes, trailerIdentifier, identifierBytes) != 0)
        return true;

    // The wrapper subtracts the tree's size, the size field, the identifier and the leading
    // zeros from the chunk's size, unsigned and unchecked.
    const auto treeBytes = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - smallestTrailer);

    // The first test keeps the subtraction in the second from wrapping below zero. For a chunk of
    // 100 bytes the tree may take up to 100 - 31 = 69. A negative size field becomes a huge
    // unsigned number and fails here as well.
    if (size < smallestTrailer + leadingZeroBytes || treeBytes > size - smallestTrailer - leadingZeroBytes)
        return false;

    // An empty tree has no bytes to parse, and isWrapperTree would refuse it for its missing type
    // and flag.
    if (treeBytes == 0)
        return true;

    // With 100 bytes and a tree of 40, the tree starts at 100 - 23 - 40 = 37, right after the
    // zeros at 29 to 36.
    return isWrapperTree (bytes + size - smallestTrailer - treeBytes, (size_t) treeBytes);
}

size_t ComponentStateGuard::pluginStateBytes (const void* data, size_t size)
{
    if (data == nullptr || size < smallestTrailer)
        return size;

    const auto* bytes = static_cast<const char*> (data);

    if (std::memcmp (bytes + size - identifierBytes, trailerIdentifier, identifierBytes) != 0)
        return size;

    const auto treeBytes = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - smallestTrailer);
    const auto trailerBytes = (juce::uint64) (smallestTrailer + leadingZeroBytes);

    // A trailer that does not fit leaves no part for the plug-in. isChunkLoadable has already
    // refused such a chunk, so this matters to direct callers.
    if (size < trailerBytes || treeBytes > size - trailerBytes)
        return 0;

    // With 100 bytes and a tree of 40, this is 100 - 31 - 40 = 29.
    return (size_t) (size - trailerBytes - treeBytes);
}

bool ComponentStateGuard::isChunkLoadable (const void* data, size_t size, StateCheck isStateReadable)
{
    if (! isTrailerReadable (data, size))
        return false;

    // The wrapper applies the trailer's bypass before the plug-in sees its part, and cannot
    // take it back: a part the plug-in cannot read would leave the bypass of one state over
    // the values of another.
    const auto stateBytes = pluginStateBytes (data, size);
    // Without a reader no chunk loads. The reader gets only the plug-in's part, without the
    // trailer.
    return stateBytes > 0 && isStateReadable != nullptr && isStateReadable (data, stateBytes);
}

int32_t ComponentStateGuard::queryComponent (juce::AudioPlayHead* wrapperPlayHead, const char* interfaceId, void** obj,
                                             StateCheck isStateReadable, HostCallRouter* router)
{
    *obj = nullptr;

    if (interfaceId == nullptr || ! FUnknownPrivate::iidEqual (interfaceId, Vst::IComponent_iid))
        return kNoInterface;

    // A cast across to an unrelated base of the same object, which needs the runtime type. It
    // gives null for a null play head and for one that is not a VST3 component, and both are
    // answered with kNoInterface.
    auto* component = dynamic_cast<Vst::IComponent*> (wrapperPlayHead);

    if (component == nullptr)
        return kNoInterface;

    *obj = static_cast<Vst::IComponent*> (new Guard (*component, isStateReadable, router));
    return kResultOk;
}
