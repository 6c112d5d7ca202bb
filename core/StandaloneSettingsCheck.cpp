#include "core/StandaloneSettingsCheck.h"
#include "core/KvFileReplace.h"
#include "core/SettingsValueScan.h"
#include "core/StandaloneSettingsFile.h"
#include "core/StateFormat.h"
#include "core/XmlScanner.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

namespace
{
    // The framework's properties file: <PROPERTIES> with one <VALUE name="..." val="..."/>
    // per setting; a value that is XML itself is the VALUE's child element.
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const stateName = "filterState";
    const char* const audioSetupName = "audioSetup";
    const char* const windowXName = "windowX";
    const char* const windowYName = "windowY";

    // The alphabet of juce::MemoryBlock::toBase64Encoding, which is not the usual one.
    bool isFrameworkBase64Character (juce::juce_wchar c) noexcept
    {
        return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    juce::String whyStateUnreadable (const juce::XmlElement& value)
    {
        if (value.getFirstChildElement() != nullptr)
            return "the plug-in's state in it is not text";

        const auto text = value.getStringAttribute ("val");

        if (! StandaloneSettingsCheck::isFrameworkBase64 (text, (size_t) StandaloneSettingsCheck::maxFileBytes))
            return "the plug-in's state in it is damaged";

        juce::MemoryBlock state;
        state.fromBase64Encoding (text);

        if (state.isEmpty())
            return {};

        if (! StateFormat::decode (state.getData(), state.getSize(), false)->appliesAnything())
            return "the plug-in's state in it cannot be read";

        return {};
    }

    // What JUCE 7.0.5 writes for an attribute's value: the characters it leaves alone take a
    // byte, the others an entity.
    int escapedLength (const juce::String& text)
    {
        int length = 0;

        for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
        {
            const auto character = (juce::uint32) *c;

            const auto isLeftAlone = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
                                      || (character >= '0' && character <= '9')
                                      || (character < 128 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) character) != nullptr);

            if (isLeftAlone)
                length += 1;
            else if (character == '&')
                length += 5;
            else if (character == '"')
                length += 6;
            else if (character == '<' || character == '>')
                length += 4;
            else
                length += 3 + juce::String ((int) character).length();
        }

