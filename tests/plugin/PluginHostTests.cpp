// Varnel Scope in a host built on JUCE's own plug-in hosting: the built VST3
// and LV2 bundles, loaded as a host loads them and driven through the host's
// actions. What the plug-in analyses is judged from its editor's picture on
// the screen, as a user sees it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "../support/Lv2StateInstance.h"
#include "../support/RefusedChunks.h"
#include "../support/Vst3Component.h"
#include "../support/Vst3StateLayout.h"

#include <X11/Xlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <lv2/state/state.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr const char* lv2Uri = "urn:morvel-media:varnel-scope";
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** The VST3 bundle's module. */
juce::File vst3ModuleFile()
{
    return juce::File (VARNEL_VST3_BUNDLE "/Contents/x86_64-linux/Varnel Scope.so");
}

/** The LV2 bundle's module. */
juce::File lv2ModuleFile()
{
    return juce::File (VARNEL_LV2_FOLDER "/Varnel Scope.lv2/VarnelScope.so");
}

/** The string ids of the 47 parameters. */
constexpr std::array<const char*, 47> parameterIds {
    "fftSize", "tilt", "specSmooth", "specRange", "specBands", "specFreqColor", "specHistory", "specPiano",
    "specRefFactory", "specRefDiff", "specRefMatch", "spectrogram", "sgScale", "sgColour", "sgFloor", "sgBias",
    "sgFreeze", "sgSplit", "scopeMs", "scopeFree", "scopeFreeze", "scopeZoom", "scopeColorMode", "scopeColorMap",
    "scopeBright", "scopeAntiFlicker", "scopeMirror", "scopePeakHist", "gonioGain", "gonioMode", "gonioGuides",
    "gonioNormalize", "gonioPersist", "gonioDetect", "gonioDotSize", "channelMode", "focus", "loudTarget",
    "meterSpeed", "vuRef", "meterScale", "inputGain", "outputGain", "dim", "dimAmount", "staticColor", "theme"};

enum class Format
{
    vst3,
    lv2
};

std::string nameOf (const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::vst3 ? "VST3" : "LV2";
}

/** The id under which the host knows a parameter: for VST3 the hash of its
    string id with the top bit cleared, for LV2 the URI that ends in it (which
    JUCE's LV2 host marks as a parameter of the plug-in's description). */
juce::String hostId (Format format, const char* stringId)
{
    if (format == Format::vst3)
        return juce::String ((juce::uint32) juce::String (stringId).hashCode() & 0x7fffffffu);

    return juce::String ("des:") + lv2Uri + ":" + stringId;
}

/** Loads the plug-in as a host does: finds its description, then creates an instance. */
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate = rate)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String identifier;

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        identifier = VARNEL_VST3_BUNDLE;
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (VARNEL_LV2_FOLDER), false, false);
        identifier = lv2Uri;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier);
    if (found.size() != 1)
        return {};

    juce::String error;
    return pluginFormat->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, Format format, const char* stringId)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == hostId (format, stringId))
                return p;

    return nullptr;
}

/** Plays blocks of a 1 kHz sine of the given peak in each channel through
    the plug-in, as the host's render calls do; returns the last block's
    output. A host bypasses a plug-in through the plug-in's bypass parameter,
    which both wrappers declare. */
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, std::array<float, 2> peaks, int blocks, bool bypassed = false)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    if (auto* bypass = plugin.getBypassParameter())
        bypass->setValue (bypassed ? 1.0f : 0.0f);

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, peaks[(size_t) c] * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (b * blockSize + i) / rate));

        if (bypassed)
            plugin.processBlockBypassed (buffer, midi);
        else
            plugin.processBlock (buffer, midi);
    }

    return buffer;
}

