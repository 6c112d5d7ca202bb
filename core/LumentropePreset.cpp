/*
 * Turns the bytes of a preset file into a serialized state block, with an empty block standing for
 * failure at each stage. The file name's ending picks a reader. The property-list reader decodes a
 * base64 value found by its key, and the ".tfx" reader looks for XML behind a chunk header and
 * otherwise hands the bytes to the scanner. The scanner works in two phases: it first collects
 * snapshots and settings into members, then builds a fresh tree from them, so one scanner serves
 * one rebuild. Nothing of the source file's tree is copied through unread.
 */
#include "core/LumentropePreset.h"
#include "core/ParameterTables.h"
#include "core/PresetFiles.h"
#include "core/StateFormat.h"
#include "core/ValueTreeStreamValidator.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace
{
    // Every reader refuses anything shorter: no state fits in fewer bytes.
    constexpr size_t minFileBytes = 16;

    // The one place where a tree becomes bytes, so the property-list reader and the scanner hand
    // back the same plain ValueTree stream format. The returned block is a copy and outlives the
    // local stream.
    juce::MemoryBlock blockOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    // A failed read is turned into an empty block, dropping whatever was read up to then. The
    // parsers refuse an empty block as too short, so the File overloads need no error path of
    // their own.
    juce::MemoryBlock readForImport (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (readPresetFile (file, bytes).failed())
            bytes.reset();

        return bytes;
    }

    // A property list declares its document type; the parser is only given declarations
    // without an internal subset (which could define entities), blanked out.
    juce::MemoryBlock withoutPlainDoctype (const juce::MemoryBlock& fileBytes)
    {
        juce::MemoryBlock copy (fileBytes);
        auto* text = static_cast<char*> (copy.getData());
        const auto size = copy.getSize();
        static constexpr char doctype[] = "<!DOCTYPE";
        constexpr auto doctypeLength = sizeof (doctype) - 1;

        // Where the parser reads a document type: right after the prolog, never inside a
        // comment, a section or a value.
        auto* start = text + StateFormat::xmlPrologLength (text, size);

        // The remaining length is tested first, so memcmp cannot run past the end of a file that
        // stops inside the keyword. Text without a document type goes back unchanged.
        if ((size_t) (text + size - start) < doctypeLength || std::memcmp (start, doctype, doctypeLength) != 0)
            return copy;

        auto* end = std::find (start, text + size, '>');

        // An unterminated declaration, or one with a bracket before its first closing angle, is
        // left in place rather than blanked.
        if (end == text + size || std::find (start, end, '[') != end)
            return copy;

        // Overwriting with blanks instead of erasing keeps the block's size, and blanks are
        // harmless between the prolog and the root element.
        std::fill (start, end + 1, ' ');
        return copy;
    }

    bool isPrintable (juce::uint8 c) noexcept    { return c >= 32 && c <= 126; }

    // The framework's XML-in-binary block: "VC2!", the text's length, the text, a zero byte.
    // The text is written with blanks for line breaks: the framework's own single-line form
    // writes a null line break (and crashes) for an element that follows text.
    juce::MemoryBlock xmlBinaryBlock (const juce::XmlElement& xml)
    {
        juce::XmlElement::TextFormat format;
        format.newLineChars = " ";
        const auto text = xml.toString (format);

        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        // The length counts the UTF-8 bytes without the closing zero: a text of 100 bytes stores
        // 100 and makes a block of 4 + 4 + 100 + 1 = 109 bytes. writeInt stores it little-endian.
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }
}

//==============================================================================
/*
    The scan of the ".vstpreset" reader. Positions are offsets into the file's bytes; each
    field reader works on a cursor and the end of the range it may read, and clears ok when
    the bytes there are not the field it expects.
*/
class LumentropePreset::ByteScanner
{
public:
    ByteScanner (const juce::uint8* d, size_t s) : data (d), size (s) {}

