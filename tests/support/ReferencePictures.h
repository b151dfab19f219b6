#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

/**
    Compares a rendered picture with a reference PNG kept under
    tests/references. With VARNEL_WRITE_REFERENCES set in the environment the
    picture is written as the new reference instead.

    A picture matches when no channel of any pixel is more than
    `tolerance` away, except for at most `edgeShare` of the pixels (the
    anti-aliased edges of shapes, which another rasteriser may shade a little
    differently), which may be up to `edgeTolerance` away.
*/
namespace referencepictures
{
::testing::AssertionResult matches (const juce::Image& picture, const juce::String& name, int tolerance = 2,
                                    double edgeShare = 0.002, int edgeTolerance = 96);

/** Compares two pictures by the same rule; name tells them apart in a failure. */
::testing::AssertionResult alike (const juce::Image& picture, const juce::Image& reference, const juce::String& name, int tolerance = 2,
                                  double edgeShare = 0.002, int edgeTolerance = 96);
} // namespace referencepictures
