#include "ReferenceFileLoader.h"

/** The analysis of one file into a reference of its own, which it posts to the message thread when it ends. */
class ReferenceFileLoader::Analysis : public juce::ThreadPoolJob
{
public:
    Analysis (ReferenceFileLoader& owner, int fileNumber, const juce::File& fileToLoad) :
        juce::ThreadPoolJob ("Reference file"), loader (&owner), number (fileNumber), file (fileToLoad) {}

    JobStatus runJob() override
    {
        const bool analysed = reference->loadFile (file, [this]
                                                   { return shouldExit(); });

        // The loader may be gone by the time the message thread gets to this.
        juce::MessageManager::callAsync ([loader = loader, number = number, reference = analysed ? reference : nullptr]
                                         {
                                             if (loader != nullptr)
                                                 loader->analysed (number, reference.get()); });
        return jobHasFinished;
    }

private:
    const juce::WeakReference<ReferenceFileLoader> loader;
    const int number;
    const juce::File file;
    const std::shared_ptr<ReferenceCurveEngine> reference = std::make_shared<ReferenceCurveEngine>();
};

ReferenceFileLoader::~ReferenceFileLoader()
{
    // Cancels the analysis under way and waits for it to stop.
    pool.reset();
}

void ReferenceFileLoader::load (const juce::File& file)
{
    cancel();

    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (1);

    loading = true;
    pool->addJob (new Analysis (*this, newest, file), true);
}

void ReferenceFileLoader::cancel()
{
    // A result still on its way to the message thread is for an older number, and is dropped.
    ++newest;
    loading = false;

    if (pool != nullptr)
        pool->removeAllJobs (true, 0);
}

void ReferenceFileLoader::analysed (int number, const ReferenceCurveEngine* reference)
{
    if (number != newest)
        return;

    loading = false;

    if (reference != nullptr && onLoaded != nullptr)
        onLoaded (*reference);
}
