#include "core/StandaloneSettingsFile.h"
#include "core/KvFileReplace.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StateFormat.h"

#include <iterator>
#include <vector>

namespace
{
    // The framework's properties file: <PROPERTIES> with one <VALUE name="..." val="..."/>
    // per setting; a value that is XML itself goes in as the VALUE's child element.
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";
    const char* const stateKey = "filterState";

    // Keeps what is written up to a size and drops the rest, so that text far larger than
    // any file the program reads (an element's long name is repeated as the indent of every
    // wrapped attribute line) costs no more than that size to find out.
    class BoundedOutputStream  : public juce::OutputStream
    {
    public:
        explicit BoundedOutputStream (juce::int64 maxBytesToKeep)  : maxBytes (maxBytesToKeep) {}

        void flush() override                       {}
        bool setPosition (juce::int64) override     { return false; }
        juce::int64 getPosition() override          { return (juce::int64) kept.getDataSize(); }

        bool write (const void* data, size_t numBytes) override
        {
            return hasRoomFor (numBytes) && kept.write (data, numBytes);
        }

        bool writeRepeatedByte (juce::uint8 byte, size_t numTimes) override
        {
            return hasRoomFor (numTimes) && kept.writeRepeatedByte (byte, numTimes);
        }

        bool hasOverflowed() const noexcept         { return overflowed; }
        juce::String toString() const               { return kept.toUTF8(); }
        const void* getData() const noexcept        { return kept.getData(); }
        size_t getDataSize() const noexcept         { return kept.getDataSize(); }

    private:
        // Once more would not fit, nothing more is kept.
        bool hasRoomFor (size_t numBytes)
        {
            overflowed = overflowed || (juce::int64) (kept.getDataSize() + numBytes) > maxBytes;
            return ! overflowed;
        }

        const juce::int64 maxBytes;
        juce::MemoryOutputStream kept;
        bool overflowed = false;
    };

    using OwnRoom = StandaloneSettingsFile::OwnValuesRoom;

    // The attribute names of those values, which cost the file's reading once however often
    // they come.
    const char* const ownAttributeNames[] = { "name", "val", "deviceType", "audioOutputDeviceName", "audioInputDeviceName",
                                              "audioDeviceRate", "audioDeviceBufferSize", "audioDeviceInChans",
                                              "audioDeviceOutChans", "defaultMidiOutput", "defaultMidiOutputDevice", "identifier" };

    static_assert (std::size (ownAttributeNames) == (size_t) OwnRoom::attributeNames);

    juce::int64 writtenSize (const juce::XmlElement& doc)
    {
        juce::MemoryOutputStream out;
        doc.writeTo (out, {});
        return (juce::int64) out.getDataSize();
    }

    // What the framework writes around the values: its header and <PROPERTIES>. Each VALUE is
    // written on lines of its own, so the file is that frame and the values' own bytes.
    juce::int64 frameBytes()
    {
        static const auto bytes = []
        {
            juce::XmlElement one (fileTag), two (fileTag);
            one.createNewChildElement (valueTag);
            two.createNewChildElement (valueTag);
            two.createNewChildElement (valueTag);
            return 2 * writtenSize (one) - writtenSize (two);
        }();

        return bytes;
    }

    // What is left of the whole file's reading while its values are placed one by one: the
    // framework's parsing of the file (elements, attributes, attribute names, depth and the
    // entities of attribute values), the values kept as text that it parses once more as XML
    // at the start (their entities), and the bytes. Each value is measured as it is written,
    // in a file of its own: what the scan of that costs beyond the frame is what it costs the
    // whole file, whose reading is the sum of its values'.
    class Room
    {
    public:
        explicit Room (juce::int64 maxBytes)
            : bytesLeft (maxBytes - frameBytes())
        {
            for (auto* name : ownAttributeNames)
                file.attributeNames.emplace (name);
        }

