/*
 * Restores state chunks into a processor and checks what it then holds, what it saves again and,
 * for some parameters, what audio it produces. A chunk is built from XML text, or from raw bytes
 * where the text must be malformed or its length matters, and passed to setStateInformation(). The
 * results are read from the parameters, the layout members, the root properties of apvts.state and
 * the next saved chunk. Many tests reuse one processor over a table of cases, so a value left over
 * from the row before would show up as a failure.
 */
#include "engine/PluginProcessor.h"
#include "engine/ThemePreference.h"
#include "engine/VarnelState.h"

#include "support/FakeCaptureBackend.h"
#include "support/MakeProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using WrapperType = juce::AudioProcessor::WrapperType;

// Returns the value in the parameter's own units, not normalised to 0..1. The id must exist, since
// the lookup gives a null pointer for an unknown one.
float plain (VarnelAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

juce::MemoryBlock saved (VarnelAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** A chunk as every build writes it: JUCE's binary XML block around the document. */
juce::MemoryBlock chunkOf (const juce::String& xmlText)
{
    // The text is parsed and written out again, so only well-formed XML gets through. Malformed
    // text fails the expectation here and yields an empty block; such cases need rawChunk()
    // instead.
    const auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr) << xmlText;

    juce::MemoryBlock block;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

    return block;
}

/** A block header (magic and declared length) followed by raw bytes. */
juce::MemoryBlock rawChunk (juce::uint32 magic, juce::uint32 declaredLength, const std::string& text)
{
    // writeInt() is little-endian, so the magic 0x21324356 comes out as the bytes "VC2!". The
    // declared length is written as given and may disagree with the text, and no terminating zero
    // is added.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt ((int) declaredLength);
    out.write (text.data(), text.size());
    return out.getMemoryBlock();
}

/** A usable document (uiW 2000, tilt 5) holding the given number of '='
    (four, and filler attributes) and of entities (in a filler value), made
    up to a size in bytes with white space. */
std::string documentWith (int attributes, int entities = 0, int bytes = 0)
{
    // The '=' of uiW, e, id and value are the four always present, which is why the filler loop
    // below starts at 4. Asking for fewer than four still gives four.
    std::string doc = "<PARAMS uiW=\"2000\" e=\"";
    for (int i = 0; i < entities; ++i)
        doc += "&lt;";

    doc += "\"";
    for (int i = 4; i < attributes; ++i)
        doc += " a" + std::to_string (i) + "=\"\"";

    doc += R"(><PARAM id="tilt" value="5"/></PARAMS>)";
    // The padding only ever lengthens the document: a size smaller than the text leaves it whole.
    // The white space follows the closing tag, so the XML stays well-formed.
    doc.resize (std::max (doc.size(), (size_t) bytes), ' ');
    return doc;
}

/** A raw chunk of a whole document. */
juce::MemoryBlock chunkOfText (const std::string& doc)
{
    // The declared length is exactly the document's size, so only the content decides whether the
    // chunk is accepted.
    return rawChunk (0x21324356, (juce::uint32) doc.size(), doc);
}

void restore (VarnelAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

/** The text of a chunk, after checking the block's framing. */
juce::String chunkText (const juce::MemoryBlock& chunk)
{
    // The framing takes 9 bytes: 4 of magic, 4 of length and a terminating zero. The declared
    // length leaves out all three, so a chunk of 109 bytes declares 100.
    EXPECT_GT (chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    return juce::String::fromUTF8 (bytes + 8, (int) chunk.getSize() - 9);
}

/** The seven layout values as the editor reads them. */
std::vector<double> layoutOf (VarnelAudioProcessor& p)
{
    // The order must match the list of keys in LayoutValuesAreHeldToTheirLimits, which uses a
    // key's position as the index into this vector. Floats widen to double exactly, so results can
    // be compared with == against float literals.
    return {(double) p.uiW, (double) p.uiH, (double) p.uiMeterW, (double) p.uiFracSpec,
            (double) p.uiFracScope, (double) p.uiFracSg, (double) p.uiCompact};
}

// The members are built in the order written and destroyed in reverse. The tests keep their
// processors as local variables, so these are gone before the capture backend, the home and JUCE
// itself go.
class StateTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    FakeCaptureBackend capture;
};

TEST_F (StateTest, SaveThenRestoreBringsBackParametersLayoutAndRootProperties)
{
    for (const bool sysAudio : {false, true})
    {
        SCOPED_TRACE (sysAudio ? "system audio on" : "system audio off");

        auto source = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        source->setSystemAudio (sysAudio);

        // Every parameter away from its default.
        for (auto* p : source->getParameters())
            p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);

        // These values lie inside the limits and differ from the defaults, so neither clamping nor
        // a fallback to a default could pass for a restored value.
        source->uiW = 1500;
        source->uiH = 900;
        source->uiMeterW = 300;
        source->uiFracSpec = 0.4f;
        source->uiFracScope = 0.7f;
        source->uiFracSg = 0.3f;
        source->uiCompact = 1;
        source->apvts.state.setProperty ("presetName", "Night Shift", nullptr);
        // The colour is held as a signed 32-bit int, so 0xff336699 is stored as -13408615.
        source->apvts.state.setProperty ("flatColour", (int) 0xff336699, nullptr);

        const auto chunk = saved (*source);

        // One XML document on one line, root PARAMS with one PARAM per parameter.
        const auto text = chunkText (chunk);
        EXPECT_TRUE (text.startsWith ("<?xml"));
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PARAMS");
        EXPECT_EQ (xml->getNumChildElements(), source->getParameters().size());
        EXPECT_EQ (xml->getIntAttribute ("stateSchema"), 2);

        auto target = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        // The target starts with the opposite choice, so the restore has to switch it and cannot
        // pass by leaving it alone.
        target->setSystemAudio (!sysAudio);
        restore (*target, chunk);

        for (auto* p : source->getParameters())
        {
            // Each processor owns separate parameter objects, so the two sides are matched by
            // string ID. The comparison is exact: saving as text must not lose any bits of the
            // float.
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
            EXPECT_EQ (plain (*target, id.toRawUTF8()), plain (*source, id.toRawUTF8())) << id;
        }

        EXPECT_EQ (layoutOf (*target), layoutOf (*source));
        EXPECT_EQ (target->apvts.state["presetName"].toString(), "Night Shift");
        EXPECT_EQ ((int) target->apvts.state["flatColour"], (int) 0xff336699);
        EXPECT_EQ ((bool) target->apvts.state["sysAudio"], sysAudio);
        EXPECT_EQ (target->sysAudioActive.load(), sysAudio);

        // Saving again gives the same bytes.
        EXPECT_EQ (saved (*target), chunk);

        target->setSystemAudio (false);
        source->setSystemAudio (false);
    }
}

TEST_F (StateTest, ChunkWrittenHereIsReadByJucesOwnReader)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    p->uiW = 2222;

    const auto chunk = saved (*p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());

    ASSERT_NE (xml, nullptr);
    // With false, the order of attributes counts too, so both readers must see the same document
    // in the same order.
    EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (chunkText (chunk)).get(), false));
    EXPECT_EQ (xml->getIntAttribute ("uiW"), 2222);
}

