#include "core/StandaloneSettingsFile.h"
#include "core/KvFileReplace.h"
#include "core/StateFormat.h"

namespace
{
    // The framework's properties file: <PROPERTIES> with one <VALUE name="..." val="..."/>
    // per setting; a value that is XML itself goes in as the VALUE's child element.
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
}

StandaloneSettingsFile::StandaloneSettingsFile (const juce::File& fileToUse, int millisecondsBeforeSavingToUse)
    : file (fileToUse),
      properties (readableOrNone (fileToUse), optionsFor()),
      millisecondsBeforeSaving (millisecondsBeforeSavingToUse)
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

juce::String StandaloneSettingsFile::toText (juce::PropertySet& settings)
{
    const juce::ScopedLock sl (settings.getLock());
    juce::XmlElement doc (fileTag);
    const auto& values = settings.getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute ("name", values.getAllKeys()[i]);

        // As the framework writes it, so that it reads the file back as its own (through the
        // bounded parser: a value the framework's own would run out of stack on stays text).
        const auto& value = values.getAllValues()[i];

        if (auto childElement = StateFormat::mayHoldXml (value) ? StateFormat::parseXml (value.toRawUTF8(), value.getNumBytesAsUTF8())
                                                                : nullptr)
            e->addChildElement (childElement.release());
        else
            e->setAttribute ("val", value);
    }

    return doc.toString();
}

juce::Result StandaloneSettingsFile::save()
{
    stopTimer();

    const juce::ScopedLock sl (properties.getLock());
    const auto text = toText (properties);
    const auto written = KvFileReplace::replaceContent (getFile(), juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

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
    if (needsToBeSaved() && millisecondsBeforeSaving >= 0)
        startTimer (juce::jmax (1, millisecondsBeforeSaving));
}

void StandaloneSettingsFile::timerCallback()
{
    stopTimer();

    if (auto saved = saveIfNeeded(); saved.failed() && onWriteFailed != nullptr)
        onWriteFailed (saved.getErrorMessage());
}
