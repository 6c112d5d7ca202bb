#include "core/StateFormat.h"
#include "core/ParameterTables.h"
#include "core/ValueTreeStreamValidator.h"
#include "core/XmlScanner.h"
#include "hardware/steps/HardwareStepTables.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

const juce::Identifier StateFormat::currentRootType    { "L_UMENTROPE_1_3_0" };
const juce::Identifier StateFormat::legacyV200RootType { "L_UMENTROPE_2_0_0" };
const juce::Identifier StateFormat::legacyV090RootType { "KorvalinderEqV_0_9_0" };

const juce::Identifier StateFormat::snapshotType    { "SNAPSHOT" };
const juce::Identifier StateFormat::paramType       { "PARAM" };
const juce::Identifier StateFormat::settingsType    { "SETTINGS" };
const juce::Identifier StateFormat::settingType     { "NA_PARAM" };
const juce::Identifier StateFormat::snapNoProperty  { "SNAP_NO" };
const juce::Identifier StateFormat::nameProperty    { "NAME" };
const juce::Identifier StateFormat::paramIdProperty { "PARAM_ID" };
const juce::Identifier StateFormat::valueProperty   { "VALUE" };
const juce::Identifier StateFormat::presetChangedProperty { "PRESET_CHANGED" };

namespace
{
    constexpr int snapshotIndex = (int) AutomatableParamId::SNAPSHOT;
    constexpr int connectedSerialIndex = (int) NonAutomatableParamId::CONNECTED_DEV_SN;
    constexpr int selectedChannelIndex = (int) NonAutomatableParamId::SELECTED_CHANNEL;

    // Plain values never come near this; it keeps conversions to float and int defined.
    constexpr double valueLimit = 1.0e9;

    //==============================================================================
    // How a normalised value of the older formats becomes a plain value.
    struct LegacyRule
    {
        enum Kind { unchanged, eqMode, switchValue, lookup, resonance, eqGain, knob, hiCut };

        Kind kind = unchanged;
        const int* table = nullptr;
        int lastEntry = 0;
        float divisor = 1.0f;
        float multiplier = 1.0f;
    };

    struct LegacyRuleGroup
    {
        std::initializer_list<int> indices;
        LegacyRule rule;
    };

    std::array<LegacyRule, StateFormat::numValues> makeLegacyRules()
    {
        const LegacyRuleGroup groups[] =
        {
            { { 0 },                                    { LegacyRule::eqMode } },
            { { 1, 2, 5, 6, 11, 12, 15, 16, 23, 24, 31, 32, 39, 40, 47, 48 }, { LegacyRule::switchValue } },
            { { 3, 4 },                                 { LegacyRule::lookup, outputLevelStepsTenthDb, 158, 10.0f } },
            { { 7, 8 },                                 { LegacyRule::lookup, hpfFrequencySteps, 38 } },
            { { 9, 10 },                                { LegacyRule::resonance } },
            { { 13, 14 },                               { LegacyRule::lookup, lpfFrequencyStepsKHz, 30, 1.0f, 1000.0f } },
            { { 17, 18 },                               { LegacyRule::lookup, eq1FrequencySteps, 255 } },
            { { 25, 26 },                               { LegacyRule::lookup, eq2FrequencySteps, 255 } },
            { { 33, 34 },                               { LegacyRule::lookup, eq3FrequencySteps, 255 } },
            { { 41, 42 },                               { LegacyRule::lookup, eq4FrequencySteps, 255 } },
            { { 19, 20, 27, 28, 35, 36, 43, 44 },       { LegacyRule::eqGain } },
            { { 21, 22, 29, 30, 37, 38, 45, 46 },       { LegacyRule::lookup, eqQStepsTenths, 30, 10.0f } },
            { { 49, 50, 51, 52, 55, 56 },               { LegacyRule::knob } },
            { { 57, 58 },                               { LegacyRule::lookup, hiBoostBandwidthStepsTenths, 100, 10.0f } },
            { { 53, 54 },                               { LegacyRule::lookup, loFrequencySteps, 3 } },
            { { 59, 60 },                               { LegacyRule::lookup, hiBoostFrequencySteps, 9 } },
            { { 61, 62 },                               { LegacyRule::hiCut, hiCutAmountStepsTenths, 27, 10.0f } },
            { { 63, 64 },                               { LegacyRule::lookup, hiCutFrequencySteps, 2 } },
        };

        std::array<LegacyRule, StateFormat::numValues> rules {};

        for (int i = 65; i < snapshotIndex; ++i)
            rules[(size_t) i].kind = LegacyRule::switchValue;

        for (const auto& group : groups)
            for (auto index : group.indices)
                rules[(size_t) index] = group.rule;

        return rules;
    }

