#include "SettingsFile.h"

#include "VarnelState.h"

namespace SettingsFile
{
namespace
{
bool isReadable (const juce::File& file, const juce::StringArray& xmlKeys)
{
    if (!file.exists())
        return true;

    const auto xml = VarnelState::readDocument (file);

    if (xml == nullptr)
        return false;

    // A value as PropertiesFile takes it from its "VALUE" element: the
    // element inside, written on one line, or else the "val" attribute.
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (!xmlKeys.contains (value->getStringAttribute ("name")))
            continue;

        const auto* inner = value->getFirstChildElement();
        const auto text = inner != nullptr ? inner->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                           : value->getStringAttribute ("val");

        if (text.isNotEmpty() && VarnelState::parseDocument (text) == nullptr)
            return false;
    }

    return true;
}
} // namespace

bool setAsideIfUnreadable (const juce::File& file, const juce::StringArray& xmlKeys)
{
    return isReadable (file, xmlKeys) || file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable"));
}
} // namespace SettingsFile