        return length;
    }

    // The framework reads a value's element back as one line of text, and JUCE 7.0.5 writes an
    // element that follows text on that line as if it began a line of its own: where it would
    // then break the line (before an attribute once the line passes 60 characters, before a
    // child element that follows no text, before the end tag after one) it writes a null
    // pointer and the program ends. Such an element may have none of those.
    bool isWrittenOnOneLine (const juce::XmlElement& element, bool asIfOnALineOfItsOwn)
    {
        if (element.isTextElement())
            return true;

        if (asIfOnALineOfItsOwn)
        {
            int lineLength = 0;

            for (int i = 0; i < element.getNumAttributes(); ++i)
            {
                if (lineLength > 60)
                    return false;

                lineLength += 4 + (int) element.getAttributeName (i).getNumBytesAsUTF8() + escapedLength (element.getAttributeValue (i));
            }
        }

        bool lastWasText = false;

        for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        {
            if (child->isTextElement())
            {
                lastWasText = true;
                continue;
            }

            if ((asIfOnALineOfItsOwn && ! lastWasText) || ! isWrittenOnOneLine (*child, asIfOnALineOfItsOwn || lastWasText))
                return false;

            lastWasText = false;
        }

        return ! asIfOnALineOfItsOwn || element.getFirstChildElement() == nullptr || lastWasText;
    }

    juce::String largerThanAllowed()
    {
        return "larger than " + juce::String (StandaloneSettingsCheck::maxFileBytes / (1024 * 1024)) + " MiB";
    }

    // Whether the framework read a value for every VALUE element the scanner found, by the
    // same key, and no other.
    bool readsEveryValue (const juce::XmlElement& document, const XmlScanner::Document& scanned, const char* text)
    {
        auto child = scanned.children.begin();

        for (auto* value : document.getChildWithTagNameIterator (valueTag))
        {
            if (child == scanned.children.end()
                 || SettingsValueScan::keyOf (text + child->begin, child->end - child->begin) != std::optional<juce::String> (value->getStringAttribute ("name")))
                return false;

            ++child;
        }

        return child == scanned.children.end();
    }

    // Why the framework cannot read the text safely as it stands; fills the values it reads
    // there when it can.
    juce::String whyUnreadableAsItStands (const juce::MemoryBlock& bytes, juce::StringPairArray& values)
    {
        if (bytes.isEmpty())
            return "it is empty";

        if ((juce::int64) bytes.getSize() > StandaloneSettingsCheck::maxFileBytes)
            return "it is " + largerThanAllowed();

        const auto* fileText = static_cast<const char*> (bytes.getData());
        XmlScanner::Budget budget;

        if (const auto fault = XmlScanner::check (fileText, bytes.getSize(), budget); fault != XmlScanner::Fault::none)
            return "it " + XmlScanner::describe (fault);

        const auto document = SettingsValueScan::findValueElements (fileText, bytes.getSize());

        if (! SettingsValueScan::isSettingsDocument (document))
            return "it holds no settings";

        // The framework's parser ends an element at any end tag: where a tag ends another
        // element than it names, or none, it reads other values than the file holds (a stray
        // end tag before them, and it reads none).
        if (! document.isWellFormed())
            return "it " + document.whyNotWellFormed();

        const auto xml = StateFormat::parseXml (fileText, bytes.getSize());

        if (xml == nullptr)
            return "it is not XML the program can read";

        if (! xml->hasTagName (fileTag))
            return "it holds no settings";

        if (! readsEveryValue (*xml, document, fileText))
            return "its values are not those the framework reads";

        // A value is text, but the framework parses the audio setup once more as XML, and the
        // program every other value that may be XML when it writes the file (through the
        // bounded parser, which leaves a text it does not take as text): what they would find
        // there is bounded as well.
        auto entityWorkLeft = StateFormat::maxEntityWork;

        for (auto* value : xml->getChildWithTagNameIterator (valueTag))
        {
            const auto name = value->getStringAttribute ("name");
            const auto text = value->getStringAttribute ("val");

            if (StateFormat::mayHoldXml (text) && StandaloneSettingsCheck::isReadAsXml (name, text))
            {
                XmlScanner::Budget valueBudget;
                valueBudget.entityWorkLeft = entityWorkLeft;

                if (const auto fault = XmlScanner::check (text.toRawUTF8(), text.getNumBytesAsUTF8(), valueBudget); fault != XmlScanner::Fault::none)
                    return "its value \"" + name + "\" " + XmlScanner::describe (fault);

                entityWorkLeft = valueBudget.entityWorkLeft;
            }

            if (auto* element = value->getFirstChildElement(); element != nullptr && ! StandaloneSettingsCheck::isWrittenOnOneLine (*element))
                return "its value \"" + name + "\" holds XML the framework cannot read back";

            if (name != stateName)
                continue;

            const auto reason = whyStateUnreadable (*value);

            if (reason.isNotEmpty())
                return reason;
        }

        values = StandaloneSettingsFile::valuesIn (*xml);
        return {};
    }

    // The text is written from the values in their order.
    bool isSameInOrder (const juce::StringPairArray& a, const juce::StringPairArray& b)
    {
        return a.getAllKeys() == b.getAllKeys() && a.getAllValues() == b.getAllValues();
    }

    // A whole number as juce::String (int) writes it: an optional minus and decimal digits,
    // within an int.
    std::optional<int> readWholeNumber (const juce::String& text)
    {
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
            return {};

        const auto value = text.getLargeIntValue();

        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return {};

        return (int) value;
    }

    // What stops the start from reading one value, in words ("holds ...", "is ..."), from why
    // a file of that value alone is not taken: the first thing the scanner finds in it, else
    // what the reading found.
    juce::String whyValueUnreadable (const juce::String& key, const juce::MemoryBlock& alone, const juce::String& whyNotTaken)
    {
        const auto* text = static_cast<const char*> (alone.getData());
        XmlScanner::Budget budget;

        if (const auto fault = XmlScanner::check (text, alone.getSize(), budget); fault != XmlScanner::Fault::none)
            return XmlScanner::describe (fault);

        if (const auto document = SettingsValueScan::findValueElements (text, alone.getSize()); ! document.isWellFormed())
            return document.whyNotWellFormed();

        if (StateFormat::parseXml (text, alone.getSize()) == nullptr)
            return "is not well-formed XML";

        const auto ownPrefix = "its value \"" + key + "\" ";

        if (whyNotTaken.startsWith (ownPrefix))
            return whyNotTaken.substring (ownPrefix.length());

        return "cannot be written back in a form the program reads (" + whyNotTaken + ")";
    }

    // Why a VALUE element that is not whole cannot be read.
    juce::String whyNotWhole (XmlScanner::Child::Shape shape)
    {
        return shape == XmlScanner::Child::Shape::cutOff ? "is cut off where the file ends"
                                                          : "is an XML element that is never closed";
    }

    // Without a document type, the framework's parser reads an entity other than XML's own as
    // its name; with one, as the type declares it. A value read on its own has no document
    // type, so one that names such an entity is not read.
    bool namesDeclaredEntity (const char* text, size_t length)
    {
        for (auto* amp = static_cast<const char*> (std::memchr (text, '&', length)); amp != nullptr;
             amp = static_cast<const char*> (std::memchr (amp + 1, '&', (size_t) (text + length - amp - 1))))
        {
            const std::string_view rest (amp + 1, (size_t) (text + length - amp - 1));

            if (rest.empty() || rest[0] == '#')
                continue;

            const auto isXmlsOwn = [&rest] (const char* name)
            {
                const auto n = std::strlen (name);
                return rest.size() > n && rest[n] == ';' && juce::String (rest.data(), n).equalsIgnoreCase (name);
            };

            if (! (isXmlsOwn ("amp") || isXmlsOwn ("lt") || isXmlsOwn ("gt") || isXmlsOwn ("quot") || isXmlsOwn ("apos")))
                return true;
        }

        return false;
    }
}

