/*
 * Builds the shared palette by copying the house colours in first, then setting the four panel
 * roles past them, with the accent repeating house colour 0.
 */
#include "editor/ColourScheme.h"

#include "lookandfeel/BrosquelLook.h"

#include <algorithm>

namespace
{
    constexpr juce::uint32 panel_background_argb = 0xFF232323;
}

ColourScheme::ColourScheme()
{
    const auto& house = qlum::gui::house_palette();
    std::copy (house.begin(), house.end(), colours.begin());

    colours[inner_area] = juce::Colours::black;
    colours[background] = juce::Colour (panel_background_argb);
    colours[lines_and_text] = juce::Colours::white;
    colours[accent] = colours[house_accent];
}
