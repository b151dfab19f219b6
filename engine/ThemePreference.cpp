#include "ThemePreference.h"

namespace ThemePreference
{
int load()
{
    // No preference is stored yet: the theme parameter keeps its own value.
    current = -1;
    return -1;
}
} // namespace ThemePreference