        // While foreign values are placed, the room for the program's own stays free.
        void keepForOwnValues (bool keep)
        {
            const auto sign = keep ? 1 : -1;
            file.elements += sign * OwnRoom::elements;
            file.attributes += sign * OwnRoom::attributes;
            file.entityWorkLeft = keep ? file.entityWorkLeft - OwnRoom::entityWork : file.entityWorkLeft + OwnRoom::entityWork;
            valuesEntityWorkLeft = keep ? valuesEntityWorkLeft - OwnRoom::entityWork : valuesEntityWorkLeft + OwnRoom::entityWork;
            bytesLeft -= sign * OwnRoom::bytes;
        }

        // Takes what the VALUE costs when it fits what is left (and its text, when it is kept as
        // text that may hold XML); leaves the room as it was when it does not.
        bool take (juce::XmlElement& value, const juce::String* textReadAsXml)
        {
            if (bytesLeft < 0)
                return false;

            juce::XmlElement doc (fileTag);
            doc.addChildElement (&value);
            BoundedOutputStream out (bytesLeft + frameBytes());
            doc.writeTo (out, {});
            doc.removeChildElement (&value, false);

            if (out.hasOverflowed())
                return false;

            auto budget = file;

            if (! StateFormat::isXmlSafeToParse (static_cast<const char*> (out.getData()), out.getDataSize(), budget))
                return false;

            auto valuesLeft = valuesEntityWorkLeft;

            if (textReadAsXml != nullptr
                 && ! StateFormat::isXmlSafeToParse (textReadAsXml->toRawUTF8(), textReadAsXml->getNumBytesAsUTF8(), valuesLeft))
                return false;

            // The file has one <PROPERTIES>, which each value's own file counted again.
            budget.elements -= 1;
            file = std::move (budget);
            valuesEntityWorkLeft = valuesLeft;
            bytesLeft -= (juce::int64) out.getDataSize() - frameBytes();
            return true;
        }

    private:
        StateFormat::XmlBudget file;
        juce::uint64 valuesEntityWorkLeft = StateFormat::maxEntityWork;
        juce::int64 bytesLeft;
    };

    juce::StringPairArray without (const juce::StringPairArray& values, const juce::StringArray& keys)
    {
        auto rest = values;

        for (const auto& key : keys)
            rest.remove (juce::StringRef (key));

        return rest;
    }

    // A list a message box can hold: the first twenty items, and how many more there are.
    juce::String listed (const juce::StringArray& items)
    {
        constexpr int shown = 20;

        if (items.size() <= shown)
            return items.joinIntoString (", ");

        juce::StringArray first (items);
        first.removeRange (shown, items.size() - shown);
        return first.joinIntoString (", ") + " and " + juce::String (items.size() - shown) + " more";
    }

    juce::String quotedList (const juce::StringArray& keys)
    {
        juce::StringArray quoted;

        for (const auto& key : keys)
            quoted.add ("\"" + key + "\"");

        return listed (quoted);
    }

    // The keys and parts of the file set aside, for the user.
    juce::String namesOf (const StandaloneSettingsFile::SetAside& setAside)
    {
        juce::StringArray names;

        if (! setAside.keys.isEmpty())
            names.add (quotedList (setAside.keys));

        if (! setAside.parts.isEmpty())
            names.add (listed (setAside.parts));

        return names.joinIntoString ("; ");
    }
}

StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& fileToUse, std::optional<WriteSchedule::Timing> timedWrites)
    : StandaloneSettingsFile (fileToUse, StandaloneSettingsCheck::read (fileToUse), timedWrites)
{
}

// The framework's properties file is given no file: it would read it with its own parser, whose
// first look takes only the first 8192 bytes (a file whose document element begins later reads
// as empty), and which the check guards only for what it takes whole.
StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& fileToUse, StandaloneSettingsCheck::Reading reading,
                                                std::optional<WriteSchedule::Timing> timedWrites)
    : file (fileToUse),
      properties (juce::File(), optionsFor()),
      timed (timedWrites.has_value()),
      schedule (timedWrites.value_or (WriteSchedule::Timing {})),
      whyNotRead (KvFileReplace::checkTarget (fileToUse).wasOk() ? reading.whyUnreadable : juce::String()),
      unreadable (std::move (reading.unreadable)),
      isTakenWhole (reading.isTakenWhole)
{
    properties.getAllProperties() = reading.values;
    properties.addChangeListener (this);
}

