/*
 * Builds the fixture's processor once its home folder is known to exist.
 */
#include "ProcessorFixture.h"

#include "style/Theme.h"

void ProcessorFixture::SetUp()
{
    ASSERT_TRUE (home.folder.isDirectory());

    Theme::applyPalette (Theme::paletteFor (0));
    processor = std::make_unique<VarnelAudioProcessor>();
}

void ProcessorFixture::set (const char* id, float value)
{
    auto* p = processor->apvts.getParameter (id);
    // An unknown id ends the call here, before the null pointer is used.
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
