// Writes the seed corpora of Lv2StateFuzz and Vst3StateFuzz from the built
// modules, into <folder>/Lv2StateFuzz and <folder>/Vst3StateFuzz (the folder
// is tests/fuzz/corpus):
// - the state that a new instance saves;
// - each chunk of the StateChunkFuzz corpus as the format stores it, and the
//   state that the plug-in saves once it restored that;
// - the initial state with parameter values out of range or off the steps;
// - for VST3 the state with the host's bypass on;
// - forged states: for LV2 state strings of sizes that their text cannot
//   hold; for VST3 private data of a size that does not fit, private data
//   whose counts would have the decoder run for minutes, take memory without
//   bound or overflow, trees nested deep, and the host's bypass on behind
//   processor chunks that the plug-in refuses.

#include "FuzzChecks.h"
#include "Lv2StateHost.h"
#include "Vst3StateHost.h"

#include "engine/VarnelState.h"
#include "tests/support/RefusedChunks.h"
#include "tests/support/Vst3StateLayout.h"

#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

namespace
{
using Seeds = std::vector<std::pair<juce::String, juce::MemoryBlock>>;

juce::MemoryBlock text (const char* characters)
{
    return {characters, std::strlen (characters)};
}

Seeds forgedVst3 (const juce::MemoryBlock& initial, const juce::MemoryBlock& chunk)
{
    using namespace vst3state;

    // The initial state with a private data size one byte more than fits
    // between the eight bytes that open the data and the size itself.
    const auto oversized = withPrivateDataSize (initial, mostPrivateDataIn (initial.getSize()) + 1);

    // The tree of as many properties has no processor chunk in front: 38
    // bytes in all. Trees nested 12,000 deep keep the seed within the
    // fuzzer's longest input.
    const auto bypassed = privateDataOf (privateTree (true));
    Seeds seeds {{"bypassed", withPrivateData (chunk, bypassed)},
                 {"private-data-size-over", oversized},
                 {"private-data-property-count", withPrivateData ({}, mostProperties())},
                 {"private-data-array-count", withPrivateData (chunk, mostArrayElements())},
                 {"private-data-children-count", withPrivateData (chunk, mostChildren())},
                 {"private-data-nested", withPrivateData (chunk, nestedTrees (12000))}};

    for (const auto& [what, refused] : refusedChunks())
        seeds.emplace_back (juce::String ("refused-") + what + "-bypassed", withPrivateData (refused, bypassed));

    return seeds;
}

Seeds forgedLv2()
{
    Seeds seeds;
    for (const auto& forged : forgedLv2StateStrings)
        seeds.emplace_back (juce::String ("state-string-") + forged.what, text (forged.text));

    return seeds;
}

/** The seeds of one format that its host makes of the initial state and the
    chunk corpus. */
Seeds fromChunks (PluginStateHost& host, const juce::Array<juce::File>& chunks)
{
    const auto initial = host.save();
    Seeds seeds {{"initial", initial}};

    for (const auto& file : chunks)
    {
        juce::MemoryBlock chunk;
        fuzzchecks::check (file.loadFileAsData (chunk));
        const auto stored = host.stateAround (chunk);
        seeds.emplace_back ("chunk-" + file.getFileNameWithoutExtension(), stored);

        fuzzchecks::check (host.restore (initial.getData(), initial.getSize()));
        host.restore (stored.getData(), stored.getSize());

        if (const auto saved = host.save(); saved != stored && saved != initial)
            seeds.emplace_back ("saved-" + file.getFileNameWithoutExtension(), saved);
    }

    // The initial state with a value that its parameter cannot hold: out of
    // its range, or between a choice's items.
    const auto initialChunk = host.chunkOf (initial.getData(), initial.getSize());
    fuzzchecks::check (initialChunk.has_value());

    for (const auto& [id, value] : {std::pair {"channelMode", "5.0"}, {"inputGain", "60"}, {"channelMode", "0.8"}})
    {
        const auto state = VarnelState::xmlFromChunk (initialChunk->getData(), (int) initialChunk->getSize());
        fuzzchecks::check (state != nullptr && state->getChildByAttribute ("id", id) != nullptr);
        state->getChildByAttribute ("id", id)->setAttribute ("value", value);

        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*state, chunk);
        seeds.emplace_back (juce::String ("value-") + id + "-" + value, host.stateAround (chunk));
    }

    return seeds;
}

void write (const juce::File& folder, const Seeds& seeds)
{
    fuzzchecks::check (folder.createDirectory());

    for (const auto& [name, data] : seeds)
        fuzzchecks::check (folder.getChildFile (name + ".state").replaceWithData (data.getData(), data.getSize()));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <corpus folder>\n";
        return 2;
    }

    fuzzchecks::useTemporaryHome();
    setenv ("DISPLAY", "none", 1);

    const auto corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto chunks = corpus.getChildFile ("StateChunkFuzz").findChildFiles (juce::File::findFiles, false, "*.chunk");
    fuzzchecks::check (!chunks.isEmpty());

    Lv2StateHost lv2 (juce::File (VARNEL_LV2_MODULE));
    auto lv2Seeds = fromChunks (lv2, chunks);
    const auto lv2Forged = forgedLv2();
    lv2Seeds.insert (lv2Seeds.end(), lv2Forged.begin(), lv2Forged.end());
    write (corpus.getChildFile ("Lv2StateFuzz"), lv2Seeds);

    Vst3StateHost vst3 (juce::File (VARNEL_VST3_MODULE));
    auto vst3Seeds = fromChunks (vst3, chunks);
    const auto& initial = vst3Seeds.front().second;
    const auto initialChunk = vst3.chunkOf (initial.getData(), initial.getSize());
    fuzzchecks::check (initialChunk.has_value());
    const auto vst3Forged = forgedVst3 (initial, *initialChunk);
    vst3Seeds.insert (vst3Seeds.end(), vst3Forged.begin(), vst3Forged.end());
    write (corpus.getChildFile ("Vst3StateFuzz"), vst3Seeds);
    return 0;
}
