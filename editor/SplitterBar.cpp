/*
 * Turns drags on a bar into signed steps for its owner: mouseDown stores the pointer's position
 * along the axis dir selects, and each mouseDrag passes onDrag the distance since the previous
 * event.
 */
#include "SplitterBar.h"

#include "../style/Theme.h"

SplitterBar::SplitterBar (Dir direction) :
    dir (direction)
{
    setMouseCursor (dir == Dir::vertical ? juce::MouseCursor::LeftRightResizeCursor
                                         : juce::MouseCursor::UpDownResizeCursor);
}

SplitterBar::~SplitterBar() = default;

int SplitterBar::coordinate (const juce::MouseEvent& e) const
{
    const auto screen = e.getScreenPosition();
    return dir == Dir::vertical ? screen.x : screen.y;
}

void SplitterBar::mouseDown (const juce::MouseEvent& e)
{
    lastPos = coordinate (e);
}

void SplitterBar::mouseDrag (const juce::MouseEvent& e)
{
    const int c = coordinate (e);

    if (onDrag)
        onDrag (c - lastPos);

    // Steps count from the last event, not from the press: positions 100, 104, 101 report 4, then
    // -3.
    lastPos = c;
}

void SplitterBar::paint (juce::Graphics& g)
{
    g.setColour (isMouseOverOrDragging() ? Theme::accent.withAlpha ((juce::uint8) 0x80)
                                         : Theme::panelEdge.withAlpha ((juce::uint8) 0x99));

    const auto w = (float) getWidth(), h = (float) getHeight();

    // The grip is 2 pixels thick and spans the middle half of the bar.
    if (dir == Dir::vertical)
        g.fillRoundedRectangle ((w - 2.0f) / 2.0f, h / 4.0f, 2.0f, h / 2.0f, 1.0f);
    else
        g.fillRoundedRectangle (w / 4.0f, (h - 2.0f) / 2.0f, w / 2.0f, 2.0f, 1.0f);
}