    const std::array<LegacyRule, StateFormat::numValues>& legacyRules()
    {
        static const auto rules = makeLegacyRules();
        return rules;
    }

    //==============================================================================
    // A number written as text: an optional sign, decimal digits with an optional point and
    // an optional exponent, blanks around it and nothing else. An exponent no double can
    // reach is too large to read: refused, never handed to the framework's reader, whose
    // exponent wraps around.
    bool readNumberText (const juce::String& text, double& result)
    {
        const auto trimmed = text.trim();
        const auto* p = trimmed.toRawUTF8();
        const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

        if (*p == '+' || *p == '-')
            ++p;

        int mantissaDigits = 0;

        for (; isDigit (*p); ++p)
            ++mantissaDigits;

        if (*p == '.')
            for (++p; isDigit (*p); ++p)
                ++mantissaDigits;

        if (mantissaDigits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            if (! isDigit (*p))
                return false;

            while (*p == '0')
                ++p;

            int exponentDigits = 0;

            for (; isDigit (*p); ++p)
                if (++exponentDigits > 4)
                    return false;
        }

        if (*p != 0)
            return false;

        result = trimmed.getDoubleValue();
        return std::isfinite (result);
    }

    // A finite number held as an int, a 64-bit int, a double, a bool or a text that is one
    // number. Arrays, objects, binary data and void are not numbers here.
    bool readNumber (const juce::var& v, double& result)
    {
        if (v.isInt() || v.isInt64() || v.isBool())
        {
            result = (double) (juce::int64) v;
            return true;
        }

        if (v.isDouble())
        {
            result = (double) v;
            return std::isfinite (result);
        }

        if (v.isString())
            return readNumberText (v.toString(), result);

        return false;
    }

    // An index stored as a number, truncated toward zero; one far out of range becomes -1.
    bool readIndex (const juce::var& v, int& result)
    {
        double d = 0.0;

        if (! readNumber (v, d))
            return false;

        result = std::abs (d) < valueLimit ? (int) d : -1;
        return true;
    }

    bool readPlainValue (const juce::var& v, float& result)
    {
        double d = 0.0;

        if (! readNumber (v, d))
            return false;

        result = (float) juce::jlimit (-valueLimit, valueLimit, d);
        return true;
    }

    // Optional property: missing gives the fallback; false when it holds no number.
    bool readIndexProperty (const juce::ValueTree& node, const juce::Identifier& name, int fallback, int& result)
    {
        if (! node.hasProperty (name))
        {
            result = fallback;
            return true;
        }

        return readIndex (node[name], result);
    }

    bool readValueProperty (const juce::ValueTree& node, float fallback, float& result)
    {
        if (! node.hasProperty (StateFormat::valueProperty))
        {
            result = fallback;
            return true;
        }

        return readPlainValue (node[StateFormat::valueProperty], result);
    }

    // A saved setting brought into its own domain: a text where a text belongs; a number
    // clamped into the setting's range and then taken as a switch or rounded to a whole
    // number where one belongs. A number that already lies in the domain keeps its type, so
    // that a state loads back as it was saved; a bool is a number only where a switch belongs.
    // False when it holds nothing of the kind.
    bool bringIntoDomain (int index, const juce::var& value, juce::var& result)
    {
        using Kind = SavedSettingDomain::Kind;
        const auto domain = savedSettingDomainFor (index);

        if (domain.kind == Kind::none)
            return false;

        if (domain.kind == Kind::text)
        {
            if (! value.isString())
                return false;

            result = value;
            return true;
        }

        double number = 0.0;

        if (! readNumber (value, number))
            return false;

        const auto limited = juce::jlimit (domain.low, domain.high, number);
        const auto keepsType = limited == number && (value.isInt() || value.isInt64() || value.isDouble());

        switch (domain.kind)
        {
            case Kind::switchValue:
                result = value.isBool() ? value : juce::var (juce::roundToInt (limited) != 0);
                return true;

            case Kind::wholeNumber:
                result = keepsType && number == std::round (number) ? value : juce::var (juce::roundToInt (limited));
                return true;

            case Kind::number:
                result = keepsType ? value : juce::var (limited);
                return true;

            case Kind::none:
            case Kind::text:
            default:
                return false;
        }
    }

