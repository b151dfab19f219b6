#pragma once

#include "engine/PluginProcessor.h"

#include <memory>

/** A processor of the edition made as the given kind of build (standalone, a plug-in format, ...) makes it. */
std::unique_ptr<VarnelAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type, Edition edition = Edition::Suite);