/** The same sine in both channels. */
juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, float peak, int blocks, bool bypassed = false)
{
    return play (plugin, {peak, peak}, blocks, bypassed);
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** The processor's own state chunk inside a host's saved state, and the
    host's state with another chunk in its place. Both hosts keep the chunk as
    the text of JUCE's base-64 form. */
struct HostState
{
    Format format;
    juce::MemoryBlock data;

    std::unique_ptr<juce::XmlElement> processorState() const
    {
        const auto bytes = chunk();
        return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    }

    HostState withProcessorState (const juce::XmlElement& state) const
    {
        juce::MemoryBlock bytes;
        juce::AudioProcessor::copyXmlToBinary (state, bytes);
        return withChunkText (bytes.toBase64Encoding());
    }

    /** The chunk as the plug-in hands it to the host: for VST3 the component's
        state, for LV2 the decoded state string. */
    juce::MemoryBlock chunk() const
    {
        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding (chunkText());
        return bytes;
    }

    /** The host's state with the given text where the chunk's text was. */
    HostState withChunkText (const juce::String& text) const
    {
        if (format == Format::vst3)
        {
            auto head = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
            auto* component = head->getChildByName ("IComponent");
            component->deleteAllTextElements();
            component->addTextElement (text);

            HostState result {format, {}};
            juce::AudioProcessor::copyXmlToBinary (*head, result.data);
            return result;
        }

        const auto turtle = data.toString();
        const auto [start, end] = lv2ChunkRange (turtle);
        const auto replaced = turtle.substring (0, start) + text + turtle.substring (end);
        return {format, juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8())};
    }

private:
    juce::String chunkText() const
    {
        if (format == Format::vst3)
        {
            if (auto head = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
                if (auto* component = head->getChildByName ("IComponent"))
                    return component->getAllSubText();

            return {};
        }

        const auto turtle = data.toString();
        const auto [start, end] = lv2ChunkRange (turtle);
        return turtle.substring (start, end);
    }

    /** Where the chunk's text lies in the saved Turtle: the string value of the state property. */
    static std::pair<int, int> lv2ChunkRange (const juce::String& text)
    {
        const int property = text.indexOf ("StateString");
        const int start = text.indexOf (property, "\"") + 1;
        return {start, text.indexOf (start, "\"")};
    }
};

HostState saved (juce::AudioPluginInstance& plugin, Format format)
{
    HostState state {format, {}};
    plugin.getStateInformation (state.data);
    return state;
}

void restore (juce::AudioPluginInstance& plugin, const HostState& state)
{
    plugin.setStateInformation (state.data.getData(), (int) state.data.getSize());
}

/** A parameter's value in the processor's state, in the parameter's own range. */
double storedValue (const juce::XmlElement& state, const char* id)
{
    const auto* p = state.getChildByAttribute ("id", id);
    return p != nullptr ? p->getDoubleAttribute ("value") : -1.0;
}

/** A picture of part of the screen. */
juce::Image screen (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    const auto crop = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
    if (!import.start (juce::StringArray {"import", "-window", "root", "-crop", crop, "png24:" + file.getFullPathName()}) || !import.waitForProcessToFinish (20000))
        return {};

    const auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image.convertedToFormat (juce::Image::RGB);
}

/** The plug-in's editor in a window of its own on the screen. */
class ShownEditor
{
public:
    ShownEditor (juce::AudioPluginInstance& plugin, juce::Point<int> position) :
        editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;

        editor->setTopLeftPosition (position);
        editor->addToDesktop (juce::ComponentPeer::windowHasDropShadow);
        editor->setVisible (true);
        pump (500);
    }

    /** Whether the scope comes to show the trace of a tone, a band of
        bright rows across its middle, within a few seconds of frames. */
    bool showsTrace() const
    {
        for (int waited = 0; waited < 5000; waited += 250)
        {
            pump (250);
            if (traceRows() >= 40)
                return true;
        }

        return false;
    }

    /** Whether the scope's plot is without a trace after a second of frames. */
    bool showsNoTrace() const
    {
        pump (1000);
        return traceRows() <= 3;
    }

private:
    /** The rows of the scope's plot that the trace fills. */
    int traceRows() const
    {
        const auto plot = editor->getScreenBounds().withTrimmedTop (90).reduced (30, 0).withTrimmedBottom (30);
        const auto picture = screen (plot);
        if (!picture.isValid())
            return -1;

        int rows = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            int bright = 0;
            for (int x = 0; x < picture.getWidth(); ++x)
                bright += picture.getPixelAt (x, y).getPerceivedBrightness() > 0.43f ? 1 : 0;

            rows += bright > picture.getWidth() * 9 / 10 ? 1 : 0;
        }

        return rows;
    }

public:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class ScopePluginHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr);
    }

    Format format() const { return GetParam(); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_P (ScopePluginHost, IsTheScopeEditionWithItsFixedIdentity)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Varnel Scope");
    EXPECT_EQ (description.manufacturerName, "Morvel Media");
    EXPECT_FALSE (description.isInstrument);

    // LV2 hosts know the plug-in by its URI and file it under its class;
    // JUCE's LV2 host reads no version.
    if (format() == Format::lv2)
    {
        EXPECT_EQ (description.fileOrIdentifier, lv2Uri);
        EXPECT_EQ (description.category, "Analyser Plugin");
    }
    else
    {
        EXPECT_EQ (description.version, "0.24.0");
    }
}

TEST (ScopeVst3Module, DeclaresItsClassUnderAnIdMadeOfItsManufacturerAndPluginCodes)
{
    // The class id that VST3 hosts store with a project: JUCE's fixed
    // words, then the codes 'Morv' and 'Vrsc'.
    Vst3Module module (vst3ModuleFile());
    ASSERT_NE (module.factory, nullptr);

    juce::StringArray audioClasses;
    for (const auto& info : module.audioClasses())
        audioClasses.add (juce::String::toHexString (info.cid, (int) sizeof (info.cid), 0).toUpperCase());

    EXPECT_EQ (audioClasses, juce::StringArray ("ABCDEF019182FAEB4D6F727656727363"));
}