    // Apply the setting, the part that needs no store: unsaved indices, settings without a
    // value and values that hold nothing of the setting's kind are skipped, one by one.
    void addSetting (StateFormat::LoadedState& state, int index, const juce::ValueTree& node)
    {
        if (! isSavedNonAutomatableParam (index) || ! node.hasProperty (StateFormat::valueProperty))
            return;

        juce::var value;

        if (bringIntoDomain (index, node[StateFormat::valueProperty], value))
            state.settings.push_back ({ index, value });
    }

    bool isIntegerValue (const juce::var& v)
    {
        return v.isInt() || (v.isInt64() && std::abs ((juce::int64) v) < (juce::int64) valueLimit);
    }

    // An entry that cannot be read (no number where one belongs) is left out, and so is a
    // bank whose number cannot be read; the rest of the block still loads.
    void readSnapshotNode (const juce::ValueTree& snapshot, bool legacy, StateFormat::LoadedState& state)
    {
        int bank = 0;

        if (! readIndexProperty (snapshot, StateFormat::snapNoProperty, 0, bank))
            return;

        for (int position = 0; position < snapshot.getNumChildren(); ++position)
        {
            const auto param = snapshot.getChild (position);

            if (! param.hasType (StateFormat::paramType))
                continue;

            int id = 0;
            float value = 0.0f;
            const auto fallback = legacy ? defaultNormalisedValueFor (position) : defaultValueFor (position);

            if (! readIndexProperty (param, StateFormat::paramIdProperty, 0, id) || ! readValueProperty (param, fallback, value))
                continue;

            // Entries outside the banks (damaged or from another version) are left out.
            state.setBankValue (id, legacy ? convertLegacyValue (id, value) : value, bank);
        }
    }

    // The framework's file reader steps over a byte order mark; its parser takes it for text.
    constexpr char byteOrderMark[] = "\xef\xbb\xbf";
    constexpr size_t byteOrderMarkLength = sizeof (byteOrderMark) - 1;

    bool startsWithByteOrderMark (const char* text, size_t length) noexcept
    {
        return length >= byteOrderMarkLength && std::memcmp (text, byteOrderMark, byteOrderMarkLength) == 0;
    }
}

//==============================================================================
float convertLegacyValue (int index, float x)
{
    if (! std::isfinite (x))
        x = 0.0f;

    if (! juce::isPositiveAndBelow (index, snapshotIndex))
        return x;

    x = juce::jlimit (-16.0f, 16.0f, x);
    const auto& rule = legacyRules()[(size_t) index];
    const auto r = juce::roundToInt (x * 255.0f);

    switch (rule.kind)
    {
        case LegacyRule::eqMode:        return x < 0.25f ? 0.0f : (x < 0.75f ? 2.0f : 1.0f);
        case LegacyRule::switchValue:   return (float) juce::roundToInt (x);
        case LegacyRule::resonance:     return r > 155 ? (float) (r - 155) : 0.0f;
        case LegacyRule::knob:          return (float) juce::jlimit (0, 100, r) / 10.0f;

        case LegacyRule::lookup:
            return (float) rule.table[juce::jlimit (0, rule.lastEntry, r)] * rule.multiplier / rule.divisor;

        case LegacyRule::hiCut:
            return (float) rule.table[juce::jlimit (0, rule.lastEntry, r - 228)] / rule.divisor;

        case LegacyRule::eqGain:
        {
            // Truncated, not rounded, as the old format did.
            const auto t = juce::jmin (250, (int) (x * 255.0f));
            return t >= 0 ? (float) eqGainStepsTenthDb[t] / 10.0f : (float) (2 * t - 150) / 10.0f;
        }

        case LegacyRule::unchanged:
        default:
            return x;
    }
}