bool StandaloneSettingsCheck::isFrameworkBase64 (const juce::String& text, size_t maxBytes)
{
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 9 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto numBytes = (size_t) text.substring (0, dot).getLargeIntValue();

    if (numBytes > maxBytes)
        return false;

    const auto characters = text.getCharPointer() + dot + 1;
    const auto expected = ((numBytes << 3) + 5) / 6;

    if (characters.length() != expected)
        return false;

    for (auto c = characters; ! c.isEmpty(); ++c)
        if (! isFrameworkBase64Character (*c))
            return false;

    return true;
}

// The file's bytes, or why they cannot be had; no bytes and nothing to say when there is no file.
static juce::String load (const juce::File& settingsFile, juce::MemoryBlock& bytes)
{
    if (! settingsFile.exists())
        return {};

    if (KvFileReplace::isFolder (settingsFile))
        return "it is a folder";

    // A pipe would stop the program before its window opens, waiting for a writer.
    if (KvFileReplace::checkTarget (settingsFile).failed())
        return "it is not a regular file";

    if (settingsFile.getSize() > StandaloneSettingsCheck::maxFileBytes)
        return "it is " + largerThanAllowed();

    juce::FileInputStream in (settingsFile);

    if (in.failedToOpen())
        return "it cannot be opened";

    in.readIntoMemoryBlock (bytes, (ssize_t) StandaloneSettingsCheck::maxFileBytes + 1);
    return {};
}

juce::String StandaloneSettingsCheck::whyUnreadable (const juce::File& settingsFile)
{
    juce::MemoryBlock bytes;

    if (const auto why = load (settingsFile, bytes); why.isNotEmpty() || ! settingsFile.exists())
        return why;

    return whyUnreadable (bytes);
}

StandaloneSettingsCheck::Reading StandaloneSettingsCheck::read (const juce::File& settingsFile)
{
    juce::MemoryBlock bytes;

    if (const auto why = load (settingsFile, bytes); why.isNotEmpty())
    {
        Reading reading;
        reading.whyUnreadable = why;
        reading.isTakenWhole = false;
        return reading;
    }

    if (! settingsFile.exists())
        return {};

    return read (bytes);
}

juce::String StandaloneSettingsCheck::whyUnreadable (const juce::MemoryBlock& text)
{
    return whyUnreadable (text, {});
}

