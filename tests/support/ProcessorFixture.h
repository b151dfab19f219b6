#pragma once

#include "TemporaryHome.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

/**
    A test fixture with one processor, made under a temporary HOME with the
    first palette applied, for views and other parts that work on it.

    A fixture deriving from it calls its SetUp() first (inside
    ASSERT_NO_FATAL_FAILURE) and keeps its own members, which are destroyed
    before the processor, the processor before the home folder.
*/
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    /** Sets a parameter to a plain (not normalised) value, as a host would. */
    void set (const char* id, float value);

    juce::ScopedJuceInitialiser_GUI juceInit;
    TemporaryHome home;
    std::unique_ptr<VarnelAudioProcessor> processor;
};