TEST_P (ScopePluginHost, Exposes47AutomatableParametersUnderIdsMadeFromTheirStringIds)
{
    std::set<juce::String> expected, seen;
    for (const auto* id : parameterIds)
        expected.insert (hostId (format(), id));

    for (auto* p : plugin->getParameters())
    {
        if (p == plugin->getBypassParameter())
            continue;

        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        EXPECT_TRUE (p->isAutomatable()) << hosted->getParameterID();
        seen.insert (hosted->getParameterID());
    }

    EXPECT_EQ (seen, expected);

    // Each wrapper adds a bypass parameter of its own: VST3's bypass, LV2's "enabled" port.
    EXPECT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getParameters().size(), 48);
}

TEST_P (ScopePluginHost, IsAStereoEffectWithoutMidiLatencyTailOrPresets)
{
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);

    // The processor's one program has no name and selecting it changes
    // nothing: neither format offers it to the host.
    EXPECT_EQ (plugin->getNumPrograms(), 0);
}

TEST_P (ScopePluginHost, AcceptsMonoToMonoAndStereoToStereoButNotMonoToStereo)
{
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    // LV2 ports are fixed in the plug-in's description: its layout is the only one.
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())), format() == Format::vst3);
}

TEST_P (ScopePluginHost, ProcessingAppliesTheInputGain)
{
    plugin->prepareToPlay (rate, blockSize);
    auto* gain = parameter (*plugin, format(), "inputGain");
    ASSERT_NE (gain, nullptr);

    gain->setValue (1.0f); // +6 dB
    const auto out = play (*plugin, 0.25f, 8);

    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (juce::Decibels::gainToDecibels (out.getMagnitude (c, 0, blockSize) / 0.25f), 6.0f, 0.05f);
}

TEST_P (ScopePluginHost, StateSavedFromOneInstanceRestoresInAFreshOne)
{
    plugin->prepareToPlay (rate, blockSize);
    auto* time = parameter (*plugin, format(), "scopeMs");
    ASSERT_NE (time, nullptr);
    time->setValue (0.25f);
    play (*plugin, 0.0f, 2);

    const auto state = saved (*plugin, format());
    const auto stored = state.processorState();
    ASSERT_NE (stored, nullptr);

    auto fresh = load (format());
    ASSERT_NE (fresh, nullptr);
    fresh->prepareToPlay (rate, blockSize);
    restore (*fresh, state);
    play (*fresh, 0.0f, 2);

    const auto restored = saved (*fresh, format()).processorState();
    ASSERT_NE (restored, nullptr);

    EXPECT_NE (storedValue (*stored, "scopeMs"), 3000.0);
    EXPECT_EQ (storedValue (*restored, "scopeMs"), storedValue (*stored, "scopeMs"));
    EXPECT_NEAR (parameter (*fresh, format(), "scopeMs")->getValue(), 0.25f, 0.01f);
}

TEST_P (ScopePluginHost, ValuesOutOfRangeOrOffTheStepsAreSavedAsTheParametersHoldThem)
{
    // A tone in the left channel only, so that each channel mode sounds otherwise.
    struct Case
    {
        const char* id;
        const char* text;
        double held;
        float normalised;  // as the host sees it
        float left, right; // the output's gain in each channel
    };

    const std::vector<Case> cases {
        {"channelMode", "5.0", 4, 1.0f, 0.0f, 0.0f},  // Right
        {"channelMode", "0.8", 1, 0.25f, 0.5f, 0.5f}, // Mid
        {"inputGain", "60", 6, 1.0f, juce::Decibels::decibelsToGain (6.0f), 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.text);

        auto fresh = load (format());
        ASSERT_NE (fresh, nullptr);
        fresh->prepareToPlay (rate, blockSize);

        auto state = saved (*fresh, format()).processorState();
        ASSERT_NE (state, nullptr);
        state->getChildByAttribute ("id", c.id)->setAttribute ("value", c.text);
        const auto forged = saved (*fresh, format()).withProcessorState (*state);

        // The second restore meets the parameter at the value it already holds.
        for (const int restores : {1, 2})
        {
            SCOPED_TRACE (restores);
            restore (*fresh, forged);
            const auto out = play (*fresh, {0.25f, 0.0f}, 8);

            const auto back = saved (*fresh, format()).processorState();
            ASSERT_NE (back, nullptr);
            EXPECT_EQ (storedValue (*back, c.id), c.held);
            EXPECT_NEAR (parameter (*fresh, format(), c.id)->getValue(), c.normalised, 0.001f);
            EXPECT_NEAR (out.getMagnitude (0, 0, blockSize) / 0.25f, c.left, 0.01f);
            EXPECT_NEAR (out.getMagnitude (1, 0, blockSize) / 0.25f, c.right, 0.01f);
        }
    }
}