StandaloneSettingsFile::~StandaloneSettingsFile()
{
    properties.removeChangeListener (this);
    stopTimer();

    if (auto saved = saveIfNeeded(); saved.failed() && onWriteFailed != nullptr)
        onWriteFailed (saved.getErrorMessage());
}

// The framework only reads the file and keeps the values: every write goes through save().
juce::PropertiesFile::Options StandaloneSettingsFile::optionsFor()
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::int64 StandaloneSettingsFile::now()
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

const juce::StringArray& StandaloneSettingsFile::ownKeys()
{
    // In the order their room is given out.
    static const juce::StringArray keys { stateKey, "shouldMuteInput", "windowX", "windowY", "lastStateFile", "audioSetup" };
    return keys;
}

std::optional<juce::String> StandaloneSettingsFile::toText (const juce::StringPairArray& values, juce::int64 maxBytes,
                                                           juce::StringArray* leftOut)
{
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();

    struct Placing
    {
        std::vector<std::unique_ptr<juce::XmlElement>> written;
        juce::StringArray leftOut;
        int ownLeftOut = 0;
    };

    const auto placeAll = [&] (bool ownValuesFirst)
    {
        Placing placing;
        placing.written.resize ((size_t) values.size());
        Room room (maxBytes);

        const auto place = [&] (int i, bool mustBeWritten) -> std::unique_ptr<juce::XmlElement>
        {
            const auto& text = texts[i];
            auto value = std::make_unique<juce::XmlElement> (valueTag);
            value->setAttribute (nameAttribute, keys[i]);

            // As the framework writes it, so that it reads the file back as its own; through the
            // bounded parser, so that a value the framework's own would run out of stack on stays
            // text, and only what the framework can write back as the one line it reads.
            if (StateFormat::mayHoldXml (text))
            {
                if (auto element = StateFormat::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
                    element != nullptr && StandaloneSettingsCheck::isWrittenOnOneLine (*element))
                {
                    auto* child = element.release();
                    value->addChildElement (child);

                    if (room.take (*value, nullptr))
                        return value;

                    value->removeChildElement (child, true);
                }
            }

            value->setAttribute (valueAttribute, text);

            if (room.take (*value, StandaloneSettingsCheck::isReadAsXml (keys[i], text) ? &text : nullptr) || mustBeWritten)
                return value;

            return {};
        };

        const auto placeForeign = [&]
        {
            for (int i = 0; i < values.size(); ++i)
            {
                if (ownKeys().contains (keys[i]))
                    continue;

                placing.written[(size_t) i] = place (i, false);

                if (placing.written[(size_t) i] == nullptr)
                    placing.leftOut.add (keys[i]);
            }
        };

        // The plug-in's state first, whatever its size, then the small ones, the audio setup
        // last.
        const auto placeOwn = [&]
        {
            for (const auto& key : ownKeys())
            {
                const auto i = keys.indexOf (key);

                if (i < 0)
                    continue;

                placing.written[(size_t) i] = place (i, keys[i] == stateKey);

                if (placing.written[(size_t) i] == nullptr)
                {
                    placing.leftOut.add (keys[i]);
                    ++placing.ownLeftOut;
                }
            }
        };

        if (ownValuesFirst)
        {
            placeOwn();
            placeForeign();
        }
        else
        {
            room.keepForOwnValues (true);
            placeForeign();
            room.keepForOwnValues (false);
            placeOwn();
        }

        return placing;
    };

    // The foreign values are measured first, against the file less the room kept for the
    // program's own values at their largest, so that whether one fits never depends on the
    // size of those. When one of the program's own is larger than its room and finds no room
    // in what is left, the foreign values make room for it: the program's own are placed first
    // and the foreign ones in what they leave. One that does not fit even so is left out.
    auto placing = placeAll (false);

    if (placing.ownLeftOut > 0)
        if (auto ownFirst = placeAll (true); ownFirst.ownLeftOut < placing.ownLeftOut)
            placing = std::move (ownFirst);

    if (leftOut != nullptr)
        leftOut->addArray (placing.leftOut);

    juce::XmlElement doc (fileTag);

    for (auto& value : placing.written)
        if (value != nullptr)
            doc.addChildElement (value.release());

    BoundedOutputStream out (maxBytes);
    doc.writeTo (out, {});

    if (out.hasOverflowed())
        return {};

    return out.toString();
}