    // The order matters: the root type is checked before any collecting, and the tree is built
    // only after both passes succeed. A file without a SETTINGS text is still accepted and gets an
    // empty settings node.
    juce::MemoryBlock rebuild()
    {
        if (size < minFileBytes)
            return {};

        const auto rootType = rootTypeBefore();

        // The loader reads no tree of another type, so nothing else is worth rebuilding.
        if (rootType != StateFormat::currentRootType.toString() && rootType != StateFormat::legacyV200RootType.toString())
            return {};

        // The first SETTINGS text splits the file: snapshots are read only before it, settings
        // only after it. Without that limit the snapshot scan would run into the settings, where
        // the tail of each NA_PARAM tag matches PARAM and its zero byte.
        const auto settingsPos = findText ("SETTINGS", 8, 0, size);
        const auto limit = settingsPos >= 0 ? (size_t) settingsPos : size;

        if (! readSnapshots (limit))
            return {};

        if (settingsPos >= 0 && ! readSettings ((size_t) settingsPos))
            return {};

        return blockOf (buildTree (juce::Identifier (rootType)));
    }

private:
    // A half-open range: end is the first offset that may not be read. Each snapshot gets a range
    // of its own, so a damaged field cannot draw bytes from the next one.
    struct Cursor
    {
        size_t pos;
        size_t end;

        // Gives 0 instead of wrapping round when pos has reached or passed end, which lets the
        // callers compare lengths without a separate test.
        size_t remaining() const noexcept   { return pos < end ? end - pos : 0; }
    };

    struct ValueHeader
    {
        juce::uint8 type = 0;
        size_t size = 0;     // type byte included
        size_t start = 0;    // the first byte after the type byte
    };

    using SnapshotRecord = std::pair<int, std::map<int, float>>;

    //==============================================================================
    // Byte patterns: -1 when absent.
    juce::int64 findText (const char* text, size_t length, size_t from, size_t end) const
    {
        end = std::min (end, size);

        // The test of from against end comes before the subtraction, which would otherwise wrap to
        // a huge unsigned number. Ruling out a zero length also means a match can never lie at the
        // end of the range, so found == last is unambiguous.
        if (length == 0 || from >= end || end - from < length)
            return -1;

        const auto* first = data + from;
        const auto* last = data + end;
        const auto* found = std::search (first, last, text, text + length,
                                         [] (juce::uint8 a, char b) { return a == (juce::uint8) b; });

        return found == last ? -1 : (juce::int64) (found - data);
    }

    // The name and its zero byte, both inside the range.
    juce::int64 findTag (const char* name, size_t from, size_t end) const
    {
        // The zero byte makes the match stop at the tag's end: PARAM does not match the start of
        // PARAM_ID. It does match the tail of VPARAM, which readSnapshot has to allow for.
        return findText (name, std::strlen (name) + 1, from, end);
    }

    //==============================================================================
    // Field readers.
    bool expectTag (Cursor& c, const char* name)
    {
        // The cursor moves only on a full match; after a failure it still stands on the unexpected
        // bytes.
        const auto length = std::strlen (name);

        if (c.remaining() < length + 1 || std::memcmp (data + c.pos, name, length) != 0 || data[c.pos + length] != 0)
            return fail();

        c.pos += length + 1;
        return true;
    }

    // The size of a value is a compressed integer: a count of 1 to 4 bytes, then those
    // bytes, least significant first; the type byte follows.
    bool readValueHeader (Cursor& c, ValueHeader& header)
    {
        // Three bytes are the smallest possible value: a count, one size byte and the type. Worked
        // example: 01 05 01 2A 00 00 00 has one size byte, size 5, type 1, and its data start at
        // pos + 3. The cursor ends at pos + 7, behind the value, whatever its type is.
        if (c.remaining() < 3)
            return fail();

        const auto countBytes = (size_t) data[c.pos];

        if (countBytes < 1 || countBytes > 4 || c.remaining() < countBytes + 2)
            return fail();

        juce::uint64 valueSize = 0;

        for (size_t i = 0; i < countBytes; ++i)
            valueSize |= (juce::uint64) data[c.pos + 1 + i] << (8 * i);

        // The size includes the type byte, so 0 is impossible, and refusing it keeps header.size -
        // 1 in readText from wrapping. The upper test keeps the whole value inside the cursor's
        // range, so the typed readers need no range check against the file.
        if (valueSize == 0 || valueSize > c.remaining() - 1 - countBytes)
            return fail();

        header.type = data[c.pos + 1 + countBytes];
        header.size = (size_t) valueSize;
        header.start = c.pos + 2 + countBytes;
        c.pos += 1 + countBytes + header.size;
        return true;
    }

