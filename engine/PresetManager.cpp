/*
 * Applies built-in and saved presets by writing parameter values and four layout numbers into the
 * processor, then records the preset's name as a property of the parameter tree's state. Both
 * routes preserve the two look parameters: the factory route skips them while resetting, while the
 * user route saves them and puts them back after replacing the whole state. Names of saved presets
 * map to files in a single folder, which listing and loading share.
 */
#include "PresetManager.h"

#include "PluginProcessor.h"
#include "RegularFile.h"
#include "VarnelState.h"

#include <optional>
#include <vector>

namespace
{
// Lists only departures from the defaults: applyFactory resets the parameters first, so an id left
// out here ends at its default.
struct FactoryPreset
{
    /** Parameter ids and plain values, in the order they are set. */
    std::vector<std::pair<const char*, float>> values;

    struct Layout
    {
        float fracSpec, fracScope, fracSg;
        int meterW;
    } layout;
};

// In the order of PresetManager::factoryPresetNames.
const std::array<FactoryPreset, PresetManager::factoryPresetNames.size()> factoryPresets {{
    // Default
    {{}, {0.56f, 0.6f, 0.5f, 264}},
    // Mix Bus
    {{{"tilt", 3.0f}, {"specSmooth", 0.35f}, {"specRefFactory", 1}, {"specPiano", 1}, {"scopeMs", 3000.0f}, {"gonioMode", 1}},
     {0.6f, 0.6f, 0.5f, 264}},
    // Mastering
    {{{"fftSize", 6}, {"specSmooth", 0.45f}, {"tilt", 4.5f}, {"specRefFactory", 3}, {"specRange", 96.0f}, {"meterScale", 2}, {"meterSpeed", 0.85f}, {"vuRef", -14.0f}, {"scopeMs", 5000.0f}, {"scopePeakHist", 1}, {"gonioMode", 0}, {"gonioPersist", 0.7f}, {"gonioGain", 1.2f}},
     {0.68f, 0.62f, 0.5f, 340}},
    // Streaming
    {{{"loudTarget", 1}, {"specSmooth", 0.3f}, {"tilt", 3.0f}, {"specRange", 96.0f}, {"specRefFactory", 2}, {"meterSpeed", 0.65f}, {"scopeMs", 3000.0f}, {"gonioMode", 1}},
     {0.58f, 0.6f, 0.5f, 320}},
    // Broadcast
    {{{"loudTarget", 8}, {"meterScale", 1}, {"meterSpeed", 0.85f}, {"vuRef", -20.0f}, {"specSmooth", 0.45f}, {"tilt", 3.0f}, {"scopeMs", 5000.0f}, {"scopeColorMode", 0}, {"gonioMode", 2}, {"gonioDetect", 1}, {"gonioGain", 1.5f}},
     {0.36f, 0.45f, 0.5f, 420}},
    // Tracking
    {{{"specBands", 128}, {"specSmooth", 0.1f}, {"specHistory", 0}, {"meterSpeed", 0.1f}, {"vuRef", -18.0f}, {"scopeMs", 120.0f}, {"scopeColorMode", 0}, {"scopeMirror", 1}, {"gonioMode", 0}, {"gonioPersist", 0.35f}, {"gonioGain", 1.4f}},
     {0.34f, 0.72f, 0.5f, 400}},
    // Vocal
    {{{"specPiano", 1}, {"fftSize", 6}, {"specSmooth", 0.15f}, {"tilt", 1.0f}, {"specRange", 78.0f}, {"scopeMs", 60.0f}, {"loudTarget", 3}, {"gonioMode", 1}},
     {0.7f, 0.58f, 0.5f, 264}},
    // Low End
    {{{"focus", 1}, {"fftSize", 6}, {"tilt", 0.0f}, {"specRange", 78.0f}, {"specSmooth", 0.4f}, {"gonioMode", 2}, {"gonioDetect", 1}, {"gonioGain", 1.6f}, {"scopeMs", 800.0f}, {"vuRef", -18.0f}},
     {0.7f, 0.55f, 0.5f, 264}},
    // Phase / Stereo
    {{{"gonioMode", 0}, {"gonioPersist", 0.85f}, {"gonioDotSize", 2.0f}, {"gonioGain", 1.6f}, {"gonioGuides", 1}, {"scopeColorMode", 1}, {"scopeMs", 500.0f}},
     {0.32f, 0.3f, 0.5f, 240}},
    // Sound Design
    {{{"spectrogram", 1}, {"sgSplit", 1}, {"sgScale", 2}, {"sgColour", 1}, {"sgFloor", -110.0f}, {"sgBias", 0.25f}, {"fftSize", 4}, {"specSmooth", 0.1f}, {"scopeMs", 200.0f}, {"scopeColorMode", 2}, {"scopeColorMap", 3}, {"scopeBright", 2.2f}, {"gonioMode", 2}, {"gonioPersist", 0.85f}, {"gonioGain", 1.5f}},
     {0.66f, 0.6f, 0.35f, 240}},
    // DJ / Club
    {{{"loudTarget", 7}, {"specBands", 96}, {"tilt", 3.5f}, {"scopeMs", 4000.0f}, {"scopePeakHist", 1}, {"scopeBright", 2.4f}, {"gonioMode", 0}, {"gonioPersist", 0.8f}, {"gonioDotSize", 1.0f}, {"gonioGain", 1.2f}, {"meterSpeed", 0.35f}},
     {0.48f, 0.7f, 0.5f, 240}},
}};

/** Whether a parameter belongs to the look of the program rather than to presets. */
bool isLookParameter (const juce::String& id)
{
    // An id added here is skipped by the factory reset only; loadUser has to save and restore it
    // by hand as well.
    return id == "theme" || id == "staticColor";
}
} // namespace

