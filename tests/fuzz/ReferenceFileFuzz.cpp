// Drops arbitrary bytes as a reference file under each name the drop
// accepts: nothing may crash, a refused file must change nothing, and an
// accepted one must give finite levels and a loudness or none. An analysis
// still under way after a second is cancelled, as a newer drop or closing
// the view cancels it: the cancel must reach the reader wherever it is, even
// one decoding a whole stream as it opens (libFuzzer's timeout), and the
// cancelled drop must change nothing.

#include "FuzzChecks.h"

#include "views/ReferenceCurveEngine.h"

#include <cmath>
#include <cstdint>

using namespace fuzzchecks;

namespace
{
struct Instance
{
    ReferenceCurveEngine reference;
    const juce::File folder = juce::File::createTempFile ("reference");
};

// Never destroyed: JUCE's own statics may be gone when the fuzzer exits.
Instance& instance()
{
    static auto* i = new Instance();
    return *i;
}

void checkDrop (ReferenceCurveEngine& ref, const juce::File& file, double cancelAt)
{
    ref.applyFactory (1, "Pink");
    const auto before = ref.curve;

    if (!ref.loadFile (file, [cancelAt]
                       { return juce::Time::getMillisecondCounterHiRes() > cancelAt; }))
    {
        check (ref.curve == before && ref.name == "Pink" && ref.refLoudness == ReferenceCurveEngine::emptyDb);
        return;
    }

    check (ref.loaded && ref.name == "dropped");
    check (ref.refLoudness == ReferenceCurveEngine::emptyDb || std::isfinite (ref.refLoudness));
    for (float level : ref.curve)
        check (std::isfinite (level) && level >= -120.0f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    instance().folder.createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& [reference, folder] = instance();
    const double cancelAt = juce::Time::getMillisecondCounterHiRes() + 1000.0;

    for (auto* extension : {".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg"})
    {
        const auto file = folder.getChildFile (juce::String ("dropped") + extension);
        check (file.replaceWithData (data, size));
        checkDrop (reference, file, cancelAt);
        file.deleteFile();
    }

    return 0;
}