    bool readInt (const ValueHeader& header, int& result)
    {
        // The size counts the type byte, so a 32-bit integer needs at least 5. Bytes beyond the
        // four are ignored, since the cursor has already moved past the declared size.
        if (header.type != 1 || header.size <= 4)
            return fail();

        result = (int) juce::ByteOrder::littleEndianInt (data + header.start);
        return true;
    }

    bool readDouble (const ValueHeader& header, double& result)
    {
        if (header.type != 4 || header.size <= 8)
            return fail();

        // The bits are assembled as an integer and then copied into the double, which avoids a
        // misaligned read, as fields can start at any offset. Type byte plus eight data bytes
        // explains the minimum size of 9.
        const auto bits = juce::ByteOrder::littleEndianInt64 (data + header.start);
        std::memcpy (&result, &bits, sizeof (result));
        return true;
    }

    bool readText (const ValueHeader& header, juce::String& result)
    {
        if (header.type != 5)
            return fail();

        const auto* text = data + header.start;
        // The text ends at its first zero byte or, if it has none, at the end of the field;
        // header.size - 1 is the data without the type byte.
        const auto length = (size_t) (std::find (text, text + (header.size - 1), 0) - text);

        // Decoded from a terminated copy, and only when it is UTF-8: a broken last character
        // must not make the decoder look past the field.
        juce::MemoryBlock copy (text, length);
        copy.append ("\0\0\0\0", 4);
        const auto* chars = static_cast<const char*> (copy.getData());

        if (! juce::CharPointer_UTF8::isValidString (chars, (int) length))
            return fail();

        result = juce::String (juce::CharPointer_UTF8 (chars), juce::CharPointer_UTF8 (chars + length));
        return true;
    }

    bool readAnyValue (const ValueHeader& header, juce::var& result)
    {
        switch (header.type)
        {
            case 1:     { int i = 0; if (! readInt (header, i)) return false; result = i; return true; }
            case 4:     { double d = 0.0; if (! readDouble (header, d)) return false; result = d; return true; }
            case 5:     { juce::String s; if (! readText (header, s)) return false; result = s; return true; }
            // An unread type counts as success with a void value. readValueHeader has already
            // moved the cursor behind it, so the scan can go on with the next setting.
            default:    result = juce::var(); return true;
        }
    }

    bool fail() noexcept
    {
        ok = false;
        return false;
    }

    //==============================================================================
    // The root's type ends right before its property count 00 and child count 01 21, whose
    // 0x21 is the "!" in front of the first SNAPSHOT.
    juce::String rootTypeBefore() const
    {
        const auto marker = findText ("!SNAPSHOT", 9, 0, size);

        // A match at offset 0 leaves no room for a type name in front of it, so it is treated like
        // no match.
        if (marker <= 0)
            return {};

        auto i = marker - 1;

        // Steps back over the counts and the name's own zero byte. For a name followed by 00 00 01
        // and then the "!", it skips 01, 00 and 00 and stops on the name's last letter. The signed
        // index lets the loop end below 0 when nothing printable is found.
        while (i >= 0 && ! isPrintable (data[i]))
            --i;

        const auto runEnd = i + 1;

        while (i >= 0 && isPrintable (data[i]))
            --i;

        const juce::String run (reinterpret_cast<const char*> (data + i + 1), (size_t) (runEnd - (i + 1)));

        // A container's own printable bytes may come right before the tree (a chunk size
        // whose last byte happens to be a letter): the known types are found at the run's end.
        for (const auto& known : { StateFormat::currentRootType, StateFormat::legacyV200RootType })
            if (run.endsWith (known.toString()))
                return known.toString();

        return run;
    }

