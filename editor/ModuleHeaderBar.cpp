/*
 * Draws a panel's title strip. The background and the square marker are painted directly, and the
 * title is a child label that resized() places to the right of the marker column.
 */
#include "editor/ModuleHeaderBar.h"

namespace
{
    constexpr int marker_margin = 4;
    constexpr int title_margin = 2;
    constexpr float title_height = 14.0f;
}

ModuleHeaderBar::ModuleHeaderBar (const juce::String& title)
{
    title_label.setText (title, juce::dontSendNotification);
    title_label.setJustificationType (juce::Justification::left);
    title_label.setFont (juce::Font (title_height, juce::Font::plain));
    title_label.setColour (juce::Label::textColourId, colour_scheme->colours[ColourScheme::lines_and_text]);
    addAndMakeVisible (title_label);
}

ModuleHeaderBar::~ModuleHeaderBar() = default;

void ModuleHeaderBar::paint (juce::Graphics& g)
{
    const auto& colours = colour_scheme->colours;
    g.fillAll (colours[ColourScheme::background]);

    // With marker_size at 14 the square is 10 px wide, so a 20 px bar centres it at y 5.
    const int side = marker_size - marker_margin;
    // Integer division on purpose: a bar lower than the marker keeps it at the top edge.
    const int top = (getHeight() - side) / 2;
    g.setColour (colours[ColourScheme::lines_and_text]);
    g.fillRect (marker_margin, top, side, side);
}

void ModuleHeaderBar::resized()
{
    const auto inner = getLocalBounds().reduced (title_margin);
    // The label starts title_margin past the marker column. Its width is the inset width minus the
    // column, floored at zero for a very narrow bar.
    title_label.setBounds (title_margin + marker_size, title_margin,
                           juce::jmax (0, inner.getWidth() - marker_size), inner.getHeight());
}