TEST_F (StateTest, UnusableChunksChangeNothing)
{
    const juce::String usableDoc = R"(<PARAMS stateSchema="2" uiW="2000" presetName="Changed"><PARAM id="tilt" value="5"/></PARAMS>)";
    const auto usable = chunkOf (usableDoc);
    // Skips the 8 header bytes but keeps the terminating zero. The text itself is therefore one
    // byte shorter, hence the size() - 1 declared in the wrong magic row.
    const auto usableBytes = std::string (static_cast<const char*> (usable.getData()) + 8, usable.getSize() - 8);

    // This makes 100000 opening tags, 800000 bytes, with none closed. A parser that calls itself
    // once per level would go that many calls deep and could exhaust the stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<PARAMS>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };

    // Some literals need care. The text starting with a zero byte passes its length, because the
    // string would otherwise end at that zero. The overlong row is split in two, because the A
    // that follows would be read as another digit of the hex escape. The last three rows each
    // exceed one limit by exactly one.
    const std::vector<Case> cases {
        {"4 bytes", rawChunk (0x21324356, 4, "")},
        {"8 bytes: header only", rawChunk (0x21324356, 90, "")},
        {"wrong magic", rawChunk (0x21324357, (juce::uint32) usableBytes.size() - 1, usableBytes)},
        {"zero length", rawChunk (0x21324356, 0, usableBytes)},
        {"negative length", rawChunk (0x21324356, 0xffffffff, usableBytes)},
        {"text starts with a zero byte", rawChunk (0x21324356, 20, std::string ("\0<PARAMS/>", 10))},
        {"unparsable text", rawChunk (0x21324356, 30, "<PARAMS uiW=\"2000\" <PARAM id=")},
        {"invalid UTF-8", rawChunk (0x21324356, 200, "<PARAMS presetName=\"a\xC3(\" uiW=\"2000\"><PARAM id=\"tilt\" value=\"5\"/></PARAMS>")},
        {"root FOO", chunkOf (R"(<FOO stateSchema="2" uiW="2000" presetName="Changed"><PARAM id="tilt" value="5"/></FOO>)")},
        {"DOCTYPE", rawChunk (0x21324356, 200, R"(<?xml version="1.0"?><!DOCTYPE PARAMS [<!ENTITY w "2000">]><PARAMS uiW="&w;" presetName="Changed"><PARAM id="tilt" value="5"/></PARAMS>)")},
        {"deeply nested elements", rawChunk (0x21324356, (juce::uint32) deep.size(), deep)},
        {"processing instruction inside the root", rawChunk (0x21324356, 200, R"(<PARAMS uiW="2000"><?pi?>text<PARAM id="tilt" value="5"/></PARAMS>)")},
        {"overlong UTF-8", rawChunk (0x21324356, 200, "<PARAMS uiW=\"2000\"><P\xC0\xAD"
                                                      "AM/><PARAM id=\"tilt\" value=\"5\"/></PARAMS>")},
        {"more attributes than are read", chunkOfText (documentWith (VarnelState::maxAttributes + 1))},
        {"more entities than are read", chunkOfText (documentWith (4, VarnelState::maxEntities + 1))},
        {"larger than the largest document read", chunkOfText (documentWith (4, 0, VarnelState::maxDocumentBytes + 1))},
    };

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // The tilt, name and width set here differ from both the defaults and the usable document. A
    // chunk applied in part and a reset to defaults would therefore both change the saved bytes.
    p->apvts.getParameter ("tilt")->setValueNotifyingHost (p->apvts.getParameter ("tilt")->convertTo0to1 (1.0f));
    p->apvts.state.setProperty ("presetName", "Kept", nullptr);
    p->uiW = 1500;
    const auto before = saved (*p);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (*p, c.chunk);
        EXPECT_EQ (saved (*p), before);
    }

    // A null pointer must be refused even when the size claims there are 100 bytes to read.
    p->setStateInformation (nullptr, 100);
    EXPECT_EQ (saved (*p), before);

    // The same chunk made usable is applied, so the cases above fail only by their fault.
    restore (*p, usable);
    EXPECT_EQ (p->uiW.load(), 2000);
    EXPECT_FLOAT_EQ (plain (*p, "tilt"), 5.0f);
}