//==============================================================================
void StateFormat::LoadedState::setBankValue (int index, float value, int bank)
{
    if (juce::isPositiveAndBelow (index, numValues) && juce::isPositiveAndBelow (bank, numBanks))
    {
        banks[(size_t) bank][(size_t) index] = value;
        written[(size_t) bank].set ((size_t) index);
    }
}

void StateFormat::LoadedState::setValueInAllBanks (int index, float value)
{
    for (int bank = 0; bank < numBanks; ++bank)
        setBankValue (index, value, bank);
}

bool StateFormat::LoadedState::carriesValues() const noexcept
{
    return selectsRightChannel || ! settings.empty()
        || std::any_of (written.begin(), written.end(), [] (const auto& bank) { return bank.any(); });
}

int StateFormat::truncatedBankNumber (float snapshotValue) noexcept
{
    if (! std::isfinite (snapshotValue))
        return 0;

    return (int) juce::jlimit (0.0f, (float) (numBanks - 1), std::trunc (snapshotValue));
}

//==============================================================================
StateFormat::Image StateFormat::defaultImage()
{
    Image image;

    for (auto& bank : image.banks)
        for (int i = 0; i < numValues; ++i)
            bank[(size_t) i] = defaultValueFor (i);

    for (int k = 0; k < numSettings; ++k)
        image.settings[(size_t) k] = nonAutomatableDefaultFor (k);

    return image;
}

juce::ValueTree StateFormat::createTree (const Image& image)
{
    juce::ValueTree root (currentRootType);

    for (int n = 0; n < numBanks; ++n)
    {
        juce::ValueTree snapshot (snapshotType);
        snapshot.setProperty (snapNoProperty, n, nullptr);

        for (int i = 0; i < numValues; ++i)
        {
            juce::ValueTree param (paramType);
            param.setProperty (nameProperty, automatableParamName (i), nullptr);
            param.setProperty (paramIdProperty, i, nullptr);
            param.setProperty (valueProperty, (double) image.banks[(size_t) n][(size_t) i], nullptr);
            snapshot.appendChild (param, nullptr);
        }

        root.appendChild (snapshot, nullptr);
    }

    juce::ValueTree settings (settingsType);
    settings.setProperty (presetChangedProperty, image.presetChanged ? 1 : 0, nullptr);

    for (int k = 0; k < numSettings; ++k)
    {
        if (! isSavedNonAutomatableParam (k))
            continue;

        const auto& value = image.settings[(size_t) k];
        juce::ValueTree setting (settingType);
        setting.setProperty (nameProperty, nonAutomatableParamName (k), nullptr);
        setting.setProperty (paramIdProperty, k, nullptr);
        setting.setProperty (valueProperty, value.isVoid() ? juce::var (-1) : value, nullptr);
        settings.appendChild (setting, nullptr);
    }

    root.appendChild (settings, nullptr);
    return root;
}

//==============================================================================
namespace
{
    // The framework's reader makes every node's type and property name an Identifier, and so
    // takes its process-wide string pool's lock once for each: some 11,000 times for one
    // state, a queue when a host restores many instances on several threads at once. The
    // names a state of this plug-in holds are looked up here instead; only foreign ones go
    // to the pool.
    juce::Identifier identifierFor (const juce::String& name)
    {
        static const juce::Identifier* const known[] =
        {
            &StateFormat::paramType, &StateFormat::nameProperty, &StateFormat::paramIdProperty, &StateFormat::valueProperty,
            &StateFormat::snapshotType, &StateFormat::snapNoProperty, &StateFormat::settingType, &StateFormat::settingsType,
            &StateFormat::presetChangedProperty, &StateFormat::currentRootType, &StateFormat::legacyV200RootType,
            &StateFormat::legacyV090RootType
        };

        for (const auto* identifier : known)
            if (identifier->toString() == name)
                return *identifier;

        return juce::Identifier (name);
    }

    // juce::ValueTree::readFromStream's reading, node for node, of a block already measured.
    juce::ValueTree readNode (juce::MemoryInputStream& in)
    {
        const auto type = in.readString();

        if (type.isEmpty())
            return {};

        juce::ValueTree node (identifierFor (type));
        const auto numProperties = in.readCompressedInt();

        if (numProperties < 0)
            return node;

        for (int i = 0; i < numProperties; ++i)
        {
            const auto name = in.readString();

            if (name.isNotEmpty())
                node.setProperty (identifierFor (name), juce::var::readFromStream (in), nullptr);
        }

        const auto numChildren = in.readCompressedInt();

        for (int i = 0; i < numChildren; ++i)
        {
            auto child = readNode (in);

            if (! child.isValid())
                return node;

            node.appendChild (child, nullptr);
        }

        return node;
    }
}

