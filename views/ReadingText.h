#pragma once

#include <juce_core/juce_core.h>

/**
    How the views write a number that the user reads: fixed notation with a
    given number of decimals, rounded to nearest. A value that rounds to zero
    is written as zero without a sign ("0.0", never "-0.0"); a signed reading
    can ask for "+" before a value above zero.
*/
namespace ReadingText
{
/** Writes the value into [begin, end) and returns one past its last
    character (no terminating zero); writes nothing when it does not fit. */
char* write (char* begin, char* end, double value, int decimals, bool plusSign = false) noexcept;

/** The value as write() writes it. */
juce::String of (double value, int decimals, bool plusSign = false);
} // namespace ReadingText