TEST_F (StateTest, ADocumentAtEveryLimitIsRestored)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // The limits are inclusive. Together with the rows above that go one past each limit, this
    // pins them from both sides.
    restore (*p, chunkOfText (documentWith (VarnelState::maxAttributes, VarnelState::maxEntities, VarnelState::maxDocumentBytes)));

    EXPECT_EQ (p->uiW.load(), 2000);
    EXPECT_FLOAT_EQ (plain (*p, "tilt"), 5.0f);
}

TEST_F (StateTest, WhatARestoreAcceptsSavesAStateThatRestoresAgain)
{
    // The longest preset name kept, all '=', and filler attributes: 1024 '=' in all.
    std::string equalsInName = "<PARAMS presetName=\"" + std::string (VarnelState::maxPresetNameLength, '=') + "\"";
    // The '=' of presetName itself and those inside its value already make maxPresetNameLength +
    // 1, so the filler starts from there and brings the total to maxAttributes.
    for (int i = VarnelState::maxPresetNameLength + 1; i < VarnelState::maxAttributes; ++i)
        equalsInName += " a" + std::to_string (i) + "=\"\"";

    equalsInName += "/>";

    struct Case
    {
        const char* what;
        std::string document;
    };

    const std::vector<Case> cases {
        {"at every limit", documentWith (VarnelState::maxAttributes, VarnelState::maxEntities, VarnelState::maxDocumentBytes)},
        {"'=' in the preset name", equalsInName},
        {"what the format does not define", R"(<PARAMS uiW="2000" colour="red" base64:uiH="4.AAAAAA"><PARAM id="tilt" value="5" unit="dB"><NOTE/></PARAM><PARAM id="gone" value="1"/>text<!-- note --></PARAMS>)"},
    };

    const juce::StringArray defined {"stateSchema", "sysAudio", "presetName", "flatColour", "uiW", "uiH",
                                     "uiMeterW", "uiFracSpec", "uiFracScope", "uiFracSg", "uiCompact"};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A parameter that no document names keeps its value, through the save too.
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        // The restores below do not name this parameter, so it must come through both the restore
        // and the save without falling back to its default.
        p->apvts.getParameter ("specRange")->setValueNotifyingHost (p->apvts.getParameter ("specRange")->convertTo0to1 (60.0f));
        restore (*p, chunkOfText (c.document));
        const auto chunk = saved (*p);

        // This reads with the same limits as a restore. The first two documents already hold the
        // maximum number of '=', and the save adds two more for every parameter, so carrying the
        // filler attributes over would produce a state that is refused here.
        const auto xml = VarnelState::xmlFromChunk (chunk.getData(), (int) chunk.getSize());
        ASSERT_NE (xml, nullptr) << "the saved state is refused";

        // Only what the format defines: its root properties, and one PARAM
        // of "id" and "value" for each parameter.
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            EXPECT_TRUE (defined.contains (xml->getAttributeName (i))) << xml->getAttributeName (i);

        EXPECT_EQ (xml->getNumChildElements(), p->getParameters().size());
        for (const auto* child : xml->getChildIterator())
        {
            EXPECT_TRUE (child->hasTagName ("PARAM"));
            EXPECT_EQ (child->getNumAttributes(), 2);
            EXPECT_EQ (child->getNumChildElements(), 0);
        }

        // A fresh processor given the saved chunk must save identical bytes, so one pass through
        // restore and save is enough to reach a stable form.
        auto again = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        restore (*again, chunk);
        EXPECT_EQ (saved (*again), chunk);
        EXPECT_FLOAT_EQ (plain (*again, "specRange"), 60.0f);
    }
}

