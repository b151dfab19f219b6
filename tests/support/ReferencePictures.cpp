/*
 * Checks a rendered picture pixel by pixel against a stored PNG, or stores it as that PNG when
 * asked. matches() finds the file and writes or loads it, then leaves the comparing to alike(),
 * which also works alone on two images in memory. alike() stops at once on a gross difference, but
 * counts the small ones and judges them at the end.
 */
#include "ReferencePictures.h"

#include <cstdlib>

#ifndef VARNEL_REFERENCES_DIR
#define VARNEL_REFERENCES_DIR "tests/references"
#endif

namespace referencepictures
{
::testing::AssertionResult matches (const juce::Image& picture, const juce::String& name, int tolerance, double edgeShare, int edgeTolerance)
{
    const auto file = juce::File (VARNEL_REFERENCES_DIR).getChildFile (name + ".png");

    // Only the variable's presence is tested, so an empty value also switches to writing.
    if (std::getenv ("VARNEL_WRITE_REFERENCES") != nullptr)
    {
        // A FileOutputStream starts at the end of an existing file, so without this the new PNG
        // would land behind the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream (picture, out))
            return ::testing::AssertionFailure() << "cannot write " << file.getFullPathName();

        return ::testing::AssertionSuccess();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (file);
    if (!reference.isValid())
        return ::testing::AssertionFailure() << "no reference " << file.getFullPathName();

    return alike (picture, reference, name, tolerance, edgeShare, edgeTolerance);
}

::testing::AssertionResult alike (const juce::Image& picture, const juce::Image& reference, const juce::String& name, int tolerance, double edgeShare, int edgeTolerance)
{
    if (reference.getBounds() != picture.getBounds())
        return ::testing::AssertionFailure() << name << ": size " << picture.getBounds().toString() << ", reference " << reference.getBounds().toString();

    int edges = 0, worst = 0;
    juce::Point<int> worstAt;

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto a = picture.getPixelAt (x, y), b = reference.getPixelAt (x, y);
            const int d = std::max ({std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                     std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha())});
            if (d > worst)
            {
                worst = d;
                worstAt = {x, y};
            }

            // Returns at the first such pixel in row order, which need not be the worst in the
            // picture.
            if (d > edgeTolerance)
                return ::testing::AssertionFailure() << name << ": pixel " << x << ", " << y << " differs by " << d;

            edges += d > tolerance ? 1 : 0;
        }

    // The cast rounds down: at a share of 0.002, 64 by 64 pixels give 8.192, so 8 may differ,
    // while 20 by 20 give 0.8, so none may.
    const int allowed = (int) (edgeShare * picture.getWidth() * picture.getHeight());
    if (edges > allowed)
        return ::testing::AssertionFailure() << name << ": " << edges << " pixels differ by more than " << tolerance << " (at most " << allowed
                                             << " may); the worst by " << worst << " at " << worstAt.toString();

    return ::testing::AssertionSuccess();
}
} // namespace referencepictures
