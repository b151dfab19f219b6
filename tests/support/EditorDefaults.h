#pragma once

/**
    Puts back what an editor reads when it opens, so that each editor test
    starts as a fresh process would: the environment variables the editor
    obeys are removed, no theme choice is remembered and the first palette
    is applied.
*/
void resetEditorDefaults();
