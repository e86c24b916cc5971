#include "editor/ColourScheme.h"

#include "lookandfeel/BrosquelLook.h"

namespace
{
    constexpr juce::uint32 panel_background_argb = 0xFF232323;
}

ColourScheme::ColourScheme()
{
    for (size_t i = 0; i < qlum::gui::house_palette_argb.size(); ++i)
        colours[i] = juce::Colour (qlum::gui::house_palette_argb[i]);

    colours[inner_area] = juce::Colours::black;
    colours[background] = juce::Colour (panel_background_argb);
    colours[lines_and_text] = juce::Colours::white;
    colours[accent] = colours[house_accent];
}
