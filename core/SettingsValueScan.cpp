#include "core/SettingsValueScan.h"
#include "core/StateFormat.h"

#include <algorithm>

namespace
{
    // The framework's properties file: <PROPERTIES> with one <VALUE name="..." val="..."/>
    // per setting.
    const char* const fileTag = "PROPERTIES";
    const char* const valueTag = "VALUE";
}

XmlScanner::Document SettingsValueScan::findValueElements (const char* text, size_t length)
{
    return XmlScanner::readDocument (text, length, valueTag);
}

bool SettingsValueScan::isSettingsDocument (const XmlScanner::Document& document)
{
    return document.hasElement && document.elementName == fileTag;
}

std::optional<juce::String> SettingsValueScan::keyOf (const char* element, size_t length)
{
    const auto name = XmlScanner::findAttribute (element, length, "name");

    if (name.status == XmlScanner::Attribute::Status::absent)
        return juce::String();      // no name: the framework reads no value from it

    if (name.status != XmlScanner::Attribute::Status::found || ! XmlScanner::isWellFormedUtf8 (name.value.data(), name.value.size()))
        return {};

    if (name.value.find ('&') == std::string_view::npos)
        return juce::String::fromUTF8 (name.value.data(), (int) name.value.size());

    // Its entities as the framework reads them: the name attribute parsed on its own, so that
    // the rest of the element need not be.
    const auto quote = name.value.data()[-1];
    const auto alone = "<" + juce::String (valueTag) + " name=" + juce::String::charToString (quote)
                     + juce::String::fromUTF8 (name.value.data(), (int) name.value.size())
                     + juce::String::charToString (quote) + "/>";
    const auto xml = StateFormat::parseXml (alone.toRawUTF8(), alone.getNumBytesAsUTF8());

    if (xml == nullptr)
        return {};

    return xml->getStringAttribute ("name");
}

int SettingsValueScan::lineAt (const char* text, size_t position)
{
    return 1 + (int) std::count (text, text + position, '\n');
}