TEST_F (StateTest, RootPropertiesAreKeptAsTheTypeTheFormatGivesThem)
{
    struct Case
    {
        const char* key;
        juce::String text;
        const char* kept; // nullptr: not kept
    };

    // The table keeps a raw pointer into this string, so it must outlive the table and stay
    // unmodified.
    const auto longestName = juce::String::repeatedString ("n", VarnelState::maxPresetNameLength);

    // Types decide what is kept. A flatColour that fits 32 bits, signed or unsigned, is wrapped to
    // signed, so 4294901760 becomes -65536, while 1e20 is dropped. A layout integer saturates
    // instead: 1e99 becomes 2147483647. Values here are not yet held to the layout limits, which
    // is why uiH may be kept as 0.
    const std::vector<Case> cases {
        {"presetName", "Night & Day <2>", "Night & Day <2>"},
        {"presetName", longestName, longestName.toRawUTF8()},
        {"presetName", longestName + "n", nullptr},
        {"flatColour", "-13408615", "-13408615"},
        {"flatColour", "4294901760", "-65536"}, // 0xffff0000 written unsigned
        {"flatColour", "12.7", "12"},
        {"flatColour", "abc", "0"},
        {"flatColour", "1e20", nullptr},
        {"flatColour", "nan", nullptr},
        {"sysAudio", "true", "1"},
        {"sysAudio", "0", "0"},
        {"sysAudio", "-3", "1"},
        {"uiH", "1999.9", "1999"},
        {"uiH", "1e99", "2147483647"},
        {"uiH", "abc", "0"},
        {"uiH", "inf", nullptr},
        {"uiFracSg", "0.25", "0.25"},
        {"uiFracSg", "nan", nullptr},
        {"colour", "red", nullptr},
        {"base64:uiW", "4.AAAAAA", nullptr},
    };

    // One processor serves all rows, so a dropped property must also clear the earlier one: the
    // name that is one character too long follows a row that stored the longest allowed name.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.text);

        juce::XmlElement root ("PARAMS");
        root.setAttribute (c.key, c.text);
        restore (*p, chunkOf (root.toString()));

        const auto* kept = p->apvts.state.getPropertyPointer (c.key);
        ASSERT_EQ (kept != nullptr, c.kept != nullptr);
        if (kept != nullptr)
        {
            EXPECT_EQ (kept->toString(), juce::String::fromUTF8 (c.kept));
        }
    }
}

