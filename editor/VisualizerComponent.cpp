#include "editor/VisualizerComponent.h"

#include <cmath>

namespace
{
    /** The display sits this far inside every edge of the panel. */
    constexpr int display_margin = 8;
    /** The first bar starts this far right of the display's left edge, a row's bars this far
        below its top. */
    constexpr int bar_inset_x = 1;
    constexpr int bar_inset_y = 2;
    /** Space between neighbouring bars, and between the rows. */
    constexpr int bar_spacing = 2;
    constexpr int row_spacing = 4;

    /** Slightly below 256, so that only a full level reaches an alpha of 255 and a level of 0.5
        gives 127. */
    constexpr float alpha_scale = 255.996f;

    constexpr juce::uint8 glare_alpha = 0x19;
}

VisualizerComponent::VisualizerComponent (OrvessandreAudioProcessor& p) : processor (p) {}

VisualizerComponent::~VisualizerComponent() = default;

VisualizerComponent::BarLayout VisualizerComponent::BarLayout::of (int width, int height, float harmonics)
{
    BarLayout layout;
    const int display_width = width > 2 * display_margin ? width - 2 * display_margin : 0;
    const int display_height = juce::jmax (0, height - 2 * display_margin);
    layout.display = { display_margin, display_margin, display_width, display_height };

    // Never more bars than an engine has levels to read.
    layout.num_bars = juce::jlimit (0, DroneSynthEngine::max_partials, juce::roundToInt (harmonics));

    if (layout.num_bars > 0)
    {
        layout.row_height = display_height / num_rows;
        layout.bar_max = juce::jmax (0, layout.row_height - row_spacing);
        layout.step = display_width / layout.num_bars;
        layout.bar_width = juce::jmax (0, layout.step - bar_spacing);
    }

    return layout;
}

juce::Rectangle<int> VisualizerComponent::BarLayout::bar (int row, int index, float level) const
{
    const int row_top = display.getY() + bar_inset_y + row * row_height;
    const int gap = (int) ((1.0f - level) * (float) bar_max);
    return { display.getX() + bar_inset_x + index * step, row_top + gap, bar_width, juce::jmax (0, bar_max - gap) };
}

float VisualizerComponent::bar_level (float partial_level)
{
    const float magnitude = std::abs (partial_level);

    if (std::isnan (magnitude))
        return 0.0f;

    return juce::jmin (1.0f, magnitude);
}

juce::uint8 VisualizerComponent::bar_alpha (float level)
{
    // The framework's own float conversion rounds, which would make 0.5 an alpha of 128.
    if (! (level > 0.0f))
        return 0;

    if (level >= 1.0f)
        return 255;

    return (juce::uint8) (level * alpha_scale);
}

void VisualizerComponent::paint (juce::Graphics& g)
{
    const auto& colours = colour_scheme->colours;
    g.fillAll (colours[ColourScheme::background]);

    const auto layout = BarLayout::of (getWidth(), getHeight(), processor.parameter_value (parameter_slot::num_harmonics));
    const auto& display = layout.display;

    if (display.isEmpty())
        return;

    g.setColour (colours[ColourScheme::inner_area]);
    g.fillRect (display);

    const auto bar_colour = colours[ColourScheme::accent];

    for (int row = 0; row < BarLayout::num_rows; ++row)
    {
        const auto& levels = processor.drone_engines[(size_t) row]->partial_levels;

        for (int index = 0; index < layout.num_bars; ++index)
        {
            const float level = bar_level (levels[(size_t) index].load (std::memory_order_relaxed));
            g.setColour (bar_colour.withAlpha (bar_alpha (level)));
            g.fillRect (layout.bar (row, index, level));
        }
    }

    // From the display's top-right corner, fading out at its centre.
    const juce::ColourGradient glare (juce::Colours::white.withAlpha (glare_alpha),
                                      (float) display.getRight(), (float) display.getY(),
                                      juce::Colours::transparentWhite,
                                      (float) (display.getWidth() / 2 + display.getX()),
                                      (float) (display.getHeight() / 2 + display.getY()), false);
    g.setGradientFill (glare);
    g.fillRect (display);
}

void VisualizerComponent::resized() {}
