/*
 * Checks the bytes of a serialised juce::ValueTree without building the tree, and measures how
 * many bytes it takes. measure starts a Walker at the root, and node calls itself for the
 * children, reading names, counts and values through small helpers. The helpers share one position
 * and compare what they need with the bytes left before moving it. The first failure ends the
 * whole walk, and measure then returns -1.
 */
#include "core/ValueTreeStreamValidator.h"

namespace
{
    // The markers of juce::var::writeToStream.
    enum VarMarker
    {
        markerInt       = 1,
        markerBoolTrue  = 2,
        markerBoolFalse = 3,
        markerDouble    = 4,
        markerString    = 5,
        markerInt64     = 6,
        markerArray     = 7,
        markerBinary    = 8
    };

    // Smallest node: one-character type and its terminator, no properties, no children.
    constexpr size_t minimumNodeBytes = 4;
}

// Meant for one walk: the position and the totals are never reset. pos never exceeds size, which
// the subtraction in remaining relies on.
class ValueTreeStreamValidator::Walker
{
public:
    Walker (const juce::uint8* d, size_t s, const Limits& l) : data (d), size (s), limits (l) {}

    bool node (int depth)
    {
        // The root has depth 0, so a maxDepth of 0 admits a single node. The depth limit also
        // bounds the recursion.
        if (depth > limits.maxDepth || ++nodes > limits.maxNodes)
            return false;

        size_t typeLength = 0;
        int numProperties = 0, numChildren = 0;

        if (! string (typeLength) || typeLength == 0 || ! count (numProperties))
            return false;

        // The total is 64-bit, so adding a large count cannot overflow before the limits are
        // compared.
        properties += numProperties;

        if (numProperties > limits.maxPropertiesPerNode || properties > limits.maxProperties)
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;

            // The framework's reader skips an empty name without reading its value, which
            // its writer never produces: refuse it rather than follow it.
            if (! string (nameLength) || nameLength == 0 || ! value (0))
                return false;
        }

        if (! count (numChildren))
            return false;

        // A count is refused when the bytes left could not hold that many of the smallest nodes:
        // 10 bytes allow 2 children. The sum is widened to avoid int overflow.
        if ((size_t) numChildren > remaining() / minimumNodeBytes || (juce::int64) nodes + numChildren > limits.maxNodes)
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! node (depth + 1))
                return false;

        return true;
    }

    size_t position() const noexcept    { return pos; }

private:
    size_t remaining() const noexcept   { return size - pos; }

    bool skip (size_t n)
    {
        // Comparing with the remainder avoids pos + n, which could wrap.
        if (n > remaining())
            return false;

        pos += n;
        return true;
    }

    // OutputStream::writeCompressedInt: a size byte (low bits: 1..4 value bytes, top bit:
    // negative), then the value little-endian.
    bool compressedInt (juce::int64& result)
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = data[pos++];

        if (sizeByte == 0)
        {
            result = 0;
            return true;
        }

        const auto numBytes = (size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > remaining())
            return false;

        juce::uint32 bits = 0;

        // The bytes 02 2C 01 give 0x2C + 0x100, or 300.
        for (size_t i = 0; i < numBytes; ++i)
            bits |= (juce::uint32) data[pos + i] << (8 * i);

        pos += numBytes;
        // Widened before the negation, because negating the lowest int32 would overflow in 32
        // bits.
        const auto magnitude = (juce::int64) (juce::int32) bits;
        result = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
        return true;
    }

    bool count (int& result)
    {
        juce::int64 v = 0;

        if (! compressedInt (v) || v < 0 || v > std::numeric_limits<int>::max())
            return false;

        result = (int) v;
        return true;
    }

    bool string (size_t& length)
    {
        const auto* start = data + pos;
        // The search stops at the last byte given, so a string without a terminator fails.
        const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

        if (end == nullptr)
            return false;

        length = (size_t) (end - start);
        pos += length + 1;
        return true;
    }

    bool value (int arrayDepth)
    {
        int numBytes = 0;

        if (! count (numBytes))
            return false;

        if (numBytes == 0)
            return true;   // a void value

        if (remaining() < 1)
            return false;

        const auto marker = data[pos++];
        // The stored count includes the marker byte; it is at least 1 here, so the subtraction
        // cannot wrap.
        const auto payload = (size_t) numBytes - 1;

        switch (marker)
        {
            case markerInt:         return payload == 4 && skip (4);
            case markerInt64:
            case markerDouble:      return payload == 8 && skip (8);
            case markerBoolTrue:
            case markerBoolFalse:   return payload == 0;

            case markerString:
                // Written with its terminator; a missing one would let the text decoder
                // read past the bytes given.
                return payload >= 1 && payload <= remaining() && data[pos + payload - 1] == 0 && skip (payload);

            case markerArray:
            {
                if (arrayDepth >= limits.maxArrayDepth)
                    return false;

                const auto start = pos;
                int numElements = 0;

                // Each element takes at least one byte, its own size, so a larger count cannot be
                // true.
                if (! count (numElements) || (size_t) numElements > remaining())
                    return false;

                arrayElements += numElements;

                if (arrayElements > limits.maxArrayElements)
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (! value (arrayDepth + 1))
                        return false;

                // The elements, with their count, must fill the declared payload exactly.
                return pos - start == payload;
            }

            case markerBinary:
            default:
                // Unknown markers are stepped over by their size, like binary data.
                return skip (payload);
        }
    }

    const juce::uint8* data;
    size_t size;
    const Limits& limits;
    size_t pos = 0;
    int nodes = 0;
    juce::int64 properties = 0;
    juce::int64 arrayElements = 0;
};

juce::int64 ValueTreeStreamValidator::measure (const void* data, size_t size, const Limits& limits)
{
    if (data == nullptr || size == 0)
        return -1;

    Walker walker (static_cast<const juce::uint8*> (data), size, limits);

    if (! walker.node (0))
        return -1;

    // Bytes after the tree are not an error; the result is then smaller than size.
    return (juce::int64) walker.position();
}