std::optional<juce::String> StandaloneSettingsFile::toText (juce::PropertySet& settings)
{
    const juce::ScopedLock sl (settings.getLock());
    return toText (settings.getAllProperties(), StandaloneSettingsCheck::maxFileBytes);
}

juce::StringPairArray StandaloneSettingsFile::valuesIn (const juce::XmlElement& document)
{
    // As juce::PropertiesFile reads its XML form (a set whose key names keep their case).
    juce::StringPairArray values (false);

    for (auto* e : document.getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isNotEmpty())
            values.set (name, e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute (valueAttribute));
    }

    return values;
}

juce::Result StandaloneSettingsFile::save()
{
    return write (false);
}

juce::Result StandaloneSettingsFile::setAsideValuesThatDoNotFit()
{
    return write (true);
}

juce::String StandaloneSettingsFile::describe (const SetAside& setAside, const juce::File& settingsFile)
{
    juce::StringArray unreadableKeys, noRoom;

    for (const auto& key : setAside.keys)
        (setAside.whyUnreadable.containsKey (key) ? unreadableKeys : noRoom).add (key);

    juce::StringArray held;

    if (! unreadableKeys.isEmpty())
    {
        juce::StringArray described;

        for (const auto& key : unreadableKeys)
            described.add ("\"" + key + "\" (it " + setAside.whyUnreadable[key] + ")");

        held.add (juce::String (unreadableKeys.size() == 1 ? "a value" : "values") + " the program cannot read: "
                  + listed (described));
    }

    if (! setAside.parts.isEmpty())
        held.add (juce::String (setAside.parts.size() == 1 ? "a part" : "parts") + " that may hold values but name none the program can read: "
                  + listed (setAside.parts));

    if (! noRoom.isEmpty())
        held.add (juce::String (noRoom.size() == 1 ? "a value" : "values")
                  + " there is no room for beside the program's own settings: " + quotedList (noRoom));

    return "The settings file " + settingsFile.getFullPathName() + " held " + held.joinIntoString ("; and ") + ". "
           + (setAside.keys.size() + setAside.parts.size() == 1 ? "It has" : "They have") + " been set aside as "
           + setAside.file.getFullPathName() + "; the other settings are kept.";
}

// Why the text cannot be written as the settings file (empty when it can).
static juce::String whyNotWritable (const juce::File& file, const std::optional<juce::String>& text,
                                    const juce::StringPairArray& writtenFrom, juce::MemoryBlock& bytes)
{
    if (! text.has_value())
        return file.getFullPathName() + ": the settings would make a file larger than "
               + juce::String (StandaloneSettingsCheck::maxFileBytes / (1024 * 1024))
               + " MiB, which the program does not read; the old file is unchanged";

    bytes = juce::MemoryBlock (text->toRawUTF8(), text->getNumBytesAsUTF8());

    // A file the next start would set aside would cost the whole session.
    if (const auto why = StandaloneSettingsCheck::whyUnreadable (bytes, writtenFrom); why.isNotEmpty())
        return file.getFullPathName() + ": the settings would be written in a form the program "
               "cannot read at its next start (" + why + "); the old file is unchanged";

    return {};
}