    //==============================================================================
    bool readSnapshots (size_t limit)
    {
        // The pattern spells a node type with its zero byte, a property count of one (01 01) and
        // the first property's name. Taking sizeof minus one keeps the embedded zero, which strlen
        // would stop at, and leaves out only the closing one.
        static constexpr char startPattern[] = "SNAPSHOT\0\x01\x01SNAP_NO";
        constexpr size_t startLength = sizeof (startPattern) - 1;

        // The starts are gathered first because a snapshot's range ends where the next one begins;
        // the last one ends at the limit. Searching resumes one byte after each match, and too
        // many matches stop the scan before any snapshot is read.
        std::vector<size_t> starts;

        for (auto w = findText (startPattern, startLength, 0, limit); w >= 0;
             w = findText (startPattern, startLength, (size_t) w + 1, limit))
        {
            starts.push_back ((size_t) w);

            if ((int) starts.size() > maxNodes)
                return false;
        }

        for (size_t n = 0; n < starts.size(); ++n)
        {
            const auto end = n + 1 < starts.size() ? starts[n + 1] : limit;

            if (! readSnapshot ({ starts[n], end }))
                return false;
        }

        return true;
    }

    // Reads one snapshot number and then the parameters found up to the end of the range. Bytes
    // between parameters are skipped, but once a parameter tag is found its fields must follow
    // exactly, or the whole rebuild fails.
    bool readSnapshot (Cursor c)
    {
        const auto end = c.end;
        ValueHeader header;
        SnapshotRecord record;

        if (! expectTag (c, "SNAPSHOT"))
            return false;

        if (c.remaining() < 2 || data[c.pos] != 1 || data[c.pos + 1] != 1)
            return fail();

        c.pos += 2;

        if (! expectTag (c, "SNAP_NO") || ! readValueHeader (c, header) || ! readInt (header, record.first))
            return false;

        // The next of each tag, searched again only once the cursor has passed it.
        juce::int64 nextV = -2, nextP = -2;

        while (c.pos < end)
        {
            if (nextV == -2 || (nextV >= 0 && (size_t) nextV < c.pos))
                nextV = findTag ("VPARAM", c.pos, end);

            if (nextP == -2 || (nextP >= 0 && (size_t) nextP < c.pos))
                nextP = findTag ("PARAM", c.pos, end);

            if (nextV < 0 && nextP < 0)
                break;

            // Taking the earlier match also settles the overlap of the tags. A VPARAM at 100
            // yields a PARAM match at 101; the minimum picks 100, and after the tag the cursor
            // stands at 107, so both positions are stale and searched again.
            c.pos = (size_t) (nextV < 0 ? nextP : (nextP < 0 ? nextV : std::min (nextV, nextP)));

            if (! expectTag (c, data[c.pos] == 'V' ? "VPARAM" : "PARAM"))
                return false;

            // 01 03 is the compressed property count of three: name, id and value. It is stepped
            // over when present; if it is not, the NAME check below decides.
            if (c.remaining() >= 2 && data[c.pos] == 1 && data[c.pos + 1] == 3)
                c.pos += 2;

            int id = 0;
            double value = 0.0;

            // The fields are accepted in this order only. The name's value is stepped over without
            // being decoded, because buildTree takes names from the parameter table by id.
            if (! expectTag (c, "NAME") || ! readValueHeader (c, header)
                 || ! expectTag (c, "PARAM_ID") || ! readValueHeader (c, header) || ! readInt (header, id)
                 || ! expectTag (c, "VALUE") || ! readValueHeader (c, header) || ! readDouble (header, value))
                return false;

            // An id outside the table is dropped without failing the file. If an id occurs twice
            // in a snapshot, the later value replaces the earlier.
            if (juce::isPositiveAndBelow (id, StateFormat::numValues))
                record.second[id] = toFloat (value);
        }

        // Counts the snapshot node and its distinct parameters: 10 different ids add 11, however
        // often they were repeated.
        nodeCount += 1 + (int) record.second.size();

        if (nodeCount > maxNodes)
            return fail();

        snapshots.push_back (std::move (record));
        return true;
    }

