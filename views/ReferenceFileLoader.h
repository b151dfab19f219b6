#pragma once

#include "ReferenceCurveEngine.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/**
    Analyses dropped audio files into references on a background thread, so
    that the window goes on drawing and answering meanwhile.

    Only the newest file counts: loading another cancels the analysis of the
    one before, so does cancel(), and destroying the loader cancels the
    analysis under way and waits for it to stop. When the newest file gives
    a reference, onLoaded receives it on the message thread; a file that
    gives none calls nothing.

    Message thread only.
*/
class ReferenceFileLoader
{
public:
    ReferenceFileLoader() = default;
    ~ReferenceFileLoader();

    /** Starts analysing a file, in place of any file before it. */
    void load (const juce::File& file);

    /** Cancels the analysis under way: its file gives nothing. */
    void cancel();

    /** True from load() until the file's analysis has ended and its reference, if any, has been handed on. */
    bool isLoading() const noexcept { return loading; }

    std::function<void (const ReferenceCurveEngine&)> onLoaded;

private:
    class Analysis;

    /** Called on the message thread when the analysis of the file loaded as number has ended. */
    void analysed (int number, const ReferenceCurveEngine* reference);

    int newest = 0;
    bool loading = false;
    std::unique_ptr<juce::ThreadPool> pool; // made at the first load

    JUCE_DECLARE_WEAK_REFERENCEABLE (ReferenceFileLoader)
    JUCE_DECLARE_NON_COPYABLE (ReferenceFileLoader)
};