PresetManager::PresetManager (VarnelAudioProcessor& p) :
    processor (p),
    apvts (p.apvts),
    presetDir (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Morvel Media")
                   .getChildFile ("Varnel")
                   .getChildFile ("Presets"))
{
    presetDir.createDirectory();
}

juce::String PresetManager::currentName() const
{
    return apvts.state.getProperty ("presetName", "Default").toString();
}

void PresetManager::setCurrentName (const juce::String& name)
{
    // The null argument is the undo manager, so a change of name cannot be undone.
    apvts.state.setProperty ("presetName", name, nullptr);
}

void PresetManager::setPlain (const juce::String& id, float value)
{
    // Takes plain units, as in the table, and converts them to the 0 to 1 scale that the host is
    // notified in. An id without a parameter is skipped silently.
    if (auto* p = apvts.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void PresetManager::applyFactory (const juce::String& name)
{
    // Parameters that carry no id fail the cast and keep their value too.
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && !isLookParameter (withId->paramID))
            p->setValueNotifyingHost (p->getDefaultValue());

    const auto setLayout = [this] (const FactoryPreset::Layout& layout)
    {
        processor.uiFracSpec = layout.fracSpec;
        processor.uiFracScope = layout.fracScope;
        processor.uiFracSg = layout.fracSg;
        processor.uiMeterW = layout.meterW;
    };

    // Done before the search, so that a name outside the list still ends with the default layout.
    setLayout ({VarnelState::specFraction.defaultValue, VarnelState::scopeFraction.defaultValue,
                VarnelState::spectrogramFraction.defaultValue, VarnelState::meterWidth.defaultValue});

    for (size_t i = 0; i < factoryPresetNames.size(); ++i)
    {
        // Names and table rows are paired by position alone, so both must change together:
        // "Mastering" is found at i = 2 and takes row 2, with tilt 4.5 and a meter width of 340. A
        // row missing at the end would still compile, as an empty list with a layout of zeros.
        if (name != factoryPresetNames[i])
            continue;

        const auto& preset = factoryPresets[i];

        for (const auto& [id, value] : preset.values)
            setPlain (id, value);

        setLayout (preset.layout);
        break;
    }

    setCurrentName (name);
}

juce::StringArray PresetManager::userNames() const
{
    juce::StringArray names;

    // Each match is opened just for the test and closed at the end of the condition. The contents
    // are not parsed, so loadUser can still refuse a listed file.
    for (const auto& file : presetDir.findChildFiles (juce::File::findFiles, false, "*.xml"))
        if (RegularFile (file).openedOk())
            names.add (file.getFileNameWithoutExtension());

    names.sort (true);
    return names;
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    // Tested before the path is built, because getChildFile would follow separators and a home
    // shortcut. "Phase / Stereo" is therefore no possible name for a user preset, though it is a
    // factory one.
    if (name.containsAnyOf ("/\\") || name.startsWithChar ('~'))
        return {};

    const auto file = presetDir.getChildFile (name + ".xml");
    // Checks the resulting path rather than the spelling of the name.
    return file.getParentDirectory() == presetDir ? file : juce::File();
}

void PresetManager::loadUser (const juce::String& name)
{
    const auto xml = VarnelState::readDocument (userPresetFile (name));

    // The root tag must match the state's type, ignoring case. Every refusal happens up to here,
    // before anything is modified.
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // Copied by value, since the pointer belongs to the tree about to be replaced. The optional
    // tells a missing property from a stored one.
    std::optional<juce::var> sysAudio;
    if (const auto* stored = apvts.state.getPropertyPointer ("sysAudio"))
        sysAudio = *stored;

    // These raw values are in plain units, which is what setPlain expects when they are put back.
    const float theme = apvts.getRawParameterValue ("theme")->load();
    const float staticColor = apvts.getRawParameterValue ("staticColor")->load();

    VarnelState::replaceState (apvts, *xml);

    setPlain ("theme", theme);
    setPlain ("staticColor", staticColor);

    if (sysAudio.has_value())
        apvts.state.setProperty ("sysAudio", *sysAudio, nullptr);

    const auto& state = apvts.state;
    // The present layout is handed over as the default, where applyFactory starts from the fixed
    // ones.
    processor.uiFracSpec = VarnelState::readFraction (state, "uiFracSpec", VarnelState::specFraction.withDefault (processor.uiFracSpec));
    processor.uiFracScope = VarnelState::readFraction (state, "uiFracScope", VarnelState::scopeFraction.withDefault (processor.uiFracScope));
    processor.uiFracSg = VarnelState::readFraction (state, "uiFracSg", VarnelState::spectrogramFraction.withDefault (processor.uiFracSg));
    processor.uiMeterW = VarnelState::readInt (state, "uiMeterW", VarnelState::meterWidth.withDefault (processor.uiMeterW));

    // Comes last so that the name asked for wins over any "presetName" the file brought along.
    setCurrentName (name);
}
