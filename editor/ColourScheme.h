#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The panels' palette: the thirteen house colours followed by black and the panel
    background, line and accent colours. One object serves every open editor in the process,
    reached through juce::SharedResourcePointer<ColourScheme>; it never changes once built. */
class ColourScheme
{
public:
    static constexpr int num_colours = 17;

    /** Roles of the colours past the house colours. */
    enum Index
    {
        house_accent = 0,
        inner_area = 13,
        background = 14,
        lines_and_text = 15,
        accent = 16
    };

    ColourScheme();

    std::array<juce::Colour, num_colours> colours;
};