TEST_F (StateTest, BinaryAttributesAreDroppedAndTheRestIsRestored)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    // The size before the '.' claims no memory, 2 GB, and 4 bytes (which follow).
    for (const juce::String value : {"-1.", "2147483647.", "4.AAAAAA"})
    {
        SCOPED_TRACE (value);
        // The binary attribute is placed at four depths: on the root, on a usable PARAM, on a
        // PARAM without an id and on an element inside that one. Filtering only the root would let
        // the others through.
        restore (*p, chunkOf (R"(<PARAMS base64:uiW=")" + value + R"(" uiH="700"><PARAM id="tilt" value="5" base64:id=")" + value + R"("/><PARAM base64:x=")" + value + R"("><X base64:y=")" + value + R"("/></PARAM></PARAMS>)"));

        // base64:uiW does not count as uiW, so the width falls back to its default of 1200, while
        // uiH beside it is still applied.
        EXPECT_EQ (p->uiW.load(), 1200);
        EXPECT_EQ (p->uiH.load(), 700);
        EXPECT_FLOAT_EQ (plain (*p, "tilt"), 5.0f);
        EXPECT_FALSE (chunkText (saved (*p)).contains ("base64")) << chunkText (saved (*p));
    }
}

TEST_F (StateTest, TextOfEveryUtf8LengthRestoresAndSavesTheSameBytes)
{
    auto source = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // The name mixes characters of one, two, three and four bytes in UTF-8, so a check that
    // accepts only some of the sequence lengths would lose it.
    source->apvts.state.setProperty ("presetName", juce::String::fromUTF8 ("Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9D\x84\x9E"), nullptr);
    const auto chunk = saved (*source);

    auto target = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    restore (*target, chunk);

    EXPECT_EQ (target->apvts.state["presetName"].toString(), source->apvts.state["presetName"].toString());
    EXPECT_EQ (saved (*target), chunk);
}

TEST_F (StateTest, RootTagIsComparedIgnoringCase)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    restore (*p, chunkOf (R"(<params stateSchema="2" uiW="2000"><PARAM id="tilt" value="5"/></params>)"));

    EXPECT_EQ (p->uiW.load(), 2000);
    EXPECT_FLOAT_EQ (plain (*p, "tilt"), 5.0f);
}

TEST_F (StateTest, LayoutValuesAreHeldToTheirLimits)
{
    struct Case
    {
        const char* key;
        const char* text; // nullptr: the key is absent
        double expected;
    };

    // Text that is no number reads as 0 and is then clamped, so uiFracScope "abc" gives its
    // minimum of 0.2. NaN, infinity and a missing key give the default instead, here 0.6. 1e300 is
    // finite as a double and must end at 0.8, so the clamp has to come before narrowing to float,
    // where it would turn infinite.
    const std::vector<Case> cases {
        {"uiW", "800", 1200},
        {"uiW", "5000", 3200},
        {"uiW", "3200", 3200},
        {"uiW", "abc", 1200},
        {"uiW", "-40", 1200},
        {"uiW", "1999.9", 1999},
        {"uiW", " +2500", 2500},
        {"uiW", "nan", 1200},
        {"uiW", nullptr, 1200},
        {"uiH", "100", 620},
        {"uiH", "2500", 2000},
        {"uiH", "inf", 660},
        {"uiH", "1e99999999999", 660},
        {"uiH", nullptr, 660},
        {"uiMeterW", "100", 150},
        {"uiMeterW", "1000", 480},
        {"uiMeterW", "-inf", 264},
        {"uiFracSpec", "0.1", 0.25f},
        {"uiFracSpec", "0.9", 0.8f},
        {"uiFracSpec", "0.4", 0.4f},
        {"uiFracSpec", "nan", 0.56f},
        {"uiFracSpec", "1e999", 0.56f},
        {"uiFracSpec", "1e300", 0.8f},
        {"uiFracScope", "0.1", 0.2f},
        {"uiFracScope", "abc", 0.2f},
        {"uiFracScope", nullptr, 0.6f},
        {"uiFracSg", "0.95", 0.8f},
        {"uiFracSg", "-inf", 0.5f},
        {"uiCompact", "7", 1},
        {"uiCompact", "-3", 1},
        {"uiCompact", "0", 0},
        {"uiCompact", "nan", 0},
    };

    const std::vector<const char*> keys {"uiW", "uiH", "uiMeterW", "uiFracSpec", "uiFracScope", "uiFracSg", "uiCompact"};
    // Reusing the processor shows that a missing key means the default and not the previous value:
    // uiFracScope is 0.2 after the "abc" row and must be back at 0.6 in the next.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + (c.text != nullptr ? c.text : "(absent)"));

        juce::XmlElement root ("PARAMS");
        if (c.text != nullptr)
            root.setAttribute (c.key, c.text);

        restore (*p, chunkOf (root.toString()));

        const auto layout = layoutOf (*p);
        // strcmp compares the characters, since == on two const char* would compare addresses.
        // Each key in the table must also appear in `keys`, or the index would run past the layout
        // vector.
        const auto index = (size_t) (std::find_if (keys.begin(), keys.end(), [&] (const char* k)
                                                   { return std::strcmp (k, c.key) == 0; }) -
                                     keys.begin());
        EXPECT_EQ (layout[index], c.expected);

        // Checks all seven values and not just the one in the row, as the six that the document
        // omits must be usable too.
        for (const auto value : layout)
            EXPECT_TRUE (std::isfinite (value));
    }
}

