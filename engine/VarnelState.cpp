#include "VarnelState.h"

#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <iconv.h>

namespace
{
// JUCE's binary XML block starts with these bytes ("VC2!" little-endian).
constexpr juce::uint32 chunkMagic = 0x21324356;

constexpr int intLowest = std::numeric_limits<int>::lowest();
constexpr int intHighest = std::numeric_limits<int>::max();

/** A property as a number, when it is present and finite. Text reads as
    JUCE reads it (white space, a sign, then the longest number; no number
    reads as 0), but without JUCE's integer overflow on long exponents; a
    number beyond the range of double counts as not finite. */
std::optional<double> finiteNumber (const juce::var* value)
{
    if (value == nullptr)
        return std::nullopt;

    double number = 0.0;

    if (value->isString())
    {
        const auto text = value->toString().trimStart().toStdString();
        const char* start = text.c_str();
        const bool negative = *start == '-';

        if (negative || *start == '+')
            ++start;

        // from_chars would take a second sign, which JUCE does not.
        if (*start != '-')
        {
            const auto [end, error] = std::from_chars (start, text.c_str() + text.size(), number);

            if (error == std::errc::result_out_of_range)
                return std::nullopt;

            if (error != std::errc())
                number = 0.0;
        }

        if (negative)
            number = -number;
    }
    else
    {
        number = *value;
    }

    return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
}

std::optional<double> finiteNumber (const juce::ValueTree& tree, const juce::Identifier& key)
{
    return finiteNumber (tree.getPropertyPointer (key));
}

/** Whether text is UTF-8 as the standard defines it: no overlong forms,
    surrogates or code points beyond U+10FFFF, no sequence cut short. */
bool isStrictUtf8 (std::string_view text)
{
    const auto converter = iconv_open ("UTF-32LE", "UTF-8");

    if (converter == (iconv_t) -1)
        return false;

    auto* in = const_cast<char*> (text.data());
    auto inLeft = text.size();
    bool valid = true;

    while (valid && inLeft > 0)
    {
        char decoded[4096];
        auto* out = decoded;
        auto outLeft = sizeof (decoded);
        valid = iconv (converter, &in, &inLeft, &out, &outLeft) != (size_t) -1 || errno == E2BIG;
    }

    iconv_close (converter);
    return valid;
}

/** Where the root element starts: after the white space, comments and
    processing instructions (the XML declaration among them) that the parser
    skips first. npos when one of these is left open, or nothing follows. */
size_t rootElementStart (std::string_view doc)
{
    for (size_t pos = 0;;)
    {
        pos = doc.find_first_not_of (" \t\r\n", pos);

        if (pos == std::string_view::npos)
            return pos;

        const auto skipTo = [&] (size_t start, std::string_view close)
        {
            const auto end = doc.find (close, start);
            return end == std::string_view::npos ? end : end + close.size();
        };

        if (doc.compare (pos, 4, "<!--") == 0)
            pos = skipTo (pos + 4, "-->");
        else if (doc.compare (pos, 2, "<?") == 0)
            pos = skipTo (pos + 2, "?>");
        else
            return pos;

        if (pos == std::string_view::npos)
            return pos;
    }
}

/** A switch's value: on for a number other than 0 (its integer part) or the
    text "true" or "yes" in any case. */
bool isOn (const juce::var& value)
{
    if (!value.isString())
        return (bool) value;

    // JUCE's reading of text, without its overflow on the lowest int: the
    // sign cannot change whether the number is 0.
    auto text = value.toString().trim();

    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;

    if (text.startsWithChar ('-'))
        text = text.substring (1);

    return text.getIntValue() != 0;
}

/** A root property of the state as the type the format gives it; void for a
    name the format does not define, or a value that its type cannot hold. */
juce::var typedRootProperty (const juce::String& name, const juce::var& value)
{
    if (name == VarnelState::schemaProperty.toString()) // migrate reads and rewrites it
        return value;

    if (name == "presetName")
        return value.toString().length() <= VarnelState::maxPresetNameLength ? value : juce::var();

    if (name == "sysAudio")
        return isOn (value);

    const auto number = finiteNumber (&value);

    if (!number.has_value())
        return {};

    if (name == "uiFracSpec" || name == "uiFracScope" || name == "uiFracSg")
        return *number;

    if (name == "uiW" || name == "uiH" || name == "uiMeterW" || name == "uiCompact")
        return (int) std::max ((double) intLowest, std::min ((double) intHighest, std::trunc (*number)));

    // 32 bits of ARGB, kept as a signed integer and read either way.
    if (name == "flatColour" && *number >= intLowest && *number < 4294967296.0)
        return (int) (juce::uint32) (juce::int64) *number;

    return {};
}
} // namespace

