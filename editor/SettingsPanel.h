#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/**
    One page of the settings call-out: a column of rows, each a label with one
    control (combo box, toggle switch, bar slider or text button), a section
    heading or a note.

    Controls are bound to their parameters through the tree's attachments, so
    a control and its parameter follow each other both ways while the page is
    open. Rows are only appended. A page factory appends its rows and then
    calls sizeToRows(). Message thread only.
*/
class SettingsPanel : public juce::Component
{
public:
    /** A label colour, read from the theme whenever the theme changes. */
    using Ink = juce::Colour (*)();

    /** The theme's text colour, for row labels, and its dim one, for headings. */
    static juce::Colour textInk();
    static juce::Colour dimInk();

    /** One row of the page. */
    struct Row
    {
        /** The row's label; for a heading or a note, its text. */
        std::unique_ptr<juce::Label> label;
        /** The colour of the label's text. */
        Ink ink = nullptr;
        /** The row's control; null in heading and note rows. Declared after
            the label, so it is destroyed first. */
        std::unique_ptr<juce::Component> control;
        bool isToggle = false;
        bool isSection = false;
        bool isNote = false;
        int height = rowHeight;
    };

    /** Where a row's label and control go. */
    struct RowBounds
    {
        juce::Rectangle<int> label, control;
    };

    static constexpr int pageWidth = 272;
    static constexpr int rowHeight = 34;
    static constexpr int sectionHeight = 30;
    static constexpr int margin = 12;

    explicit SettingsPanel (juce::AudioProcessorValueTreeState& state);
    ~SettingsPanel() override;

    /** Appends a standard row with its label and no control yet. */
    Row& addRow (const juce::String& label);

    /** A combo box of the choice names (item id = index + 1) bound to a choice parameter. */
    SettingsPanel& addChoice (const juce::String& label, const juce::String& parameterId, const juce::StringArray& choices);

    /** A toggle switch bound to a bool parameter. */
    SettingsPanel& addToggle (const juce::String& label, const juce::String& parameterId);

    /** A bar slider bound to a parameter. */
    SettingsPanel& addSlider (const juce::String& label, const juce::String& parameterId);

    /** A text button that runs the callable when clicked; no parameter. */
    SettingsPanel& addAction (const juce::String& label, const juce::String& buttonText, std::function<void()> onClick);

    /** A heading, shown in capitals, with a rule under it. */
    SettingsPanel& addSection (const juce::String& title);

    /** A note in the given colour, as high as its estimated line count needs. */
    SettingsPanel& addNote (const juce::String& text, Ink colour);

    /** Gives the page its size: 272 wide, the rows' heights plus 12 above and below. */
    void sizeToRows();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The labels take their colours from the theme as it is now. */
    void lookAndFeelChanged() override;

    const juce::OwnedArray<Row>& getRows() const noexcept { return rows; }

    /** Height of a note row: 14 per estimated line of 40 characters (code points), plus 10. */
    static int noteHeight (const juce::String& text);

    /** Label and control bounds of a row of the given kind and height whose top is y. */
    static RowBounds boundsFor (const Row& row, int y);

private:
    juce::AudioProcessorValueTreeState& apvts;
    juce::OwnedArray<Row> rows;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

    /** Appends a row holding only a label of the given text, colour and font. */
    Row& addLabelRow (const juce::String& text, Ink colour, juce::Font font);

    /** Makes the control the row's and shows it. */
    template <typename ControlType>
    ControlType& setControl (Row& row, std::unique_ptr<ControlType> control);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