    // Works like readSnapshot with a single tag, from the SETTINGS text to the end of the file.
    // Ids are stored unfiltered here, and buildTree leaves out those beyond the table.
    bool readSettings (size_t settingsPos)
    {
        Cursor c { settingsPos, size };
        ValueHeader header;

        if (! expectTag (c, "SETTINGS"))
            return false;

        for (auto q = findTag ("NA_PARAM", c.pos, size); q >= 0; q = findTag ("NA_PARAM", c.pos, size))
        {
            c.pos = (size_t) q;
            int id = 0;
            juce::var value;

            if (! expectTag (c, "NA_PARAM"))
                return false;

            if (c.remaining() >= 2 && data[c.pos] == 1 && data[c.pos + 1] == 3)
                c.pos += 2;

            if (! expectTag (c, "NAME") || ! readValueHeader (c, header)
                 || ! expectTag (c, "PARAM_ID") || ! readValueHeader (c, header) || ! readInt (header, id)
                 || ! expectTag (c, "VALUE") || ! readValueHeader (c, header) || ! readAnyValue (header, value))
                return false;

            settings[id] = value;

            // Each occurrence counts, even a repeated or later dropped id, so the count can exceed
            // the nodes built but never fall short of them.
            if (++nodeCount > maxNodes)
                return fail();
        }

        return true;
    }

    // Converting a finite double beyond the float range is undefined, so it is clamped first:
    // 1e300 becomes the largest float. NaN and infinities pass through, as clamping would disguise
    // an infinity as an ordinary large value.
    static float toFloat (double value) noexcept
    {
        if (! std::isfinite (value))
            return (float) value;

        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, value);
    }

    //==============================================================================
    juce::ValueTree buildTree (const juce::Identifier& rootType) const
    {
        // Snapshots keep their order in the file, while parameters and settings come out sorted by
        // id because they sit in maps. The settings node is appended last, even when it is empty.
        juce::ValueTree root (rootType);

        for (const auto& [snapNo, values] : snapshots)
        {
            juce::ValueTree snapshot (StateFormat::snapshotType);
            snapshot.setProperty (StateFormat::snapNoProperty, snapNo, nullptr);

            for (const auto& [id, value] : values)
            {
                juce::ValueTree param (StateFormat::paramType);
                param.setProperty (StateFormat::nameProperty, automatableParamName (id), nullptr);
                param.setProperty (StateFormat::paramIdProperty, id, nullptr);
                param.setProperty (StateFormat::valueProperty, (double) value, nullptr);
                snapshot.appendChild (param, nullptr);
            }

            root.appendChild (snapshot, nullptr);
        }

        juce::ValueTree settingsNode (StateFormat::settingsType);

        for (const auto& [id, value] : settings)
        {
            if (! juce::isPositiveAndBelow (id, StateFormat::numSettings))
                continue;

            juce::ValueTree setting (StateFormat::settingType);
            setting.setProperty (StateFormat::nameProperty, nonAutomatableParamName (id), nullptr);
            setting.setProperty (StateFormat::paramIdProperty, id, nullptr);

            // A value of a kind the scan does not read (a 64-bit integer, a boolean) is left
            // out, so the loader keeps the current value instead of refusing the whole state.
            if (! value.isVoid())
                setting.setProperty (StateFormat::valueProperty, value, nullptr);

            settingsNode.appendChild (setting, nullptr);
        }

        root.appendChild (settingsNode, nullptr);
        return root;
    }

    //==============================================================================
    const juce::uint8* data;
    size_t size;
    bool ok = true;

    // The rebuilt tree must stay within what the state reader accepts.
    const int maxNodes = ValueTreeStreamValidator::Limits().maxNodes;
    // Starts at 2 for the root and the settings node, which buildTree creates in every case.
    int nodeCount = 2;

    std::vector<SnapshotRecord> snapshots;
    std::map<int, juce::var> settings;
};

//==============================================================================
LumentropePreset::Importer LumentropePreset::importerFor (const juce::String& fileName)
{
    const auto name = fileName.toUpperCase();

    if (name.endsWith (".AUPRESET"))    return Importer::auPreset;
    if (name.endsWith (".VSTPRESET"))   return Importer::vstPreset;
    if (name.endsWith (".FXP"))         return Importer::vstPreset;
    if (name.endsWith (".TFX"))         return Importer::tfxPreset;

    return Importer::none;
}