juce::ValueTree StateFormat::readTree (const void* data, size_t size)
{
    const auto length = ValueTreeStreamValidator::measure (data, size);

    if (length <= 0)
        return {};

    juce::MemoryInputStream in (data, (size_t) length, false);
    return readNode (in);
}

std::unique_ptr<StateFormat::LoadedState> StateFormat::decode (const void* data, size_t size, bool fromPresetFile)
{
    auto state = std::make_unique<LoadedState>();

    if (data == nullptr || size == 0)
        return state;

    if (! decodeLegacyV090 (data, size, *state))
        decodeTree (readTree (data, size), fromPresetFile, *state);

    // A preset loaded is the preset as it is: unchanged.
    if (fromPresetFile && state->selectsBank)
        state->presetChanged = false;

    return state;
}

bool StateFormat::isReadable (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    // Bytes after the state are what a damaged or cut wrapper trailer leaves behind; the
    // wrapper has then applied nothing of its own, so the block is refused whole.
    LoadedState state;

    if (decodeLegacyV090 (data, size, state))
    {
        // "VC2!", the declared length, the text and (as the framework writes it) a terminator.
        const auto* bytes = static_cast<const char*> (data);
        auto end = 8 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (end < size && bytes[end] == 0)
            ++end;

        return end == size && state.carriesValues();
    }

    if (ValueTreeStreamValidator::measure (data, size) != (juce::int64) size)
        return false;

    decodeTree (readTree (data, size), false, state);
    return state.isTree() && state.carriesValues();
}

void StateFormat::decodeTree (const juce::ValueTree& tree, bool fromPresetFile, LoadedState& result)
{
    if (decodeTreeV200 (tree, result) || ! tree.hasType (currentRootType))
        return;

    result.format = LoadedState::Format::current;

    for (const auto& child : tree)
    {
        if (child.hasType (snapshotType))
        {
            readSnapshotNode (child, false, result);
        }
        else if (child.hasType (settingsType) && ! fromPresetFile)
        {
            // A mark that holds no number is as good as none: the state does not tell.
            double mark = 0.0;

            if (child.hasProperty (presetChangedProperty) && readNumber (child[presetChangedProperty], mark))
                result.presetChanged = mark != 0.0;

            for (const auto& setting : child)
                if (setting.hasProperty (paramIdProperty) && isIntegerValue (setting[paramIdProperty]))
                    addSetting (result, (int) (juce::int64) setting[paramIdProperty], setting);
        }
    }

    result.selectsBank = true;
}

bool StateFormat::decodeTreeV200 (const juce::ValueTree& tree, LoadedState& result)
{
    if (! tree.hasType (legacyV200RootType))
        return false;

    result.format = LoadedState::Format::legacyV200;

    for (const auto& child : tree)
    {
        if (child.hasType (snapshotType))
        {
            readSnapshotNode (child, true, result);
        }
        else if (child.hasType (settingsType))
        {
            for (const auto& setting : child)
            {
                int id = 0;

                if (setting.hasProperty (paramIdProperty) && readIndex (setting[paramIdProperty], id)
                     && juce::isPositiveAndBelow (id, numSettings))
                    addSetting (result, legacyNonAutomatableIndex (id), setting);
            }
        }
    }

    result.selectsBank = true;
    return true;
}

//==============================================================================
bool StateFormat::isWellFormedUtf8 (const void* data, size_t size) noexcept
{
    return XmlScanner::isWellFormedUtf8 (data, size);
}

bool StateFormat::isXmlSafeToParse (const char* text, size_t length)
{
    XmlBudget budget;
    return isXmlSafeToParse (text, length, budget);
}

bool StateFormat::isXmlSafeToParse (const char* text, size_t length, juce::uint64& entityWorkLeft)
{
    XmlBudget budget;
    budget.entityWorkLeft = entityWorkLeft;

    if (! isXmlSafeToParse (text, length, budget))
        return false;

    entityWorkLeft = budget.entityWorkLeft;
    return true;
}

