/*
 * Swaps HOME for a uniquely named temporary folder on construction and puts the earlier value back
 * on destruction, with an unset HOME kept as nullopt so that it ends up unset again rather than
 * empty.
 */
#include "TemporaryHome.h"

#include <cstdlib>

namespace
{
std::optional<std::string> environment (const char* name)
{
    // The text is copied because a later setenv may invalidate getenv's pointer.
    if (const char* value = std::getenv (name))
        return std::string (value);

    return std::nullopt;
}

void restore (const char* name, const std::optional<std::string>& value)
{
    if (value.has_value())
        setenv (name, value->c_str(), 1);
    else
        unsetenv (name);
}
} // namespace

TemporaryHome::TemporaryHome() :
    folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnel-home-" + juce::Uuid().toDashedString())),
    savedHome (environment ("HOME"))
{
    folder.createDirectory();
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    restore ("HOME", savedHome);
    folder.deleteRecursively();
}