TEST_P (ScopePluginHost, EditorOpensAtTheDefaultSizeAndARestoredSizeHeldToTheLimits)
{
    {
        ShownEditor shown (*plugin, {0, 0});
        ASSERT_NE (shown.editor, nullptr);
        EXPECT_EQ (shown.editor->getWidth(), 960);
        EXPECT_EQ (shown.editor->getHeight(), 460);
    }

    auto state = saved (*plugin, format()).processorState();
    ASSERT_NE (state, nullptr);
    state->setAttribute ("uiW", 5000);
    state->setAttribute ("uiH", 100);

    auto next = load (format());
    ASSERT_NE (next, nullptr);
    restore (*next, saved (*plugin, format()).withProcessorState (*state));

    ShownEditor shown (*next, {0, 0});
    ASSERT_NE (shown.editor, nullptr);
    EXPECT_EQ (shown.editor->getWidth(), 3200);
    EXPECT_EQ (shown.editor->getHeight(), 320);
}

TEST_P (ScopePluginHost, RestoredSystemAudioSwitchIsKeptButNeverActedOn)
{
    auto state = saved (*plugin, format()).processorState();
    ASSERT_NE (state, nullptr);
    EXPECT_FALSE (state->hasAttribute ("sysAudio"));
    state->setAttribute ("sysAudio", 1);

    auto next = load (format());
    ASSERT_NE (next, nullptr);
    next->prepareToPlay (rate, blockSize);
    restore (*next, saved (*plugin, format()).withProcessorState (*state));

    // The host's audio still passes through the plug-in's gain stages.
    parameter (*next, format(), "outputGain")->setValue (0.0f); // -6 dB
    EXPECT_NEAR (juce::Decibels::gainToDecibels (play (*next, 0.25f, 8).getMagnitude (0, 0, blockSize) / 0.25f), -6.0f, 0.05f);

    const auto back = saved (*next, format()).processorState();
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getStringAttribute ("sysAudio"), "1");
}

TEST_P (ScopePluginHost, BypassedBlocksNeverReachTheProcessor)
{
    // With +6 dB of input gain, what the processor handles comes out louder;
    // a bypassed block comes out as it went in.
    plugin->prepareToPlay (rate, blockSize);
    parameter (*plugin, format(), "inputGain")->setValue (1.0f);

    EXPECT_NEAR (play (*plugin, 0.25f, 8, true).getMagnitude (0, 0, blockSize), 0.25f, 0.001f);
    EXPECT_NEAR (play (*plugin, 0.25f, 8).getMagnitude (0, 0, blockSize), 0.25f * juce::Decibels::decibelsToGain (6.0f), 0.002f);
}

INSTANTIATE_TEST_SUITE_P (Formats, ScopePluginHost, ::testing::Values (Format::vst3, Format::lv2), nameOf);

TEST (ScopeLv2Description, EachLabelOfAParameterSelectsTheSettingItNames)
{
    // An LV2 host that offers a parameter's labels sets the value of the
    // label's scale point in the description. The VST3 host hands the label
    // to the plug-in itself, which reads it as the plug-in means it.
    auto lv2 = load (Format::lv2);
    auto vst3 = load (Format::vst3);
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);
    lv2->prepareToPlay (rate, blockSize);
    vst3->prepareToPlay (rate, blockSize);

    int labelled = 0;
    for (const auto* id : parameterIds)
    {
        auto* offered = parameter (*lv2, Format::lv2, id);
        auto* own = parameter (*vst3, Format::vst3, id);
        ASSERT_TRUE (offered != nullptr && own != nullptr) << id;

        const auto labels = offered->getAllValueStrings();
        if (labels.isEmpty())
            continue;

        ++labelled;
        EXPECT_EQ (labels.size(), own->getNumSteps()) << id;
        for (const auto& label : labels)
        {
            offered->setValue (offered->getValueForText (label));
            own->setValue (own->getValueForText (label));
            play (*lv2, 0.0f, 1);
            play (*vst3, 0.0f, 1);

            EXPECT_EQ (own->getCurrentValueAsText(), label) << id;
            const auto lv2State = saved (*lv2, Format::lv2).processorState();
            const auto vst3State = saved (*vst3, Format::vst3).processorState();
            ASSERT_TRUE (lv2State != nullptr && vst3State != nullptr);
            EXPECT_EQ (storedValue (*lv2State, id), storedValue (*vst3State, id)) << id << " \"" << label << "\"";
        }
    }

    // The 13 choices and the 16 switches.
    EXPECT_EQ (labelled, 29);
}