bool StateFormat::isXmlSafeToParse (const char* text, size_t length, XmlBudget& budget)
{
    return XmlScanner::check (text, length, budget) == XmlScanner::Fault::none;
}

size_t StateFormat::xmlPrologLength (const char* text, size_t length)
{
    return XmlScanner::prologLength (text, length);
}

bool StateFormat::mayHoldXml (const juce::String& text)
{
    return text.containsChar ('<');
}

std::unique_ptr<juce::XmlElement> StateFormat::parseXml (const char* text, size_t length)
{
    if (length > (size_t) std::numeric_limits<int>::max() - 32 || ! isXmlSafeToParse (text, length))
        return {};

    // The framework's file reader steps over a byte order mark; its parser takes it for text.
    if (startsWithByteOrderMark (text, length))
    {
        text += byteOrderMarkLength;
        length -= byteOrderMarkLength;
    }

    // A terminated copy: the text decoder may look a few bytes past a broken last character.
    // The parser gets trailing blanks after the text, which it ignores after the document
    // element, so that a look past the end of damaged text stays inside the text.
    juce::MemoryBlock copy (text, length);
    copy.append ("\0\0\0\0", 4);
    const auto padded = juce::String::fromUTF8 (static_cast<const char*> (copy.getData()), (int) length)
                      + juce::String::repeatedString (" ", 16);
    return juce::parseXML (padded);
}

bool StateFormat::decodeLegacyV090 (const void* data, size_t size, LoadedState& result)
{
    const auto* bytes = static_cast<const char*> (data);

    if (size <= 8 || std::memcmp (bytes, "VC2!", 4) != 0)
        return false;

    const auto declared = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (declared <= 0)
        return false;

    // The text may be shorter than declared; it ends at its terminator or at the block's end.
    auto length = juce::jmin ((size_t) declared, size - 8);
    length = (size_t) (std::find (bytes + 8, bytes + 8 + length, '\0') - (bytes + 8));

    const auto xml = parseXml (bytes + 8, length);

    if (xml == nullptr || ! xml->hasTagName (legacyV090RootType.toString()))
        return false;

    const juce::XmlElement* preset = nullptr;

    for (auto* child : xml->getChildIterator())
    {
        if (child->getStringAttribute ("presetNo") == "0")
        {
            preset = child;
            break;
        }
    }

    if (preset == nullptr)
        return false;

    result.format = LoadedState::Format::legacyV090;
    const auto* values = preset->getChildByName ("Values");

    if (values == nullptr)
        return true;

    for (int i = 0; i < numValues; ++i)
    {
        const auto name = "paramNo_" + juce::String (i);
        auto read = (double) defaultNormalisedValueFor (i);

        // A value that is no readable number is left out, the others still load.
        if (values->hasAttribute (name) && ! readNumberText (values->getStringAttribute (name), read))
            continue;

        auto x = (float) juce::jlimit (-valueLimit, valueLimit, read);

        if (i == 0 && x > 1.0f)
        {
            result.selectsRightChannel = true;
            x -= 2.0f;
        }

        result.setValueInAllBanks (i, convertLegacyValue (i, x));
    }

    result.selectsBank = true;
    return true;
}

//==============================================================================
void StateFormat::overlay (Image& image, const LoadedState& loaded)
{
    for (size_t b = 0; b < (size_t) numBanks; ++b)
        for (size_t i = 0; i < (size_t) numValues; ++i)
            if (loaded.written[b][i])
                image.banks[b][i] = loaded.banks[b][i];

    if (loaded.selectsRightChannel)
        image.settings[(size_t) selectedChannelIndex] = 1;

    if (loaded.selectsBank)
    {
        const auto bank = (float) truncatedBankNumber (image.banks[0][(size_t) snapshotIndex]);

        for (auto& b : image.banks)
            b[(size_t) snapshotIndex] = bank;

        // A state that does not tell its mark changes every value it applies.
        image.presetChanged = loaded.presetChanged.value_or (true);
    }

    for (const auto& setting : loaded.settings)
    {
        if (setting.index == connectedSerialIndex && (int) image.settings[(size_t) connectedSerialIndex] != 0)
            continue;

        image.settings[(size_t) setting.index] = setting.value;
    }
}