juce::MemoryBlock LumentropePreset::parse (Importer importer, const juce::MemoryBlock& fileBytes)
{
    switch (importer)
    {
        case Importer::auPreset:    return parseAuPreset (fileBytes);
        case Importer::vstPreset:   return parseVstPreset (fileBytes);
        case Importer::tfxPreset:   return parseTfxPreset (fileBytes);
        case Importer::none:
        default:                    return {};
    }
}

juce::MemoryBlock LumentropePreset::parseAuPreset (const juce::File& file)     { return parseAuPreset (readForImport (file)); }
juce::MemoryBlock LumentropePreset::parseVstPreset (const juce::File& file)    { return parseVstPreset (readForImport (file)); }
juce::MemoryBlock LumentropePreset::parseTfxPreset (const juce::File& file)    { return parseTfxPreset (readForImport (file)); }

//==============================================================================
juce::MemoryBlock LumentropePreset::parseAuPreset (const juce::MemoryBlock& fileBytes)
{
    if (fileBytes.getSize() < minFileBytes)
        return {};

    const auto text = withoutPlainDoctype (fileBytes);
    const auto xml = StateFormat::parseXml (static_cast<const char*> (text.getData()), text.getSize());

    if (xml == nullptr)
        return {};

    const auto* dict = xml->getChildByName ("dict");

    if (dict == nullptr)
        return {};

    // Only direct children of the first dict are examined. The first matching key decides the
    // result: if its data cannot be decoded, no later key is tried.
    for (auto* child = dict->getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (! child->hasTagName ("key") || child->getAllSubText() != "jucePluginState")
            continue;

        auto* data = child->getNextElement();

        // In a property list the value is the element after its key; text between the two is
        // passed over.
        while (data != nullptr && data->isTextElement())
            data = data->getNextElement();

        if (data == nullptr)
            return {};

        // Property lists break base64 data into indented lines, and the decoder refuses characters
        // outside its alphabet, so the white space has to go first.
        const auto base64 = data->getAllSubText().removeCharacters ("\r\n\t ");
        juce::MemoryOutputStream decoded;

        if (! juce::Base64::convertFromBase64 (decoded, base64))
            return {};

        const auto tree = StateFormat::readTree (decoded.getData(), decoded.getDataSize());
        return tree.isValid() ? blockOf (tree) : juce::MemoryBlock();
    }

    return {};
}

juce::MemoryBlock LumentropePreset::parseVstPreset (const juce::MemoryBlock& fileBytes)
{
    return ByteScanner (static_cast<const juce::uint8*> (fileBytes.getData()), fileBytes.getSize()).rebuild();
}

juce::MemoryBlock LumentropePreset::parseTfxPreset (const juce::MemoryBlock& fileBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (fileBytes.getData());
    // Offsets are held as signed 64-bit numbers, so adding to a 32-bit value from the file can
    // neither overflow nor wrap.
    const auto size = (juce::int64) fileBytes.getSize();

    if (size >= (juce::int64) minFileBytes)
    {
        const auto chunk = (juce::int64) juce::ByteOrder::bigEndianInt (bytes);

        // The first four bytes serve as the offset of the chunk header. With 20, the length is
        // read at 20 and the name begins at 32; requiring chunk + 12 to lie inside the file covers
        // both reads.
        if (chunk > 8 && chunk < size && chunk + 12 < size)
        {
            const auto length = (juce::int64) juce::ByteOrder::bigEndianInt (bytes + chunk);
            auto pos = chunk + 12;

            // The chunk's name, then whatever comes before the XML.
            while (pos < size && bytes[pos] != 0)
                ++pos;

            // Steps over the name's zero byte. If none was found, pos is now one past the size,
            // and the loop and the range test below both fail without reading.
            ++pos;

            while (pos < size && bytes[pos] != '<')
                ++pos;

            // The length is counted from the chunk's start and cut to the file's size. One too
            // small to reach the XML leaves an empty range, and the byte scan takes over.
            const auto xmlEnd = std::min (size, chunk + length);

            if (pos < xmlEnd)
            {
                if (auto xml = StateFormat::parseXml (reinterpret_cast<const char*> (bytes + pos), (size_t) (xmlEnd - pos)))
                    return xmlBinaryBlock (*xml);
            }
        }
    }

    return parseVstPreset (fileBytes);
}
