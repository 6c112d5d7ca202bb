#pragma once

#include "core/XmlScanner.h"

#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

/** The plain value of automatable index from the normalised 0..1 value of the older state
    formats. A value that is not a finite number counts as 0.
*/
float convertLegacyValue (int index, float normalised);

/**
    The state block: the 32 snapshot banks and the saved settings as one
    juce::ValueTree::writeToStream block, the writer of the current format, and the
    readers of the current format and of two older ones.

    Reading is split from applying: a block is decoded into a LoadedState without touching
    any store, and the store applies that on the message thread. A block from outside is
    measured by ValueTreeStreamValidator before the framework's reader sees it, so that a
    damaged one changes nothing. Within a sound tree, an entry that holds no readable value
    is left out on its own, and every saved setting is brought into its own domain
    (savedSettingDomainFor).

    Threads: any (pure functions).
*/
class StateFormat
{
public:
    static constexpr int numBanks = 32;
    static constexpr int numValues = 86;
    static constexpr int numSettings = 57;
    using Bank = std::array<float, numValues>;

    /** Everything a state block carries, as plain values. */
    struct Image
    {
        std::array<Bank, numBanks> banks {};
        std::array<juce::var, numSettings> settings;
        bool presetChanged = false;         // the preset's changed mark
    };

    struct Setting
    {
        int index;
        juce::var value;
    };

    /** What one block asks the store to do. */
    struct LoadedState
    {
        enum class Format { none, legacyV090, legacyV200, current };

        Format format = Format::none;
        bool selectsBank = false;            // the banks were read: select and apply the live one
        bool selectsRightChannel = false;    // the oldest format marked the right channel
        std::array<Bank, numBanks> banks {};
        std::array<std::bitset<numValues>, numBanks> written {};
        std::vector<Setting> settings;       // saved settings in block order, already checked

        // The preset's changed mark the state was saved with (a preset's is always clean);
        // empty for a block that does not tell (older states, the older formats).
        std::optional<bool> presetChanged;

        bool isTree() const noexcept            { return format != Format::none; }
        bool appliesAnything() const noexcept   { return selectsBank || selectsRightChannel || ! settings.empty(); }

        /** Whether the block brought any value of its own: a bank entry, a setting or the
            oldest format's channel. A tree with nothing in it only re-selects a bank. */
        bool carriesValues() const noexcept;

        void setBankValue (int index, float value, int bank);
        void setValueInAllBanks (int index, float value);
    };

    static const juce::Identifier currentRootType;      // L_UMENTROPE_1_3_0
    static const juce::Identifier legacyV200RootType;   // L_UMENTROPE_2_0_0
    static const juce::Identifier legacyV090RootType;   // KorvalinderEqV_0_9_0

    // The tree's node and property names.
    static const juce::Identifier snapshotType, paramType, settingsType, settingType;
    static const juce::Identifier snapNoProperty, nameProperty, paramIdProperty, valueProperty;

    /** On SETTINGS: 1 when the preset's name was marked changed when the state was taken,
        0 when not. Readers that do not know it pass it by: the settings are its children. */
    static const juce::Identifier presetChangedProperty;

    //==============================================================================
    static juce::ValueTree createTree (const Image& image);
    static Image defaultImage();

    /** Reads a block of any of the three formats. */
    static std::unique_ptr<LoadedState> decode (const void* data, size_t size, bool fromPresetFile);

    /** Whether the block is a state of one of the three formats and nothing else: what a
        host may hand over as this plug-in's state. A block cut short, damaged before its end,
        followed by bytes that are no part of it, or carrying no value at all is none.
    */
    static bool isReadable (const void* data, size_t size);

    /** The 0.9.0 XML block; false when the block is not one (nothing is filled then). */
    static bool decodeLegacyV090 (const void* data, size_t size, LoadedState& result);

    /** A tree of the current or the 2_0_0 format; anything else fills nothing. */
    static void decodeTree (const juce::ValueTree& tree, bool fromPresetFile, LoadedState& result);

    /** A 2_0_0 tree; false when the tree is of another type. */
    static bool decodeTreeV200 (const juce::ValueTree& tree, LoadedState& result);

    /** The tree at the start of a block, or an invalid tree when the block is not a bounded one. */
    static juce::ValueTree readTree (const void* data, size_t size);

    /** What the image becomes once the store has applied the loaded state. */
    static void overlay (Image& image, const LoadedState& loaded);

    /** The bank that a load selects from the SNAPSHOT value found in bank 0. */
    static int truncatedBankNumber (float snapshotValue) noexcept;

    /** What the framework's parser may be given in one document, and what copying the entities
        of attribute values may cost it (XmlScanner::Budget). Texts that end up in one document
        draw on one budget: the values a settings file holds as its elements, parsed one by one
        when the file is written, and then read as the whole file at the next start.
    */
    using XmlBudget = XmlScanner::Budget;
    static constexpr juce::uint64 maxEntityWork = XmlScanner::maxEntityWork;

    /** Whether the bytes are UTF-8 as RFC 3629 has it. The framework decodes a sequence that
        is no UTF-8 into other characters (a stray 0xbc is a '<' to it, 0xa6 a '&'), so what is
        measured on bytes that are not is not what its parser meets. */
    static bool isWellFormedUtf8 (const void* bytes, size_t size) noexcept;

    /** Whether XML text is UTF-8, shallow and plain enough for the framework's recursive
        parser, with few enough attributes and attribute names for its string pool, and
        entities that cost it no more than maxEntityWork; one the parser returns from: no
        processing instruction inside an element followed by text (its parser loops for good
        on "<a><?x?>b</a>"), no '<' in a start tag but in a value read as one, no unfinished
        entity where the parser reads entities, no document type. Comments, character data
        and instructions hold anything, and what follows the document element is not read.
        A byte order mark at the start is stepped over. Linear in the text's length.
        (XmlScanner::check, which also names what stops it.) */
    static bool isXmlSafeToParse (const char* text, size_t length);

    /** The same, taking the entities' cost from entityWorkLeft (for several texts that are
        parsed one after the other, as a file and the values in it). */
    static bool isXmlSafeToParse (const char* text, size_t length, juce::uint64& entityWorkLeft);

    /** The same within what is left of budget: when the text fits, what it costs is taken from
        the budget; when it does not, the budget is left as it was. */
    static bool isXmlSafeToParse (const char* text, size_t length, XmlBudget& budget);

    /** Where the framework's parser looks for a document type or the document element: after
        a byte order mark and the blanks, comments and processing instructions at the start. A
        construct left open runs to the end. */
    static size_t xmlPrologLength (const char* text, size_t length);

    /** Whether the framework's parser, handed this text, would read any of it as XML: only
        text with a '<' somewhere can give an element (or make the parser look further). */
    static bool mayHoldXml (const juce::String& text);

    /** Parses UTF-8 XML text of a known length (no terminator needed), stepping over a byte
        order mark as the framework's file reader does; null when it is not safe to parse or
        does not parse.
    */
    static std::unique_ptr<juce::XmlElement> parseXml (const char* text, size_t length);
};