namespace
{
/** A host's saved state restored into an instance of its own: a source
    instance's state, with the scope time changed, restored into a target
    whose scope time was changed otherwise. */
struct StateRestore
{
    explicit StateRestore (Format f) :
        format (f), source (load (f)), target (load (f))
    {
        if (source == nullptr || target == nullptr)
            return;

        for (auto [plugin, value] : {std::pair {source.get(), 0.75f}, std::pair {target.get(), 0.25f}})
        {
            plugin->prepareToPlay (rate, blockSize);
            parameter (*plugin, format, "scopeMs")->setValue (value);
            play (*plugin, 0.0f, 1);
        }

        genuine = saved (*source, format);
        targetBefore = targetState();
    }

    bool loaded() const { return source != nullptr && target != nullptr; }

    /** The target's processor state after the host restores the given state into it. */
    juce::String restoreIntoTarget (const HostState& state)
    {
        restore (*target, state);
        play (*target, 0.0f, 1);
        return targetState();
    }

    juce::String targetState() const
    {
        const auto xml = saved (*target, format).processorState();
        return xml != nullptr ? xml->toString() : juce::String();
    }

    Format format;
    std::unique_ptr<juce::AudioPluginInstance> source, target;
    HostState genuine {format, {}};
    juce::String targetBefore;
};
} // namespace

TEST (ScopeLv2State, AStateStringOfAForgedSizeChangesNothingAndAGenuineOneRestoresExactly)
{
    StateRestore restore (Format::lv2);
    ASSERT_TRUE (restore.loaded());
    ASSERT_NE (restore.targetBefore, restore.genuine.processorState()->toString());

    for (const auto& forged : forgedLv2StateStrings)
        EXPECT_EQ (restore.restoreIntoTarget (restore.genuine.withChunkText (forged.text)), restore.targetBefore) << forged.text;

    EXPECT_EQ (restore.restoreIntoTarget (restore.genuine), restore.genuine.processorState()->toString());
    EXPECT_NEAR (parameter (*restore.target, Format::lv2, "scopeMs")->getValue(), 0.75f, 0.01f);
}

namespace
{
/** Private data that the VST3 wrapper never writes, behind the processor's
    chunk, with counts that JUCE's decoder trusts. */
struct ForgedPrivateData
{
    const char* what;
    juce::MemoryBlock bytes;
};

std::vector<ForgedPrivateData> forgedPrivateData()
{
    return {{"a property count of 2^31 - 1", vst3state::mostProperties()},
            {"an array count of 2^31 - 1", vst3state::mostArrayElements()},
            {"trees nested 60,000 deep", vst3state::nestedTrees (60000)},
            {"a children count of 2^31 - 1", vst3state::mostChildren()}};
}

/** Runs checks in a child process whose address space may grow by at most
    a gigabyte and which is stopped after a minute, so that a restore that
    takes memory without bound, runs on or overflows the stack fails the test
    and only ends the child. The child is a death test's, which runs this
    program anew up to this point; what its checks find wrong they write to
    the error stream, which the failure shows. */
void expectWithinBounds (const std::function<bool()>& checks)
{
    const auto bounded = [&]
    {
        long pages = 0;
        std::ifstream ("/proc/self/statm") >> pages;
        const auto limit = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t {1} << 30);
        const rlimit addressSpace {limit, limit};
        setrlimit (RLIMIT_AS, &addressSpace);
        alarm (60);
        return checks();
    };

    EXPECT_EXIT (std::_Exit (bounded() ? 0 : 1), ::testing::ExitedWithCode (0), "");
}

/** Prints what failed and gives whether it holds. */
bool holds (bool condition, const juce::String& what)
{
    if (!condition)
        std::cerr << "failed: " << what << std::endl;

    return condition;
}
} // namespace

TEST (ScopeVst3State, AChunkWhosePrivateDataSizeDoesNotFitChangesNothingAndAGenuineOneRestoresExactly)
{
    StateRestore restore (Format::vst3);
    ASSERT_TRUE (restore.loaded());
    ASSERT_NE (restore.targetBefore, restore.genuine.processorState()->toString());

    // The chunk ends in the wrapper's private data: eight zero bytes, the
    // data, its size in eight bytes, then the mark.
    const auto chunk = restore.genuine.chunk();
    using vst3state::mark;
    const std::string_view bytes (static_cast<const char*> (chunk.getData()), chunk.getSize());
    ASSERT_GT (bytes.size(), mark.size() + 2 * sizeof (juce::uint64));
    ASSERT_EQ (bytes.substr (bytes.size() - mark.size()), mark);
    const auto sizeAt = vst3state::privateDataSizeAt (chunk.getSize());
    const auto mostThatFits = (juce::uint64) vst3state::mostPrivateDataIn (chunk.getSize());

    for (const juce::uint64 stated : {(juce::uint64 {1} << 40) + 1000, mostThatFits + 1, (juce::uint64) sizeAt,
                                      (juce::uint64) chunk.getSize(), ~juce::uint64 {0}, juce::uint64 (-20)})
        EXPECT_EQ (restore.restoreIntoTarget (restore.genuine.withChunkText (vst3state::withPrivateDataSize (chunk, stated).toBase64Encoding())), restore.targetBefore)
            << stated;

    EXPECT_EQ (restore.restoreIntoTarget (restore.genuine), restore.genuine.processorState()->toString());
    EXPECT_NEAR (parameter (*restore.target, Format::vst3, "scopeMs")->getValue(), 0.75f, 0.01f);
}