void VarnelState::migrate (juce::ValueTree& tree)
{
    if (!tree.isValid())
        return;

    if (readInt (tree, schemaProperty, {1, intLowest, intHighest}) <= 1)
    {
        for (auto child : tree)
        {
            if (child.getProperty ("id").toString() != "theme")
                continue;

            const double old = finiteNumber (child, "value").value_or (0.0);
            const int index = std::abs (old) < 1.0e9 ? juce::roundToInt (old) : -1;
            child.setProperty ("value", (double) migratedThemeIndex (index), nullptr);
            break;
        }
    }

    tree.setProperty (schemaProperty, currentSchema, nullptr);
}

int VarnelState::migratedThemeIndex (int oldIndex) noexcept
{
    // Schema 1 had six themes; two were dropped and Mono and Vintage swapped places.
    constexpr int remap[] = {0, 1, 3, 2, 3, 0};
    return oldIndex >= 0 && oldIndex < (int) std::size (remap) ? remap[oldIndex] : 0;
}

std::unique_ptr<juce::XmlElement> VarnelState::parseDocument (const juce::String& text)
{
    const std::string_view doc (text.toRawUTF8());

    if (doc.size() > (size_t) maxDocumentBytes)
        return {};

    // JUCE keeps text read as UTF-8 byte for byte, and its parser steps over a
    // malformed sequence by the length its first byte announces, which can
    // carry it past the end; an overlong form is read as another character
    // than its bytes, so that names change at every save.
    if (!isStrictUtf8 (doc))
        return {};

    // A DOCTYPE brings entities and external files.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return {};

    // The parser recurses once per level of nesting, which this bounds.
    if (std::count (doc.begin(), doc.end(), '<') > maxMarkup)
        return {};

    // The parser pools every attribute name in a sorted array.
    if (std::count (doc.begin(), doc.end(), '=') > maxAttributes)
        return {};

    // The parser grows a value by a few bytes for each entity in it.
    if (std::count (doc.begin(), doc.end(), '&') > maxEntities)
        return {};

    // Inside an element the parser loops forever on a processing instruction
    // followed by text.
    if (const auto root = rootElementStart (doc); root == std::string_view::npos || doc.find ("<?", root) != std::string_view::npos)
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> VarnelState::readDocument (const juce::File& file)
{
    RegularFile in (file);

    if (!in.openedOk() || in.getTotalLength() > maxDocumentBytes)
        return {};

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, maxDocumentBytes + 1);

    if (bytes.getSize() > (size_t) maxDocumentBytes)
        return {};

    return parseDocument (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> VarnelState::xmlFromChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    return parseDocument (juce::String::fromUTF8 (bytes + 8, std::min (sizeInBytes - 8, length)));
}

void VarnelState::replaceState (juce::AudioProcessorValueTreeState& apvts, const juce::XmlElement& xml)
{
    juce::ValueTree tree (apvts.state.getType());

    // A repeated attribute takes its last value, at the place of its first.
    for (int i = 0; i < xml.getNumAttributes(); ++i)
    {
        const auto& name = xml.getAttributeName (i);

        if (const auto value = typedRootProperty (name, xml.getAttributeValue (i)); !value.isVoid())
            tree.setProperty (name, value, nullptr);
        else
            tree.removeProperty (name, nullptr);
    }

    // Values become numbers here, so the parameter tree never reads the text.
    for (const auto* element : xml.getChildIterator())
    {
        const auto id = element->getStringAttribute ("id");

        if (apvts.getParameter (id) == nullptr)
            continue;

        auto param = tree.getChildWithProperty ("id", id);

        if (!param.isValid())
        {
            param = juce::ValueTree ("PARAM");
            param.setProperty ("id", id, nullptr);
            tree.appendChild (param, nullptr);
        }

        const juce::var text (element->getStringAttribute ("value"));

        if (const auto value = finiteNumber (element->hasAttribute ("value") ? &text : nullptr); value.has_value() && std::abs (*value) <= std::numeric_limits<float>::max())
            param.setProperty ("value", *value, nullptr);
        else
            param.removeProperty ("value", nullptr);
    }

    // A parameter that the document does not name keeps its value, which its
    // child holds from now on: the tree would add one without a value, which
    // saves as the default.
    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;

        if (!tree.getChildWithProperty ("id", id).isValid())
            tree.appendChild (juce::ValueTree ("PARAM", {{"id", id}, {"value", apvts.getRawParameterValue (id)->load()}}), nullptr);
    }

    migrate (tree);
    apvts.replaceState (tree);

    // Each parameter holds what it was given held to its range and snapped
    // to its steps (a choice to its index); its child then holds the same, so
    // that the state saved is what the processor does. The tree writes that
    // only for a parameter whose value changed: one already at the value a
    // second restore of an out-of-range value gives would keep the text.
    for (auto* parameter : apvts.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID&> (*parameter).paramID;
        const float held = apvts.getRawParameterValue (id)->load();
        auto child = apvts.state.getChildWithProperty ("id", id);
        const auto* value = child.getPropertyPointer ("value");

        if (value == nullptr || (float) *value != held)
            child.setProperty ("value", held, nullptr);
    }
}

