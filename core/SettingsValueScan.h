#pragma once

#include "core/XmlScanner.h"

#include <juce_core/juce_core.h>
#include <optional>

/**
    A settings file's XML looked at without parsing it (XmlScanner): where its VALUE elements
    stand, whatever stands beside them, and the key each names. So a file the framework's
    parser cannot be given whole, or would read only in part, can still be read value by value
    (StandaloneSettingsCheck::read).

    Threads: any (pure functions).
*/
struct SettingsValueScan
{
    /** The document element and its VALUE elements, found as XmlScanner::readDocument finds
        children: as the framework's parser finds them in well-formed XML, and where it would
        lose them (an end tag that closes nothing, an element never closed, a file cut short).
    */
    static XmlScanner::Document findValueElements (const char* text, size_t length);

    /** Whether the document is the framework's properties file (its element is PROPERTIES). */
    static bool isSettingsDocument (const XmlScanner::Document& document);

    /** The key a VALUE element names (its "name" attribute, its entities read); empty when it
        names none (the framework reads no value from it); nothing when it cannot be read.
    */
    static std::optional<juce::String> keyOf (const char* element, size_t length);

    /** The line, counted from 1, a place in a text stands on. */
    static int lineAt (const char* text, size_t position);
};
