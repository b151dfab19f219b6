#pragma once

#include <atomic>

/**
    The user's theme choice, shared by every edition and instance.
*/
namespace ThemePreference
{
/** The theme index last read or written; -1 for none. */
inline std::atomic<int> current {-1};

/** Raised each time a choice is written. */
inline std::atomic<int> generation {0};

/** Reads the stored choice into current and returns it (0 ... 3, or -1). */
int load();
} // namespace ThemePreference