TEST_F (StateTest, ParameterValuesThatAreNoFiniteNumberTakeTheirDefaults)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    // 1e39 is finite as a double but above the largest float, about 3.4e38, so it counts as
    // infinite once narrowed. The specRange value in the same document shows that one bad number
    // does not make the restore refuse the rest.
    for (const char* text : {"nan", "inf", "-inf", "1e39"})
    {
        SCOPED_TRACE (text);
        restore (*p, chunkOf (juce::String (R"(<PARAMS stateSchema="2"><PARAM id="tilt" value=")") + text + R"("/><PARAM id="specRange" value="60"/></PARAMS>)"));

        EXPECT_FLOAT_EQ (plain (*p, "tilt"), 2.0f);
        EXPECT_FLOAT_EQ (plain (*p, "specRange"), 60.0f);
    }
}

/** The output that a state's parameters imply for a block of constant left
    0.5 and right 0.25: the input gain, the channel mode (Stereo, Mid, Side,
    Left, Right), then the output gain and dim. */
std::pair<float, float> impliedOutput (const juce::XmlElement& state)
{
    // The values come from the saved XML and not from the live processor, so a save that records
    // something other than what the audio uses shows up as a wrong output. The state must hold a
    // PARAM for each id asked for, since the child is used without a null check.
    const auto value = [&] (const char* id)
    { return (float) state.getChildByAttribute ("id", id)->getDoubleAttribute ("value"); };
    const auto gain = [] (float dB)
    { return std::pow (10.0f, dB / 20.0f); };

    float l = 0.5f * gain (value ("inputGain")), r = 0.25f * gain (value ("inputGain"));

    // With 0 dB of input gain, Mid gives (0.5 + 0.25) / 2 = 0.375 on both sides and Side gives
    // 0.125 and -0.125. In Side, r is taken from the new l, so the two assignments must stay in
    // this order. Left and right start unequal so that the modes can be told apart.
    switch ((int) value ("channelMode"))
    {
        case 1: l = r = (l + r) / 2; break;
        case 2:
            l = (l - r) / 2;
            r = -l;
            break;
        case 3: r = l; break;
        case 4: l = r; break;
        default: break;
    }

    // dimAmount is a positive number of dB to take away, hence the minus sign: 20 dB would
    // multiply the output by 0.1. It applies only while dim is on.
    const float out = gain (value ("outputGain")) * (value ("dim") > 0.5f ? gain (-value ("dimAmount")) : 1.0f);
    return {l * out, r * out};
}

