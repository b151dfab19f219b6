/*
 * Formats into a local buffer first, so the sign is settled from the rounded digits before the
 * caller's range is touched.
 */
#include "ReadingText.h"

#include <algorithm>
#include <charconv>

namespace ReadingText
{
char* write (char* begin, char* end, double value, int decimals, bool plusSign) noexcept
{
    jassert (decimals >= 0);
    char digits[64];
    const auto [last, error] = std::to_chars (digits, digits + sizeof (digits), value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return begin;

    const char* first = digits;
    // Tests the rounded text, not the value: -0.04 at one decimal gives "-0.0", which loses its
    // minus below.
    const bool zero = std::all_of (digits, last, [] (char c)
                                   { return c == '-' || c == '0' || c == '.'; });
    if (zero && *first == '-')
        ++first;

    const bool plus = plusSign && !zero && value > 0.0;
    if ((last - first) + (plus ? 1 : 0) > end - begin)
        return begin;

    if (plus)
        *begin++ = '+';

    return std::copy (first, static_cast<const char*> (last), begin);
}

juce::String of (double value, int decimals, bool plusSign)
{
    // Holds the 64 digits write() can produce plus a sign; a longer number yields an empty string.
    char text[72];
    const auto* const last = write (text, text + sizeof (text), value, decimals, plusSign);
    return juce::String (text, (size_t) (last - text));
}
} // namespace ReadingText