void VarnelState::writeLayout (juce::ValueTree& tree, const Layout& layout)
{
    tree.setProperty ("uiW", layout.uiW, nullptr);
    tree.setProperty ("uiH", layout.uiH, nullptr);
    tree.setProperty ("uiMeterW", layout.uiMeterW, nullptr);
    tree.setProperty ("uiFracSpec", (double) layout.uiFracSpec, nullptr);
    tree.setProperty ("uiFracScope", (double) layout.uiFracScope, nullptr);
    tree.setProperty ("uiFracSg", (double) layout.uiFracSg, nullptr);
    tree.setProperty ("uiCompact", layout.uiCompact, nullptr);
}

VarnelState::Layout VarnelState::readLayout (const juce::ValueTree& tree, const WindowLimits& window)
{
    return {readInt (tree, "uiW", window.width),
            readInt (tree, "uiH", window.height),
            readInt (tree, "uiMeterW", meterWidth),
            readFraction (tree, "uiFracSpec", specFraction),
            readFraction (tree, "uiFracScope", scopeFraction),
            readFraction (tree, "uiFracSg", spectrogramFraction),
            readInt (tree, "uiCompact", {0, intLowest, intHighest}) != 0 ? 1 : 0};
}

int VarnelState::readInt (const juce::ValueTree& tree, const juce::Identifier& key, const Limits<int>& limits)
{
    const double value = std::trunc (finiteNumber (tree, key).value_or (limits.defaultValue));

    // Lowered to the upper limit first, then raised to the lower one.
    return (int) std::max ((double) limits.lowest, std::min ((double) limits.highest, value));
}

float VarnelState::readFraction (const juce::ValueTree& tree, const juce::Identifier& key, const Limits<float>& limits)
{
    const double value = finiteNumber (tree, key).value_or (limits.defaultValue);

    if (value < (double) limits.lowest)
        return limits.lowest;

    return value > (double) limits.highest ? limits.highest : (float) value;
}

bool VarnelState::readSwitch (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto* value = tree.getPropertyPointer (key);
    return value != nullptr ? isOn (*value) : fallback;
}