TEST (ScopeVst3State, ForgedPrivateDataIsLeftUnreadWithinBoundedTimeAndMemory)
{
    StateRestore restore (Format::vst3);
    ASSERT_TRUE (restore.loaded());
    const auto chunk = restore.genuine.chunk();
    const auto parts = vst3state::split (chunk.getData(), chunk.getSize());
    ASSERT_TRUE (parts.has_value());
    const auto& processorChunk = parts->processorChunk;
    const auto genuine = restore.genuine.processorState()->toString();
    ASSERT_NE (restore.targetBefore, genuine);

    const auto forgedThenGenuine = [&]
    {
        bool passed = true;
        for (const auto& forged : forgedPrivateData())
        {
            for (const auto& processor : {juce::MemoryBlock(), processorChunk})
            {
                const auto what = juce::String (forged.what) + (processor.isEmpty() ? ", alone" : ", behind a genuine processor's chunk");
                std::cerr << "restoring " << what << std::endl;
                const auto forgedState = restore.genuine.withChunkText (vst3state::withPrivateData (processor, forged.bytes).toBase64Encoding());
                passed = holds (restore.restoreIntoTarget (forgedState) == restore.targetBefore, "the state kept after " + what) && passed;
            }
        }

        return holds (restore.restoreIntoTarget (restore.genuine) == genuine, "a genuine state restored afterwards") && passed;
    };

    expectWithinBounds (forgedThenGenuine);
}

TEST (ScopeLv2StateInterface, RefusesAForgedStateStringAndAcceptsAGenuineOne)
{
    Lv2StateInstance plugin (lv2ModuleFile(), rate, blockSize);
    ASSERT_TRUE (plugin.loaded());

    const auto genuine = plugin.store();
    ASSERT_TRUE (genuine.has_value());
    ASSERT_FALSE (genuine->empty());

    for (const auto& forged : forgedLv2StateStrings)
    {
        EXPECT_NE (plugin.restore (forged.text), LV2_STATE_SUCCESS) << forged.text;
        EXPECT_EQ (plugin.store(), genuine) << forged.text;
    }

    EXPECT_EQ (plugin.restore (*genuine), LV2_STATE_SUCCESS);
    EXPECT_EQ (plugin.store(), genuine);
}

TEST (ScopeVst3StateInterface, RefusesAChunkWhosePrivateDataIsNotTheWrappersOrDoesNotFitAndAcceptsAGenuineOne)
{
    Vst3Component plugin (vst3ModuleFile());
    ASSERT_TRUE (plugin.loaded());
    const auto initial = plugin.save();
    ASSERT_TRUE (initial.has_value());
    const auto& before = *initial;

    // Another state, bypassed: the private data that the wrapper writes is
    // its bypass state, the tree of one property.
    auto xml = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("uiW", 2000);
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (*xml, other);
    const auto bypassed = vst3state::privateTree (true);
    const auto genuine = vst3state::withPrivateData (other, vst3state::privateDataOf (bypassed));
    auto byteMore = vst3state::privateDataOf (bypassed);
    byteMore.append ("", 1);

    // Private data that the wrapper never writes but can decode at once,
    // and sizes of private data that do not fit.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> forged {
        {"a property more", vst3state::withPrivateData (other, vst3state::privateDataOf (bypassed.createCopy().setProperty ("Solo", true, nullptr)))},
        {"the bypass as a number", vst3state::withPrivateData (other, vst3state::privateDataOf (juce::ValueTree ("JUCEPrivateData", {{"Bypass", 1}})))},
        {"a byte more", vst3state::withPrivateData (other, byteMore)},
        {"a tree of another type", vst3state::withPrivateData (other, vst3state::privateDataOf (juce::ValueTree ("Private", {{"Bypass", true}})))},
    };

    for (const juce::uint64 stated : {(juce::uint64) vst3state::mostPrivateDataIn (genuine.getSize()) + 1, ~juce::uint64 {0}})
        forged.emplace_back ("a private-data size of " + juce::String (stated), vst3state::withPrivateDataSize (genuine, stated));

    for (const bool sized : {false, true})
    {
        SCOPED_TRACE (sized ? "a stream of known size" : "a stream of unknown size");

        for (const auto& [what, chunk] : forged)
        {
            EXPECT_EQ (plugin.restore (chunk, sized), Steinberg::kResultFalse) << what;
            EXPECT_TRUE (plugin.save() == before) << what;
        }

        // Private data that takes the decoder beyond any bound, where the
        // packaged wrapper answered a restore that it did not finish.
        const auto refusedAll = [&]
        {
            bool passed = true;
            for (const auto& [what, bytes] : forgedPrivateData())
            {
                std::cerr << "restoring " << what << std::endl;
                passed = holds (plugin.restore (vst3state::withPrivateData (other, bytes), sized) == Steinberg::kResultFalse, juce::String ("refused: ") + what) && passed;
                passed = holds (plugin.save() == before, juce::String ("the state kept after ") + what) && passed;
            }

            return passed;
        };

        expectWithinBounds (refusedAll);

        EXPECT_EQ (plugin.restore (genuine, sized), Steinberg::kResultTrue);
        EXPECT_TRUE (plugin.save() == genuine);
        EXPECT_EQ (plugin.restore (before, sized), Steinberg::kResultTrue);
        EXPECT_TRUE (plugin.save() == before);
    }
}