TEST_F (StateTest, ValuesOutOfRangeOrOffTheStepsAreSavedAsTheParametersHoldThem)
{
    struct Case
    {
        const char* id;
        const char* text;
        float held;
    };

    // The rows cover values beyond either end, such as specBands 1000 held at 320, and values
    // between steps, such as inputGain 1.04 held at 1. Only channelMode, inputGain and dim enter
    // impliedOutput(); for the other parameters the audio check expects the output of the default
    // settings.
    const std::vector<Case> cases {
        {"channelMode", "5.0", 4},
        {"channelMode", "-1", 0},
        {"channelMode", "0.8", 1},
        {"channelMode", "2.5", 2}, // JUCE rounds a half to the even index
        {"inputGain", "60", 6},
        {"inputGain", "-60", -6},
        {"inputGain", "1.04", 1},
        {"dim", "0.7", 1},
        {"specBands", "1000", 320},
        {"specBands", "12.4", 12},
        {"scopeMs", "1e6", 5000},
        {"scopeMs", "-4", 10},
        {"fftSize", "9", 6},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.text);

        // Each row gets a fresh processor, so the first restore meets default values and the
        // output depends on no parameter set by an earlier row.
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        p->prepareToPlay (48000.0, 64);
        const auto chunk = chunkOf (juce::String (R"(<PARAMS stateSchema="2"><PARAM id=")") + c.id + R"(" value=")" + c.text + R"("/></PARAMS>)");

        // The second restore meets the parameter at the value it already holds.
        for (const int restores : {1, 2})
        {
            SCOPED_TRACE (restores);
            restore (*p, chunk);

            // The value is read back from the saved text, so writing the incoming number through
            // unchanged would fail here even if the parameter itself holds the right one.
            const auto state = juce::parseXML (chunkText (saved (*p)));
            ASSERT_NE (state, nullptr);
            const auto kept = (float) state->getChildByAttribute ("id", c.id)->getDoubleAttribute ("value");
            EXPECT_FLOAT_EQ (kept, c.held);
            EXPECT_EQ (kept, plain (*p, c.id));

            juce::AudioBuffer<float> buffer (2, 64);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 64);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.25f, 64);
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);

            // Shows what a mismatch would do: a save that kept channelMode 5 would imply the
            // stereo output of 0.5 and 0.25, while a processor holding 4 puts 0.25 on both sides.
            const auto [l, r] = impliedOutput (*state);
            EXPECT_NEAR (buffer.getSample (0, 63), l, 1.0e-6f);
            EXPECT_NEAR (buffer.getSample (1, 63), r, 1.0e-6f);
        }
    }
}

TEST_F (StateTest, OldSchemaThemesAreMigrated)
{
    struct Case
    {
        const char* schema; // nullptr: no mark
        const char* theme;
        float expected;
    };

    // Below schema 2, or with no mark, themes are renumbered: 0 and 1 stay, 2 becomes 3, 3 becomes
    // 2, 4 becomes 3 and anything else becomes 0. The value is rounded before the lookup, so 4.6
    // counts as 5 and gives 0. From schema 2 on, the number is taken as it stands.
    const std::vector<Case> cases {
        {"1", "0", 0},
        {"1", "1", 1},
        {"1", "2", 3},
        {"1", "3", 2},
        {"1", "4", 3},
        {"1", "4.6", 0}, // rounds to 5
        {"1", "9", 0},
        {"1", "-1", 0},
        {"0", "2", 3},
        {nullptr, "2", 3},
        {"2", "2", 2},
        {"3", "2", 2},
    };

    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("schema ") + (c.schema != nullptr ? c.schema : "(none)") + ", theme " + c.theme);

        juce::XmlElement root ("PARAMS");
        if (c.schema != nullptr)
            root.setAttribute ("stateSchema", c.schema);

        auto* theme = root.createNewChildElement ("PARAM");
        theme->setAttribute ("id", "theme");
        theme->setAttribute ("value", c.theme);

        restore (*p, chunkOf (root.toString()));

        EXPECT_EQ (plain (*p, "theme"), c.expected);
        // The mark must read 2 after each restore, including one from a document marked 3. If an
        // old mark stayed, the next save would carry it and its theme would be renumbered a second
        // time.
        EXPECT_EQ ((int) p->apvts.state[VarnelState::schemaProperty], 2);
    }
}

TEST_F (StateTest, StoredThemePreferenceBeatsTheChunksTheme)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    const auto schema2 = chunkOf (R"(<PARAMS stateSchema="2"><PARAM id="theme" value="3"/></PARAMS>)");
    // Without a stored preference this chunk would migrate theme 2 to 3, so a result of 1 below
    // shows that the preference also wins over a migrated theme.
    const auto schema1 = chunkOf (R"(<PARAMS><PARAM id="theme" value="2"/></PARAMS>)");

    restore (*p, schema2);
    EXPECT_EQ (plain (*p, "theme"), 3.0f);

    // Stored only after the first restore, which shows that a chunk's theme does apply while no
    // preference exists.
    ThemePreference::store (1);

    restore (*p, schema2);
    EXPECT_EQ (plain (*p, "theme"), 1.0f);
    restore (*p, schema1);
    EXPECT_EQ (plain (*p, "theme"), 1.0f);
    // Restoring must not write the chunk's theme back into the preference, or opening an old
    // session would change the user's choice.
    EXPECT_EQ (ThemePreference::current.load(), 1);
}

