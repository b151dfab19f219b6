#pragma once

#include <juce_core/juce_core.h>

/** True for a regular file, or a link to one. Files from outside are opened
    only when this holds: opening a FIFO, a device or a socket can block. */
bool isRegularFile (const juce::File& file);
