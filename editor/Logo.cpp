/*
 * Turns an SVG text held in the program into a Drawable in the caller's colour.
 */
#include "Logo.h"

#include <cstring>

namespace Logo
{
const char* svg() noexcept
{
    // The bars are 240 apart and share one foot: 520 + 1008, 760 + 768 and 1000 + 528 all give
    // 1528.
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048" width="2048" height="2048">
  <circle cx="1024" cy="1024" r="940" fill="none" stroke="#010101" stroke-width="110"/>
  <rect x="464" y="520" width="160" height="1008" rx="40" fill="#010101"/>
  <rect x="704" y="760" width="160" height="768" rx="40" fill="#010101"/>
  <rect x="944" y="1000" width="160" height="528" rx="40" fill="#010101"/>
  <rect x="1184" y="760" width="160" height="768" rx="40" fill="#010101"/>
  <rect x="1424" y="520" width="160" height="1008" rx="40" fill="#010101"/>
</svg>)svg";
}

std::unique_ptr<juce::Drawable> create (juce::Colour text)
{
    const char* data = svg();
    auto drawable = juce::Drawable::createFromImageData (data, std::strlen (data));

    // Data that cannot be parsed gives null, which is passed on to the caller.
    if (drawable != nullptr)
        drawable->replaceColour (placeholder, text);

    return drawable;
}
} // namespace Logo
