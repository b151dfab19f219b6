#pragma once

// Runs an application as a user would, through scripts/screenshot: on an X
// screen with a test tone at its JACK input, then closed with its close button.

#include "views/SpectrumGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace e2e
{
/** A folder in the temporary directory, removed with this object. */
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-e2e-" + juce::Uuid().toDashedString());
};

struct Screenshot
{
    /** The script ended well: the window appeared and the program quit cleanly. */
    bool ran = false;
    juce::String output;
    juce::Image image;
    /** The window on the screen, frame included. */
    juce::Rectangle<int> window;
    /** Every window on the screen when the picture was taken. */
    std::vector<juce::Rectangle<int>> windows;

    /** The editor on the screen: the window inside the frame that JUCE's
        standalone window draws itself (no window manager runs), a title bar
        over the editor within a resizable border. */
    juce::Rectangle<int> editor() const
    {
        constexpr int titleBar = 26, border = 4;
        return window.reduced (border).withTrimmedTop (titleBar);
    }
};

/** Runs scripts/screenshot for an edition ("suite", "levels", ...) with the
    given extra environment, the picture going to the file. */
inline Screenshot takeScreenshot (const std::string& edition, const juce::File& picture, const std::map<std::string, std::string>& environment = {})
{
    setenv ("VARNEL_TONE_CLIENT", VARNEL_TONE_CLIENT, 1);
    setenv ("VARNEL_APP", (juce::String (VARNEL_APP_DIR) + "/Varnel " + juce::String (edition).substring (0, 1).toUpperCase() + juce::String (edition).substring (1)).toRawUTF8(),
            1);
    for (const auto& [name, value] : environment)
        setenv (name.c_str(), value.c_str(), 1);

    Screenshot result;
    juce::ChildProcess run;
    if (run.start (juce::StringArray {"bash", VARNEL_SCREENSHOT_SCRIPT, juce::String (edition), picture.getFullPathName()}))
    {
        result.output = run.readAllProcessOutput();
        result.ran = run.waitForProcessToFinish (100000) && run.getExitCode() == 0;
    }

    for (const auto& entry : environment)
        unsetenv (entry.first.c_str());

    const auto rectangle = [] (const juce::String& line)
    {
        const auto v = juce::StringArray::fromTokens (line.trim(), " ", "");
        return v.size() == 4 ? juce::Rectangle<int> {v[0].getIntValue(), v[1].getIntValue(), v[2].getIntValue(), v[3].getIntValue()}
                             : juce::Rectangle<int>();
    };

    result.window = rectangle (picture.withFileExtension ("png.window").loadFileAsString());
    for (const auto& line : juce::StringArray::fromLines (picture.withFileExtension ("png.windows").loadFileAsString()))
        if (line.isNotEmpty())
            result.windows.push_back (rectangle (line));

    result.image = juce::ImageFileFormat::loadFrom (picture);
    return result;
}
/** Bright, as a trace, a bar or a curve is and as the grid, panel and background are not. */
inline bool bright (juce::Colour c)
{
    return std::max ({c.getRed(), c.getGreen(), c.getBlue()}) >= 110;
}

/** The spectrum curve seen in a pane of the picture: where its highest point
    lies and how high the curve typically stands (the median of its tops). */
struct CurveShape
{
    int peakX = -1, peakTop = 0, typicalTop = 0;
};

inline CurveShape curveShape (const juce::Image& image, juce::Rectangle<int> pane, const SpectrumGeometry& g)
{
    CurveShape shape;
    shape.peakTop = (int) g.bottom;
    std::vector<int> tops;

    for (int x = (int) g.areaX + 2; x < (int) (g.areaX + g.areaW) - 2; ++x)
    {
        int top = (int) g.bottom;
        for (int y = (int) SpectrumGeometry::plotY; y < (int) g.bottom; ++y)
        {
            if (bright (image.getPixelAt (pane.getX() + x, pane.getY() + y)))
            {
                top = y;
                break;
            }
        }

        tops.push_back (top);
        if (top < shape.peakTop)
        {
            shape.peakTop = top;
            shape.peakX = x;
        }
    }

    if (!tops.empty())
    {
        std::nth_element (tops.begin(), tops.begin() + (long) tops.size() / 2, tops.end());
        shape.typicalTop = tops[tops.size() / 2];
    }

    return shape;
}
} // namespace e2e
