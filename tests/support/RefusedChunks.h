#pragma once

#include "../../engine/VarnelState.h"

#include <vector>

/** A processor chunk that the plug-in refuses, and what it is. */
struct RefusedChunk
{
    const char* what;
    juce::MemoryBlock bytes;
};

/** Processor chunks that a host may hand the plug-in although the plug-in
    refuses them: an empty one, another plug-in's (a binary XML block around
    a tree that is no parameter tree of this one), and a parameter tree of
    more markup than a document may hold. */
inline std::vector<RefusedChunk> refusedChunks()
{
    juce::XmlElement foreign ("PLUGIN_STATE");
    foreign.setAttribute ("version", 3);
    for (const auto* id : {"gain", "mix", "output"})
    {
        auto* param = foreign.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", 0.5);
    }

    juce::XmlElement overMarkup ("PARAMS");
    for (int i = 0; i < VarnelState::maxMarkup; ++i)
        overMarkup.createNewChildElement ("PARAM");

    std::vector<RefusedChunk> chunks {{"empty", {}}, {"another-plugins", {}}, {"over-markup-limit", {}}};
    juce::AudioProcessor::copyXmlToBinary (foreign, chunks[1].bytes);
    juce::AudioProcessor::copyXmlToBinary (overMarkup, chunks[2].bytes);
    return chunks;
}