TEST (ScopeLv2StateInterface, RefusesAStateStringOfAChunkThePluginRefuses)
{
    Lv2StateInstance plugin (lv2ModuleFile(), rate, blockSize);
    ASSERT_TRUE (plugin.loaded());
    const auto genuine = plugin.store();
    ASSERT_TRUE (genuine.has_value());

    for (const auto& [what, chunk] : refusedChunks())
    {
        EXPECT_NE (plugin.restore (chunk.toBase64Encoding().toStdString()), LV2_STATE_SUCCESS) << what;
        EXPECT_EQ (plugin.store(), genuine) << what;
    }
}

TEST (ScopeVst3StateInterface, RefusesAChunkThePluginRefusesAndLeavesItsBypassAsItWas)
{
    Vst3Component plugin (vst3ModuleFile());
    ASSERT_TRUE (plugin.loaded());
    const auto initial = plugin.save();
    ASSERT_TRUE (initial.has_value());
    const auto initialParts = vst3state::split (initial->getData(), initial->getSize());
    ASSERT_TRUE (initialParts.has_value());

    // A state of its own to start from, with the input gain raised and the
    // bypass off.
    auto xml = juce::AudioProcessor::getXmlFromBinary (initialParts->processorChunk.getData(), (int) initialParts->processorChunk.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByAttribute ("id", "inputGain"), nullptr);
    xml->getChildByAttribute ("id", "inputGain")->setAttribute ("value", 6.0);
    juce::MemoryBlock startChunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, startChunk);
    const auto bypassOff = vst3state::privateDataOf (vst3state::privateTree (false));
    const auto bypassOn = vst3state::privateDataOf (vst3state::privateTree (true));
    const auto start = vst3state::withPrivateData (startChunk, bypassOff);

    // The same chunk as an earlier version of the plug-in wrote it: no
    // schema mark, and no private data behind it.
    xml->removeAttribute (VarnelState::schemaProperty);
    xml->getChildByAttribute ("id", "inputGain")->setAttribute ("value", -6.0);
    juce::MemoryBlock earlierChunk;
    juce::AudioProcessor::copyXmlToBinary (*xml, earlierChunk);

    for (const bool sized : {false, true})
    {
        SCOPED_TRACE (sized ? "a stream of known size" : "a stream of unknown size");

        for (const auto& [what, chunk] : refusedChunks())
        {
            for (const auto& state : {vst3state::withPrivateData (chunk, bypassOn), chunk})
            {
                ASSERT_EQ (plugin.restore (start, sized), Steinberg::kResultTrue);
                ASSERT_TRUE (plugin.save() == start);

                const auto trace = juce::String (what) + (state == chunk ? ", alone" : ", with the bypass on behind it");
                EXPECT_EQ (plugin.restore (state, sized), Steinberg::kResultFalse) << trace;
                const auto kept = plugin.save();
                ASSERT_TRUE (kept.has_value());
                const auto keptParts = vst3state::split (kept->getData(), kept->getSize());
                ASSERT_TRUE (keptParts.has_value());
                EXPECT_TRUE (keptParts->processorChunk == startChunk) << trace << ": the parameters";
                EXPECT_TRUE (keptParts->privateData == bypassOff) << trace << ": the bypass";
            }
        }

        // Genuine states restore as before, the bypass with them.
        EXPECT_EQ (plugin.restore (vst3state::withPrivateData (startChunk, bypassOn), sized), Steinberg::kResultTrue);
        EXPECT_TRUE (plugin.save() == vst3state::withPrivateData (startChunk, bypassOn));
        EXPECT_EQ (plugin.restore (earlierChunk, sized), Steinberg::kResultTrue);
        const auto restored = plugin.save();
        ASSERT_TRUE (restored.has_value());
        const auto restoredParts = vst3state::split (restored->getData(), restored->getSize());
        ASSERT_TRUE (restoredParts.has_value());
        const auto restoredXml = juce::AudioProcessor::getXmlFromBinary (restoredParts->processorChunk.getData(), (int) restoredParts->processorChunk.getSize());
        ASSERT_NE (restoredXml, nullptr);
        EXPECT_EQ (storedValue (*restoredXml, "inputGain"), -6.0);
        EXPECT_TRUE (restoredParts->privateData == bypassOn);
    }
}