TEST_F (StateTest, SystemAudioChoiceKeptByABuildWithoutCaptureIsSavedAndAppliedWhereCaptureRuns)
{
    for (const bool choice : {true, false})
    {
        SCOPED_TRACE (choice ? "on" : "off");

        // A build that cannot capture: the standalone's default choice, or
        // the one its state restores, cannot run there.
        capture.supported = false;
        // The stored choice and the running state are separate: the sysAudio property says what is
        // wanted, sysAudioActive says what runs. Without capture support the first may be true
        // while the second stays false.
        auto early = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_FALSE (early->sysAudioActive.load());
        EXPECT_TRUE ((bool) early->apvts.state["sysAudio"]) << "the default is kept";

        juce::XmlElement root ("PARAMS");
        root.setAttribute ("sysAudio", choice ? "1" : "0");
        restore (*early, chunkOf (root.toString()));
        EXPECT_FALSE (early->sysAudioActive.load());

        // The save must record the choice and not the running state, which is off in both passes.
        // Otherwise the choice "on" would be lost here.
        const auto chunk = saved (*early);
        EXPECT_EQ (juce::parseXML (chunkText (chunk))->getStringAttribute ("sysAudio"), choice ? "1" : "0");

        // The next start, in a build that captures.
        capture.supported = true;
        // A new standalone captures by default, so restoring "off" has to stop a running capture
        // and restoring "on" has to leave it running.
        auto later = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_TRUE (later->sysAudioActive.load()) << "a fresh standalone captures";
        restore (*later, chunk);
        EXPECT_EQ (later->sysAudioActive.load(), choice);

        later->setSystemAudio (false);
    }
}

TEST_F (StateTest, OnlyTheStandaloneFollowsTheStoredSystemAudioSwitch)
{
    struct Case
    {
        WrapperType wrapper;
        const char* sysAudio; // nullptr: absent
        bool expectedActive;
    };

    // For the standalone a missing switch means on. In a plug-in the switch never starts capture,
    // whatever the chunk says.
    const std::vector<Case> cases {
        {juce::AudioProcessor::wrapperType_Standalone, nullptr, true},
        {juce::AudioProcessor::wrapperType_Standalone, "1", true},
        {juce::AudioProcessor::wrapperType_Standalone, "0", false},
        {juce::AudioProcessor::wrapperType_Standalone, "true", true},
        {juce::AudioProcessor::wrapperType_VST3, "1", false},
        {juce::AudioProcessor::wrapperType_VST3, nullptr, false},
        {juce::AudioProcessor::wrapperType_AudioUnit, "1", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (juce::AudioProcessor::getWrapperTypeDescription (c.wrapper)) + ", sysAudio " + (c.sysAudio != nullptr ? c.sysAudio : "(absent)"));

        const bool standalone = c.wrapper == juce::AudioProcessor::wrapperType_Standalone;
        auto p = makeProcessor (c.wrapper);

        // Starts the standalone in the opposite state, so that the restore has to act. In the row
        // without the attribute, capture is off first and must come on by default.
        if (standalone)
            p->setSystemAudio (!c.expectedActive);

        juce::XmlElement root ("PARAMS");
        if (c.sysAudio != nullptr)
            root.setAttribute ("sysAudio", c.sysAudio);

        restore (*p, chunkOf (root.toString()));
        EXPECT_EQ (p->sysAudioActive.load(), c.expectedActive);

        // A plug-in keeps the stored switch untouched in its next save.
        if (!standalone && c.sysAudio != nullptr)
        {
            // A session saved by the standalone can pass through a plug-in and back without losing
            // its setting, although the plug-in does not act on it.
            EXPECT_EQ (juce::parseXML (chunkText (saved (*p)))->getStringAttribute ("sysAudio"), c.sysAudio);
        }

        p->setSystemAudio (false);
    }
}
} // namespace