juce::Result StandaloneSettingsFile::write (bool atStart)
{
    const juce::ScopedLock sl (properties.getLock());

    // What the program did not read would be lost.
    if (whyNotRead.isNotEmpty())
        return juce::Result::fail (getFile().getFullPathName() + ": the settings file could not be read (" + whyNotRead
                                   + "), so the program does not write over it");

    const auto values = properties.getAllProperties();
    juce::StringArray leftOut;
    auto text = toText (values, StandaloneSettingsCheck::maxFileBytes, &leftOut);

    if (atStart && leftOut.isEmpty() && unreadable.empty() && isTakenWhole)
        return juce::Result::ok();

    stopTimer();
    schedule.wrote (now());

    auto toWrite = without (values, leftOut);
    juce::MemoryBlock bytes;
    auto why = whyNotWritable (getFile(), text, toWrite, bytes);

    // The plug-in's state is written whatever else the file holds: when it does not fit beside
    // the values that fit one by one, the foreign values are left out, then the program's others.
    const auto leaveOutAll = [&] (auto&& isLeftOut)
    {
        juce::StringArray more;

        for (const auto& key : toWrite.getAllKeys())
            if (isLeftOut (key))
                more.add (key);

        if (why.isEmpty() || more.isEmpty())
            return;

        leftOut.addArray (more);
        toWrite = without (values, leftOut);
        text = toText (toWrite, StandaloneSettingsCheck::maxFileBytes);
        why = whyNotWritable (getFile(), text, toWrite, bytes);
    };

    leaveOutAll ([] (const juce::String& key) { return ! ownKeys().contains (key); });
    leaveOutAll ([] (const juce::String& key) { return key != stateKey; });

    if (why.isNotEmpty())
        return juce::Result::fail (why);

    // What cannot stay in the file is kept beside it before the file is written without it. A
    // value already set aside as it is now (an audio setup the framework sets again at every
    // close) is only left out.
    SetAside setAside;
    juce::StringPairArray setAsideValues (false);

    for (const auto& key : leftOut)
    {
        if (setAsideSoFar.containsKey (key) && setAsideSoFar[key] == values[key])
            continue;

        setAsideValues.set (key, values[key]);
        setAside.keys.add (key);
    }

    std::vector<juce::MemoryBlock> elements;

    for (const auto& value : unreadable)
    {
        elements.push_back (value.element);

        if (value.key.isEmpty())
        {
            setAside.parts.add (value.part + " (" + value.why + ")");
            continue;
        }

        setAside.keys.addIfNotAlreadyThere (value.key);
        setAside.whyUnreadable.set (value.key, value.why);
    }

    // While there is no settings file (it was set aside whole), what is written beside it is no
    // more open than it was.
    const auto privacyModel = file.exists() || privateAs == juce::File() ? file : privateAs;

    if (! setAside.keys.isEmpty() || ! setAside.parts.isEmpty())
    {
        if (const auto kept = StandaloneSettingsCheck::setAsideValues (getFile(), setAsideValues, elements, privacyModel, setAside.file);
            kept.failed())
            return juce::Result::fail (getFile().getFullPathName() + ": the settings hold values the program cannot keep in "
                                       "the file (" + namesOf (setAside) + "), which could not be set aside ("
                                       + kept.getErrorMessage() + "); the old file is unchanged");

        unreadable.clear();
        setAsideSoFar.addArray (setAsideValues);
    }

    for (const auto& key : leftOut)
        properties.removeValue (key);

    if ((! setAside.keys.isEmpty() || ! setAside.parts.isEmpty()) && onValuesSetAside != nullptr)
        onValuesSetAside (setAside);

    const auto written = KvFileReplace::replaceContent (getFile(), bytes, privacyModel);

    if (written.wasOk())
    {
        properties.setNeedsToBeSaved (false);
        isTakenWhole = true;

        if (onWritten != nullptr)
            onWritten();
    }

    return written;
}

juce::Result StandaloneSettingsFile::saveIfNeeded()
{
    return needsToBeSaved() ? save() : juce::Result::ok();
}

void StandaloneSettingsFile::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (! needsToBeSaved() || ! timed)
        return;

    schedule.changed (now());
    startTimerForDueWrite();
}

void StandaloneSettingsFile::startTimerForDueWrite()
{
    if (const auto due = schedule.due())
        startTimer ((int) juce::jlimit ((juce::int64) 1, (juce::int64) 60000, *due - now()));
    else
        stopTimer();
}

void StandaloneSettingsFile::timerCallback()
{
    // The framework's timers may fire early after the message loop stalled.
    if (! schedule.isDue (now()))
    {
        startTimerForDueWrite();
        return;
    }

    stopTimer();

    if (! needsToBeSaved())
    {
        schedule.wrote (now());
        return;
    }

    if (auto saved = save(); saved.failed() && onWriteFailed != nullptr)
        onWriteFailed (saved.getErrorMessage());
}