namespace
{
/** The VST3 plug-in with its editor on the screen. JUCE 7.0.5's LV2 editor
    and this host's share one message thread of the plug-in's in one process,
    which leaves the editor unpainted at times; Debian's jalv.gtk3 shows the
    LV2 editor instead (tests/plugin/lv2-hosts.sh). */
class ScopeVst3Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = load (Format::vst3);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, blockSize);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace

TEST_F (ScopeVst3Editor, PreparingAgainAtAnotherRateClearsTheHistory)
{
    plugin->releaseResources();
    plugin->prepareToPlay (44100.0, blockSize);

    ShownEditor shown (*plugin, {0, 0});
    ASSERT_NE (shown.editor, nullptr);
    play (*plugin, 0.25f, 300);
    EXPECT_TRUE (shown.showsTrace());

    plugin->releaseResources();
    plugin->prepareToPlay (96000.0, blockSize);
    EXPECT_TRUE (shown.showsNoTrace());
}

TEST_F (ScopeVst3Editor, AnalysisDoesNotAdvanceWhileTheHostBypassesThePlugin)
{
    ShownEditor shown (*plugin, {0, 0});
    ASSERT_NE (shown.editor, nullptr);

    play (*plugin, 0.25f, 300, true);
    EXPECT_TRUE (shown.showsNoTrace());

    play (*plugin, 0.25f, 300);
    EXPECT_TRUE (shown.showsTrace());
}

TEST_F (ScopeVst3Editor, TwoInstancesKeepSeparateAudioAndFollowOneTheme)
{
    auto other = load (Format::vst3);
    ASSERT_NE (other, nullptr);
    other->prepareToPlay (rate, blockSize);

    ShownEditor first (*plugin, {0, 0});
    ShownEditor second (*other, {0, 520});
    ASSERT_NE (first.editor, nullptr);
    ASSERT_NE (second.editor, nullptr);

    play (*plugin, 0.25f, 300);
    play (*other, 0.0f, 300);
    EXPECT_TRUE (first.showsTrace());
    EXPECT_TRUE (second.showsNoTrace());

    // The theme chosen in one instance reaches the other at its next frame.
    auto* theme = parameter (*plugin, Format::vst3, "theme");
    auto* otherTheme = parameter (*other, Format::vst3, "theme");
    ASSERT_NE (theme, nullptr);
    ASSERT_NE (otherTheme, nullptr);

    // One of the four themes that neither shows now.
    const float before = otherTheme->getValue();
    const float chosen = before < 0.5f ? 2.0f / 3.0f : 1.0f / 3.0f;
    ASSERT_NEAR (theme->getValue(), before, 0.001f);

    theme->setValue (chosen);
    for (int i = 0; i < 40 && std::abs (otherTheme->getValue() - chosen) > 0.001f; ++i)
    {
        play (*plugin, 0.0f, 1);
        play (*other, 0.0f, 1);
        pump (50);
    }

    EXPECT_NEAR (theme->getValue(), chosen, 0.001f);
    EXPECT_NEAR (otherTheme->getValue(), chosen, 0.001f);
}

int main (int argc, char** argv)
{
    // A death test's child runs this program anew and shares its parent's home.
    const bool deathTestChild = std::any_of (argv, argv + argc, [] (const char* arg)
                                             { return std::string_view (arg).find ("--gtest_internal_run_death_test") == 0; });
    ::testing::InitGoogleTest (&argc, argv);

    // Death tests run their child as a program of its own: this one has threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The plug-in's shared theme preference lives under HOME: a folder of the test's own.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-host-" + juce::Uuid().toDashedString());
    if (!deathTestChild)
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // A desktop's window manager creates the window-manager atoms that JUCE's
    // windows use; a bare X server has none until someone creates them, and
    // forgets them when its last client leaves.
    auto* display = XOpenDisplay (nullptr);
    if (display != nullptr)
        for (const auto* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (display, atom, False);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (display != nullptr)
        XCloseDisplay (display);

    home.deleteRecursively();
    return result;
}
