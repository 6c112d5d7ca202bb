/*
 * Serves bytes from memory through the VST3 stream interface, so a test can drive code that loads
 * state from a host. Reads share one position, which each read advances and seek replaces; the
 * endless flag swaps the stored chunk for filler without end.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <cstring>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field-in-constructor", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wshadow", "-Wdeprecated-declarations", "-Wunused-parameter",
                                     "-Wsign-conversion", "-Wconversion", "-Wfloat-equal", "-Woverloaded-virtual")
#include <pluginterfaces/base/ibstream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

/*
    A host's stream for IComponent::setState, as hosts hand the component chunk over: no
    ISizeableStream, read in blocks; or a stream that never ends.
*/
namespace lmt::test
{
    // The host's stream: a chunk, read in blocks of at most blockBytes; or endless.
    struct HostStream  : public Steinberg::IBStream
    {
        HostStream (juce::MemoryBlock b, Steinberg::int32 block = 4096) : bytes (std::move (b)), blockBytes (block) {}
        virtual ~HostStream() = default;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queried, void** obj) override
        {
            if (Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::IBStream_iid) || Steinberg::FUnknownPrivate::iidEqual (queried, Steinberg::FUnknown_iid))
            {
                *obj = static_cast<Steinberg::IBStream*> (this);
                return Steinberg::kResultOk;
            }

            *obj = nullptr;
            // Any other interface is refused, so a reader cannot ask for the size and has to read
            // until nothing more comes.
            return Steinberg::kNoInterface;
        }

        // The count is fixed and release deletes nothing: whoever creates the stream owns it and
        // keeps it alive while it is read.
        Steinberg::uint32 PLUGIN_API addRef() override     { return 1; }
        Steinberg::uint32 PLUGIN_API release() override    { return 1; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
        {
            // A negative request becomes zero, and one above blockBytes is cut short, so callers
            // must loop.
            auto count = juce::jmax ((Steinberg::int32) 0, juce::jmin (numBytes, blockBytes));

            if (endless)
                std::memset (buffer, 7, (size_t) count);
            else
            {
                // With 10000 bytes and blocks of 4096, large requests yield 4096, 4096, 1808, then
                // 0. A position past the end gives a negative remainder, which also becomes 0.
                count = (Steinberg::int32) juce::jmax ((Steinberg::int64) 0, juce::jmin ((Steinberg::int64) count, (Steinberg::int64) bytes.getSize() - position));

                if (count > 0)
                    std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) count);
            }

            position += count;
            *numBytesRead = count;
            // The end of the data is no error: it shows only as a count of zero.
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32*) override    { return Steinberg::kNotImplemented; }
        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32, Steinberg::int64*) override { position = pos; return Steinberg::kResultOk; }
        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override               { *pos = position; return Steinberg::kResultOk; }

        juce::MemoryBlock bytes;
        Steinberg::int32 blockBytes;
        Steinberg::int64 position = 0;
        // Set by the test after construction; bytes is then ignored, and no positive request comes
        // back empty while blockBytes is positive.
        bool endless = false;
    };
}
