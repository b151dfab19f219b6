// The built Suite, run as a user would: on an X screen with a test tone at its
// JACK input (scripts/screenshot). The screenshot must show the window with
// its header and the tone's peak in the spectrum at the tone's frequency, and
// the program must quit cleanly when its window is closed. Settings files
// that JUCE cannot read safely are set aside, and the Suite starts all the
// same.

#include "ScreenshotRun.h"
#include "editor/EditorLayout.h"
#include "views/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
constexpr float toneHz = 1000.0f;
constexpr int editorW = 1200, editorH = 660;

} // namespace

TEST (SuiteEndToEnd, ShowsTheTonePeakWhereItBelongsAndQuitsCleanly)
{
    const e2e::TemporaryFolder temporary;
    const auto shot = e2e::takeScreenshot ("suite", temporary.folder.getChildFile ("suite.png"),
                                           {{"VARNEL_TONE_HZ", juce::String (toneHz).toStdString()}});
    ASSERT_TRUE (shot.ran) << shot.output;
    SCOPED_TRACE (shot.output.toStdString());

    // The window: the editor at its default size inside the window's frame.
    ASSERT_EQ (shot.editor().getWidth(), editorW) << "window " << shot.window.getWidth() << " x " << shot.window.getHeight();
    ASSERT_EQ (shot.editor().getHeight(), editorH);
    const auto editor = shot.editor().getPosition();

    const auto& image = shot.image;
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 1920);

    // The header shows the white "VARNEL" title beside the logo.
    int white = 0;
    for (int y = editor.y + 10; y < editor.y + 50; ++y)
        for (int x = editor.x + 72; x < editor.x + 240; ++x)
            white += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
    EXPECT_GT (white, 100) << "no title in the header";

    // The spectrum: the highest point of the curve lies at the tone.
    const auto pane = EditorLayout::full (editorW, editorH, {}, false).spectrum + editor;
    const auto g = SpectrumGeometry::make ((float) pane.getWidth(), (float) pane.getHeight(), 20.0f, 20000.0f, -84.0f);

    const auto curve = e2e::curveShape (image, pane, g);
    EXPECT_NEAR (curve.peakX, g.xOf (toneHz), 3.0) << "peak at " << g.freqAt ((float) curve.peakX) << " Hz";
    EXPECT_GT (curve.typicalTop - curve.peakTop, 40) << "the tone does not stand out of the spectrum";
}

TEST (SuiteEndToEnd, StartsWithDefaultsBesideSettingsFilesThatCannotBeReadSafely)
{
    const e2e::TemporaryFolder temporary;
    const auto home = temporary.folder.getChildFile ("home");

    // JUCE's parser loops for ever on this: a processing instruction followed
    // by text inside the root element.
    const juce::String hanging = "<PROPERTIES><?pi?>text</PROPERTIES>";
    const auto wrapperSettings = home.getChildFile (".config/Varnel Suite.settings");
    const auto themePreference = home.getChildFile (".config/Morvel Media/Varnel.settings");

    for (const auto& file : {wrapperSettings, themePreference})
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (hanging));
    }

    const auto shot = e2e::takeScreenshot ("suite", temporary.folder.getChildFile ("suite.png"),
                                           {{"VARNEL_SHOT_HOME", home.getFullPathName().toStdString()}});
    // The window opens with the editor at its default width (the wrapper's
    // default set-up mutes the input and says so in a bar above the editor).
    ASSERT_TRUE (shot.ran) << shot.output;
    EXPECT_EQ (shot.editor().getWidth(), editorW) << "window " << shot.window.toString();

    // Both files are kept aside as they were; the wrapper saved its state anew.
    for (const auto& file : {wrapperSettings, themePreference})
        EXPECT_EQ (file.getSiblingFile (file.getFileName() + ".unreadable").loadFileAsString(), hanging) << file.getFullPathName();

    const auto saved = juce::parseXML (wrapperSettings);
    ASSERT_NE (saved, nullptr);
    EXPECT_NE (saved->getChildByAttribute ("name", "filterState"), nullptr);
}