// Why the start cannot take the text whole; fills the values it takes when it can.
static juce::String whyNotTakenWhole (const juce::MemoryBlock& text, const juce::StringPairArray& writtenFrom,
                                      juce::StringPairArray& values)
{
    if (const auto reason = whyUnreadableAsItStands (text, values); reason.isNotEmpty())
        return reason;

    if (writtenFrom.size() > 0 && isSameInOrder (values, writtenFrom))
        return {};

    // What the program writes back from the values (which the framework holds as read) must
    // be taken at the next start too, and be written back the same then: so it is taken at
    // every start after that as well.
    const auto written = StandaloneSettingsFile::toText (values, StandaloneSettingsCheck::maxFileBytes);

    if (! written.has_value())
        return "the program would write it back " + largerThanAllowed();

    const juce::MemoryBlock writtenBytes (written->toRawUTF8(), written->getNumBytesAsUTF8());

    if (writtenBytes == text)
        return {};

    juce::StringPairArray writtenValues;

    if (const auto reason = whyUnreadableAsItStands (writtenBytes, writtenValues); reason.isNotEmpty())
        return "the program would write it back in a form it cannot read (" + reason + ")";

    if (StandaloneSettingsFile::toText (writtenValues, StandaloneSettingsCheck::maxFileBytes) != written)
        return "the program would not write it back the same way twice";

    return {};
}

juce::String StandaloneSettingsCheck::whyUnreadable (const juce::MemoryBlock& text, const juce::StringPairArray& writtenFrom)
{
    juce::StringPairArray values;
    return whyNotTakenWhole (text, writtenFrom, values);
}

