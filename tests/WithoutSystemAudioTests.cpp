// The applications of a build without system-audio capture. A build with
// capture runs the same tests as such a build: its platform then has no
// backend.

#include "editor/PluginEditor.h"
#include "editor/SettingsTabs.h"
#include "engine/SystemAudioCaptureBackend.h"

#include "support/DesktopWindows.h"
#include "support/EditorDefaults.h"
#include "support/MakeProcessor.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Call-outs go on the (virtual) desktop, before any window exists.
const bool windowsAllowed = (desktopwindows::allowWithoutWindowManager(), true);

constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;

class WithoutSystemAudio : public ::testing::Test
{
protected:
    WithoutSystemAudio()
    {
        if (VARNEL_SYSTEM_AUDIO)
            SystemAudioCaptureBackend::setFactory ([]
                                                   { return nullptr; });
        resetEditorDefaults();
    }

    ~WithoutSystemAudio() override
    {
        SystemAudioCaptureBackend::setFactory (nullptr);
    }

    /** The "sysAudio" attribute of what the processor saves; empty when it saves none. */
    static std::string savedChoice (VarnelAudioProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        return xml != nullptr ? xml->getStringAttribute ("sysAudio").toStdString() : std::string();
    }

    static void restore (VarnelAudioProcessor& p, const juce::String& choice)
    {
        juce::XmlElement root ("PARAMS");
        root.setAttribute ("sysAudio", choice);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (root, chunk);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    /** The row labels of the main settings page of the editor in its strip,
        where the header's controls are rows of that page. */
    static juce::StringArray mainPageLabels (VarnelAudioProcessorEditor& editor, Edition edition)
    {
        editor.setCompact (true);
        editor.gearButton.onClick();
        auto* box = editor.settingsCallout.getComponent();
        auto* tabs = box != nullptr ? dynamic_cast<SettingsTabs*> (box->getChildComponent (0)) : nullptr;
        if (tabs == nullptr)
        {
            ADD_FAILURE() << "no settings call-out";
            return {};
        }

        tabs->showTab (Editions::facts (edition).view == Editions::View::all ? 4 : 1);

        juce::StringArray labels;
        for (auto* row : tabs->getPage()->getRows())
            labels.add (row->label->getText());
        return labels;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
};
} // namespace

TEST_F (WithoutSystemAudio, BuildHasNoCaptureBackend)
{
    EXPECT_EQ (SystemAudioCaptureBackend::create(), nullptr);
    EXPECT_FALSE (SystemAudioCapture::isSupported());
}

TEST_F (WithoutSystemAudio, StandaloneOffersNoCaptureAndKeepsTheStoredChoice)
{
    struct Case
    {
        Edition edition;
        const char* stored; // nullptr: a first start, nothing restored
        const char* saved;
    };

    const Case cases[] {
        {Edition::Suite, nullptr, "1"},
        {Edition::Suite, "1", "1"},
        {Edition::Suite, "0", "0"},
        {Edition::Levels, "1", "1"},
        {Edition::Spectrum, "0", "0"},
        {Edition::Gonio, nullptr, "1"},
        {Edition::Spectrogram, "1", "1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (Editions::facts (c.edition).name) + ", sysAudio " + (c.stored != nullptr ? c.stored : "(absent)"));

        auto processor = makeProcessor (standalone, c.edition);
        if (c.stored != nullptr)
            restore (*processor, c.stored);

        EXPECT_FALSE (processor->sysAudioActive.load());
        EXPECT_EQ (processor->capture, nullptr);

        {
            VarnelAudioProcessorEditor editor (*processor);
            EXPECT_EQ (editor.systemButton.getParentComponent(), nullptr);

            const auto labels = mainPageLabels (editor, c.edition);
            EXPECT_TRUE (labels.contains ("Output gain")) << "the header's controls are on the page: " << labels.joinIntoString (" | ");
            EXPECT_FALSE (labels.contains ("System audio")) << labels.joinIntoString (" | ");
        }

        // The choice outlives the editor and a save and restore, for a build that captures.
        EXPECT_EQ (savedChoice (*processor), c.saved);
        auto next = makeProcessor (standalone, c.edition);
        restore (*next, c.saved);
        EXPECT_EQ (savedChoice (*next), c.saved);
        EXPECT_FALSE (next->sysAudioActive.load());
    }
}
