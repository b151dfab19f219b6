/*
 * Builds a settings page by appending rows, then stacks them from top to bottom. The add functions
 * all go through addLabelRow, which gives the row its label; those with a widget pass it to
 * setControl, and the parameter-bound ones then attach it to the tree. Nothing is positioned while
 * rows are appended: sizeToRows adds up the heights, and the resulting size change runs resized,
 * which asks boundsFor where each row's parts go. resized and paint both step down from margin by
 * row height, so they must stay in step with each other and with sizeToRows.
 */
#include "SettingsPanel.h"

#include "../style/Fonts.h"
#include "../style/Theme.h"
#include "ToggleSwitch.h"

#include <algorithm>

SettingsPanel::SettingsPanel (juce::AudioProcessorValueTreeState& state) :
    apvts (state)
{
}

// Members are destroyed in reverse order of declaration, so the attachments let go of their
// controls before the rows delete them.
SettingsPanel::~SettingsPanel() = default;

juce::Colour SettingsPanel::textInk()
{
    return Theme::text;
}

juce::Colour SettingsPanel::dimInk()
{
    return Theme::textDim;
}

SettingsPanel::Row& SettingsPanel::addLabelRow (const juce::String& text, Ink colour, juce::Font font)
{
    // Each row is allocated separately and the array holds only its pointer, so the returned
    // reference stays valid as more rows are appended.
    auto* row = rows.add (new Row());
    row->label = std::make_unique<juce::Label> (juce::String(), text);
    // The function is kept, not just its colour, so that lookAndFeelChanged can ask for the colour
    // again.
    row->ink = colour;
    row->label->setColour (juce::Label::textColourId, colour());
    row->label->setFont (font);
    addAndMakeVisible (*row->label);
    return *row;
}

template <typename ControlType>
ControlType& SettingsPanel::setControl (Row& row, std::unique_ptr<ControlType> control)
{
    // Taken before the move, which leaves control null; returning the concrete type lets callers
    // configure the widget.
    auto& ref = *control;
    row.control = std::move (control);
    addAndMakeVisible (ref);
    return ref;
}

SettingsPanel::Row& SettingsPanel::addRow (const juce::String& label)
{
    return addLabelRow (label, textInk, Fonts::sans (12.5f));
}

SettingsPanel& SettingsPanel::addChoice (const juce::String& label, const juce::String& parameterId, const juce::StringArray& choices)
{
    auto& box = setControl (addRow (label), std::make_unique<juce::ComboBox>());
    box.addItemList (choices, 1);
    // The items must be in the box first, because the attachment selects the parameter's current
    // choice as it is constructed.
    comboAttachments.add (new juce::AudioProcessorValueTreeState::ComboBoxAttachment (apvts, parameterId, box));
    return *this;
}

SettingsPanel& SettingsPanel::addToggle (const juce::String& label, const juce::String& parameterId)
{
    auto& row = addRow (label);
    row.isToggle = true;
    auto& toggle = setControl (row, std::make_unique<ToggleSwitch>());
    // The switch does not turn this on itself; without it a click would leave the toggle state,
    // and so the parameter, unchanged.
    toggle.setClickingTogglesState (true);
    buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (apvts, parameterId, toggle));
    return *this;
}

SettingsPanel& SettingsPanel::addSlider (const juce::String& label, const juce::String& parameterId)
{
    auto& slider = setControl (addRow (label), std::make_unique<juce::Slider>());
    // The look-and-feel draws the value inside the bar.
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The attachment also gives the slider the parameter's range, so none is set here.
    sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (apvts, parameterId, slider));
    return *this;
}

SettingsPanel& SettingsPanel::addAction (const juce::String& label, const juce::String& buttonText, std::function<void()> onClick)
{
    auto& button = setControl (addRow (label), std::make_unique<juce::TextButton> (buttonText));
    button.onClick = std::move (onClick);
    return *this;
}

SettingsPanel& SettingsPanel::addSection (const juce::String& title)
{
    auto& row = addLabelRow (title.toUpperCase(), dimInk, Fonts::sans (10.5f, true));
    row.isSection = true;
    row.height = sectionHeight;
    return *this;
}

SettingsPanel& SettingsPanel::addNote (const juce::String& text, Ink colour)
{
    auto& row = addLabelRow (text, colour, Fonts::sans (11.5f));
    row.label->setJustificationType (juce::Justification::topLeft);
    row.isNote = true;
    row.height = noteHeight (text);
    return *this;
}

int SettingsPanel::noteHeight (const juce::String& text)
{
    // Rounds up to whole lines: 40 characters give 79 / 40 = 1 line and a height of 24, 41 give 80
    // / 40 = 2 lines and 38. Empty text still counts as one line.
    const int characters = text.length(); // code points
    const int lines = std::max (1, (characters + 39) / 40);
    return 14 * lines + 10;
}

void SettingsPanel::sizeToRows()
{
    int height = 2 * margin;

    for (const auto* row : rows)
        height += row->height;

    // The size change triggers resized, so this comes after the last append; a row added later has
    // no bounds until the next resize.
    setSize (pageWidth, height);
}

SettingsPanel::RowBounds SettingsPanel::boundsFor (const Row& row, int y)
{
    // The lowest 6 pixels of a row are the gap to the next one, so a standard row of 34 has 28
    // usable.
    const int h = row.height, inner = h - 6;

    if (row.isSection)
    {
        // The heading sits at the bottom of its space: in a row of 30 the text spans y + 8 to y +
        // 24, just above the rule that paint draws at y + 25.
        const int textHeight = std::min (inner, 16);
        return {{margin, y + inner - textHeight, 248, textHeight}, {}};
    }

    if (row.isNote)
        return {{margin, y, 248, inner}, {}};

    // For a height of 34 the switch cell starts at y + 4 and is 20 high, which centres it on the
    // 28-high label.
    if (row.isToggle)
        return {{margin, y, 130, inner}, {144, y + (h - 26) / 2, 44, 20}};

    return {{margin, y, 130, inner}, {142, y, 118, inner}};
}

void SettingsPanel::resized()
{
    int y = margin;

    for (auto* row : rows)
    {
        const auto bounds = boundsFor (*row, y);
        row->label->setBounds (bounds.label);

        if (row->control != nullptr)
            row->control->setBounds (bounds.control);

        y += row->height;
    }
}

void SettingsPanel::lookAndFeelChanged()
{
    for (auto* row : rows)
        row->label->setColour (juce::Label::textColourId, row->ink());
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x0b), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), 0.0f, 0.45f * (float) h, false));
    g.fillRect (getLocalBounds());

    g.setColour (Theme::panelEdge.withAlpha ((juce::uint8) 0x8c));
    int y = margin;

    for (const auto* row : rows)
    {
        // The width check skips the rule when the margins leave no room for it.
        if (row->isSection && w > 2 * margin)
            g.fillRect (margin, y + row->height - 5, w - 2 * margin, 1);

        y += row->height;
    }
}