StandaloneSettingsCheck::Reading StandaloneSettingsCheck::read (const juce::MemoryBlock& text)
{
    Reading reading;
    const auto whyNotWhole = whyNotTakenWhole (text, {}, reading.values);

    if (whyNotWhole.isEmpty())
        return reading;

    reading.values.clear();
    reading.isTakenWhole = false;

    const auto unreadable = [&reading] (const juce::String& why)
    {
        reading.whyUnreadable = why;
        reading.values.clear();
        reading.unreadable.clear();
        return reading;
    };

    if (text.isEmpty() || (juce::int64) text.getSize() > maxFileBytes)
        return unreadable (whyNotWhole);

    // Value by value: each VALUE element, wherever it stands, as a file of its own.
    const auto* bytes = static_cast<const char*> (text.getData());
    const auto document = SettingsValueScan::findValueElements (bytes, text.getSize());

    if (! SettingsValueScan::isSettingsDocument (document))
        return unreadable ("it holds no settings");

    const auto& children = document.children;
    std::vector<std::optional<juce::String>> keys;
    keys.reserve (children.size());

    for (const auto& child : children)
        keys.push_back (SettingsValueScan::keyOf (bytes + child.begin, child.end - child.begin));

    // The framework takes the last value of a key: of the program's own, that one is read
    // wherever it stands, and those before it are not.
    std::map<juce::String, size_t> lastOwn;

    for (size_t i = 0; i < children.size(); ++i)
        if (keys[i].has_value() && StandaloneSettingsFile::ownKeys().contains (*keys[i]))
            lastOwn[*keys[i]] = i;

    const auto elementAt = [bytes] (size_t begin, size_t end) { return juce::MemoryBlock (bytes + begin, end - begin); };
    // Lines are counted on from the last place asked about: the places come in order.
    size_t countedTo = 0;
    int lineAtCounted = 1;

    const auto lineOf = [&] (size_t at)
    {
        if (at < countedTo)
            countedTo = 0, lineAtCounted = 1;

        lineAtCounted += SettingsValueScan::lineAt (bytes + countedTo, at - countedTo) - 1;
        countedTo = at;
        return juce::String (lineAtCounted);
    };

    const juce::String open = "<" + juce::String (fileTag) + ">", close = "</" + juce::String (fileTag) + ">";
    int othersLookedAt = 0, othersSetAside = 0;
    size_t firstNotLookedAt = std::string::npos;

    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto& child = children[i];
        const auto& key = keys[i];

        if (key.has_value() && key->isEmpty())
            continue;       // no name: the framework reads no value from it

        const auto isOwn = key.has_value() && lastOwn.count (*key) > 0;

        if (isOwn && lastOwn[*key] != i)
            continue;

        if (! isOwn && othersLookedAt == maxValuesReadOneByOne)
        {
            if (othersSetAside == maxValuesSetAsideOneByOne || ! key.has_value())
            {
                firstNotLookedAt = std::min (firstNotLookedAt, child.begin);
                continue;
            }

            ++othersSetAside;
            reading.unreadable.push_back ({ *key, "is past the " + juce::String (maxValuesReadOneByOne) + " values the program reads in a file",
                                            elementAt (child.begin, child.end), {} });
            continue;
        }

        othersLookedAt += isOwn ? 0 : 1;

        if (! key.has_value())
        {
            reading.unreadable.push_back ({ {}, child.shape == XmlScanner::Child::Shape::whole ? juce::String ("its name cannot be read")
                                                                                                : "it " + ::whyNotWhole (child.shape),
                                            elementAt (child.begin, child.end), "a value on line " + lineOf (child.begin) });
            continue;
        }

        // Without the plug-in's state there is no session to take, here and below.
        if (child.shape != XmlScanner::Child::Shape::whole)
        {
            if (*key == stateName)
                return unreadable ("the plug-in's state in it " + ::whyNotWhole (child.shape));

            reading.unreadable.push_back ({ *key, ::whyNotWhole (child.shape), elementAt (child.begin, child.end), {} });
            continue;
        }

        juce::MemoryBlock alone (open.toRawUTF8(), open.getNumBytesAsUTF8());
        alone.append (bytes + child.begin, child.end - child.begin);
        alone.append (close.toRawUTF8(), close.getNumBytesAsUTF8());

        if (document.hasDocumentType && namesDeclaredEntity (bytes + child.begin, child.end - child.begin))
        {
            const juce::String why ("holds an entity that the file's document type may declare, which the program does not read");

            if (*key == stateName)
                return unreadable ("the plug-in's state in it " + why);

            reading.unreadable.push_back ({ *key, why, elementAt (child.begin, child.end), {} });
            continue;
        }

        juce::StringPairArray values;
        const auto whyNotTaken = whyNotTakenWhole (alone, {}, values);

        if (whyNotTaken.isEmpty())
        {
            reading.values.addArray (values);
            continue;
        }

        if (*key == stateName)
        {
            const auto why = whyValueUnreadable (*key, alone, whyNotTaken);
            return unreadable (whyNotTaken.startsWith ("the plug-in's state") ? whyNotTaken : "the plug-in's state in it " + why);
        }

        reading.unreadable.push_back ({ *key, whyValueUnreadable (*key, alone, whyNotTaken), elementAt (child.begin, child.end), {} });
    }

    // What the file ends inside, where it may hold values.
    auto endOfValues = document.contentEnd;

    if (document.cutOffConstruct != XmlScanner::Construct::none)
    {
        static const std::map<XmlScanner::Construct, const char*> constructs
        {
            { XmlScanner::Construct::comment, "a comment that is never closed" },
            { XmlScanner::Construct::section, "a character data section that is never closed" },
            { XmlScanner::Construct::instruction, "an XML processing instruction that is never closed" },
            { XmlScanner::Construct::declaration, "an XML declaration that is never closed" },
        };

        reading.unreadable.push_back ({ {}, constructs.at (document.cutOffConstruct), elementAt (document.cutOffAt, text.getSize()),
                                        "what follows line " + lineOf (document.cutOffAt) });
        endOfValues = std::min (endOfValues, document.cutOffAt);
    }

    if (firstNotLookedAt != std::string::npos)
    {
        reading.unreadable.push_back ({ {}, "more than the " + juce::String (maxValuesSetAsideOneByOne) + " the program sets aside one by one",
                                        elementAt (firstNotLookedAt, std::max (firstNotLookedAt, endOfValues)),
                                        "the values from line " + lineOf (firstNotLookedAt) + " on" });
    }

    // A file that gives no session is set aside whole, unless what cannot be read is named by
    // key (the user is told of it, and nothing else in the file could hold the session).
    const auto hasPart = std::any_of (reading.unreadable.begin(), reading.unreadable.end(),
                                      [] (const UnreadableValue& value) { return value.key.isEmpty(); });

    if (! reading.values.containsKey (stateName) && (hasPart || reading.unreadable.empty()))
        return unreadable (whyNotWhole);

    return reading;
}

