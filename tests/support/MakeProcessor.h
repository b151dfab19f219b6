#pragma once

#include "engine/PluginProcessor.h"

#include <memory>

/** A processor made as the given kind of build (standalone, a plug-in format, ...) makes it. */
std::unique_ptr<VarnelAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type);
