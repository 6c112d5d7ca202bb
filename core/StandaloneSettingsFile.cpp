#include "core/StandaloneSettingsFile.h"
#include "core/KvFileReplace.h"
#include "core/StandaloneSettingsCheck.h"
#include "core/StateFormat.h"

namespace
{
    // The framework's properties file: <PROPERTIES> with one <VALUE name="..." val="..."/>
    // per setting; a value that is XML itself goes in as the VALUE's child element.
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
    const char* const nameAttribute = "name";
    const char* const valueAttribute = "val";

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
}

StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& fileToUse, std::optional<WriteSchedule::Timing> timedWrites)
    : file (fileToUse),
      properties (readableOrNone (fileToUse), optionsFor()),
      timed (timedWrites.has_value()),
      schedule (timedWrites.value_or (WriteSchedule::Timing {}))
{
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

juce::File StandaloneSettingsFile::readableOrNone (const juce::File& target)
{
    return KvFileReplace::checkTarget (target).wasOk() ? target : juce::File();
}

juce::int64 StandaloneSettingsFile::now()
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

std::optional<juce::String> StandaloneSettingsFile::toText (const juce::StringPairArray& values, juce::int64 maxBytes)
{
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();
    juce::XmlElement doc (fileTag);

    // The whole file's own elements and attributes come first; every value's elements lie two
    // levels down, under <PROPERTIES> and <VALUE>. A value is parsed only when it fits what
    // is left, so the parsing of all of them together stays within one file's budget.
    StateFormat::XmlBudget budget;
    budget.depth = 2;
    budget.elements = 1 + values.size();
    budget.attributes = 2 * values.size();
    budget.attributeNames = { nameAttribute, valueAttribute };

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, keys[i]);

        // As the framework writes it, so that it reads the file back as its own; through the
        // bounded parser, so that a value the framework's own would run out of stack on stays
        // text.
        const auto& value = texts[i];
        std::unique_ptr<juce::XmlElement> element;

        if (StateFormat::mayHoldXml (value)
             && StateFormat::isXmlSafeToParse (value.toRawUTF8(), value.getNumBytesAsUTF8(), budget))
            element = StateFormat::parseXml (value.toRawUTF8(), value.getNumBytesAsUTF8());

        if (element != nullptr)
            e->addChildElement (element.release());
        else
            e->setAttribute (valueAttribute, value);
    }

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
    stopTimer();
    schedule.wrote (now());

    const juce::ScopedLock sl (properties.getLock());
    const auto& values = properties.getAllProperties();
    const auto text = toText (values, StandaloneSettingsCheck::maxFileBytes);

    if (! text.has_value())
        return juce::Result::fail (getFile().getFullPathName() + ": the settings would make a file larger than "
                                   + juce::String (StandaloneSettingsCheck::maxFileBytes / (1024 * 1024))
                                   + " MiB, which the program does not read; the old file is unchanged");

    const juce::MemoryBlock bytes (text->toRawUTF8(), text->getNumBytesAsUTF8());

    // A file the next start would set aside would cost the whole session.
    if (const auto why = StandaloneSettingsCheck::whyUnreadable (bytes, values); why.isNotEmpty())
        return juce::Result::fail (getFile().getFullPathName() + ": the settings would be written in a form the program "
                                   "cannot read at its next start (" + why + "); the old file is unchanged");

    const auto written = KvFileReplace::replaceContent (getFile(), bytes);

    if (written.wasOk())
    {
        properties.setNeedsToBeSaved (false);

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