bool StandaloneSettingsCheck::isReadAsXml (const juce::String& key, const juce::String& text)
{
    return StateFormat::mayHoldXml (text)
            && (key == audioSetupName || StateFormat::isXmlSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// The framework reads a value through the set's fallbacks too (the Standalone's user settings
// fall back on its common settings, which on Linux are the same file).
static bool holdsValue (const juce::PropertySet& settings, const char* name)
{
    for (auto* set = &settings; set != nullptr; set = set->getFallbackPropertySet())
        if (set->containsKey (name))
            return true;

    return false;
}

std::optional<juce::Point<int>> StandaloneSettingsCheck::windowPositionOnScreen (const juce::PropertySet& settings,
                                                                                  const juce::Array<juce::Rectangle<int>>& screens)
{
    if (! holdsValue (settings, windowXName) || ! holdsValue (settings, windowYName))
        return {};

    const auto x = readWholeNumber (settings.getValue (windowXName));
    const auto y = readWholeNumber (settings.getValue (windowYName));

    if (! x.has_value() || ! y.has_value())
        return {};

    const juce::Point<int> position (*x, *y);

    for (const auto& screen : screens)
        if (screen.contains (position))
            return position;

    return {};
}

bool StandaloneSettingsCheck::dropWindowPositionOffScreen (juce::PropertySet& settings, const juce::Array<juce::Rectangle<int>>& screens)
{
    if (windowPositionOnScreen (settings, screens).has_value()
         || (! holdsValue (settings, windowXName) && ! holdsValue (settings, windowYName)))
        return false;

    // Set, not removed: a value removed from the set would still be read from its fallback.
    settings.setValue (windowXName, noWindowPosition);
    settings.setValue (windowYName, noWindowPosition);
    return true;
}

juce::File StandaloneSettingsCheck::setAside (const juce::File& settingsFile)
{
    const auto target = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable").getNonexistentSibling (true);

    if (! settingsFile.moveFileTo (target))
        return {};

    return target;
}

// A file of the set-aside form beside the settings file that holds exactly these bytes, and is
// (or is made) no more open than privateAs.
static juce::File setAsideFileHolding (const juce::File& settingsFile, const juce::MemoryBlock& bytes, const juce::File& privateAs)
{
    for (const auto& candidate : settingsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                                    settingsFile.getFileName() + "*.set-aside"))
    {
        if (candidate.getSize() != (juce::int64) bytes.getSize() || KvFileReplace::checkTarget (candidate).failed())
            continue;

        juce::MemoryBlock held;

        if (candidate.loadFileAsData (held) && held == bytes && KvFileReplace::keepNoMoreOpenThan (candidate, privateAs).wasOk())
            return candidate;
    }

    return {};
}

juce::Result StandaloneSettingsCheck::setAsideValues (const juce::File& settingsFile, const juce::StringPairArray& values,
                                                     const std::vector<juce::MemoryBlock>& elements, const juce::File& privateAs,
                                                     juce::File& setAsideAs)
{
    // As text, however much XML a value holds, and an element as it stood: the file is for the
    // user, the program never reads it.
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" << fileTag << ">\n";

    for (int i = 0; i < values.size(); ++i)
    {
        juce::XmlElement e (valueTag);
        e.setAttribute ("name", values.getAllKeys()[i]);
        e.setAttribute ("val", values.getAllValues()[i]);
        text << "  " << e.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()) << "\n";
    }

    for (const auto& element : elements)
    {
        text << "  ";
        text.write (element.getData(), element.getSize());
        text << "\n";
    }

    text << "</" << fileTag << ">\n";

    if (setAsideAs = setAsideFileHolding (settingsFile, text.getMemoryBlock(), privateAs); setAsideAs != juce::File())
        return juce::Result::ok();

    setAsideAs = settingsFile.getSiblingFile (settingsFile.getFileName() + ".set-aside").getNonexistentSibling (true);
    const auto written = KvFileReplace::replaceContent (setAsideAs, text.getMemoryBlock(), privateAs);

    if (written.failed())
        setAsideAs = juce::File();

    return written;
}

bool StandaloneSettingsCheck::isWrittenOnOneLine (const juce::XmlElement& element)
{
    return ::isWrittenOnOneLine (element, false);
}
