/*
 * Clears process-wide state, both environment variables and static theme data, that would
 * otherwise carry over between tests.
 */
#include "EditorDefaults.h"

#include "engine/ThemePreference.h"
#include "style/Theme.h"

#include <cstdlib>

void resetEditorDefaults()
{
    for (const char* name : {"MORVEL_UI_SCALE", "VARNEL_THEME", "VARNEL_PRESET"})
        unsetenv (name);

    ThemePreference::current = -1;
    Theme::applyPalette (Theme::paletteFor (0));
}
