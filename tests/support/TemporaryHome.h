#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

/**
    Points HOME at a new, empty temporary folder for its lifetime, so that
    settings and presets written by a test never reach the real home
    folder (JUCE's application-data folder is then HOME/.config). HOME is
    restored and the folder deleted at the end.
*/
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    /** The temporary home folder. */
    const juce::File folder;

private:
    std::optional<std::string> savedHome;
};
