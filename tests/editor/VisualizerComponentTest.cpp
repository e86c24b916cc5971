/*
 * Tests the visualizer in two layers. BarLayout's geometry and the level and alpha mapping are
 * checked as plain functions against tables of cases. The rendered panel is checked by
 * snapshotting it over a ProcessorFixture whose engines' partial levels and harmonics value the
 * tests write directly. Pixel probes compare against the panel's colour scheme, and bars are
 * counted as runs of bright pixels along one line. The two picture tests also write PNG artefacts
 * at the panel's grid sizes.
 */
#include "editor/VisualizerComponent.h"
#include "processor/ProcessorFixture.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Layout = VisualizerComponent::BarLayout;
using Rect = juce::Rectangle<int>;

// NaN and infinity serve both as partial levels and as the stored harmonics count, as values a
// faulty host or engine could leave behind.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A panel whose display is 600 x 312: rows of 104 px and bars of at most 100 px.
constexpr int wide_width = 616, wide_height = 328;

TEST (VisualizerGeometry, BarsFromPanelSizeHarmonicsAndLevel)
{
    struct Case
    {
        const char* what;
        int width, height;
        float harmonics;
        int row, index;
        float level;
        Rect expected;
    };

    // Every case follows one pattern. A bar's x is 9 + index x step and its width is step - 2,
    // where step is the display width 600 divided by the bar count with the fraction dropped (37
    // for 16 bars, 18 for 32). Each row is 104 px tall starting at y 8, and a full bar spans 100
    // px from row top + 2. A lower level shortens the bar from the top, so its bottom stays on the
    // baseline: for row 2 at level 0.5 the top is 216 + 2 + 50 = 268 and the height is 50.
    const Case cases[] = {
        { "16 bars, step 37: the first", wide_width, wide_height, 16.0f, 0, 0, 1.0f, { 9, 10, 35, 100 } },
        { "16 bars, step 37: the second", wide_width, wide_height, 16.0f, 0, 1, 1.0f, { 46, 10, 35, 100 } },
        { "16 bars, step 37: the third", wide_width, wide_height, 16.0f, 0, 2, 1.0f, { 83, 10, 35, 100 } },
        { "32 bars, step 18", wide_width, wide_height, 32.0f, 0, 1, 1.0f, { 27, 10, 16, 100 } },
        { "16.4 still gives 16 bars", wide_width, wide_height, 16.4f, 0, 1, 1.0f, { 46, 10, 35, 100 } },
        { "half level: the lower half of the row", wide_width, wide_height, 16.0f, 0, 0, 0.5f, { 9, 60, 35, 50 } },
        { "third row", wide_width, wide_height, 16.0f, 2, 0, 0.5f, { 9, 268, 35, 50 } },
        { "silent: no height, on the baseline", wide_width, wide_height, 16.0f, 1, 3, 0.0f, { 120, 214, 35, 0 } },
        { "display too low for a bar", wide_width, 18, 16.0f, 0, 0, 1.0f, { 9, 10, 35, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Layout::of (c.width, c.height, c.harmonics).bar (c.row, c.index, c.level), c.expected);
    }
}

TEST (VisualizerGeometry, DisplayAndBarCountStayInsideWhatExists)
{
    struct Case { int width, height; float harmonics; Rect display; int num_bars; };

    // The display is the panel less 8 px on each side, clamped at zero, so 17 x 10 gives 1 x 0
    // rather than 1 x -6. The bar count is the harmonics value rounded and kept between 0 and
    // max_partials.
    const Case cases[] = {
        { 297, 173, 16.0f, { 8, 8, 281, 157 }, 16 },
        { 16, 16, 16.0f, { 8, 8, 0, 0 }, 16 },
        { 17, 10, 16.0f, { 8, 8, 1, 0 }, 16 },
        { 297, 173, 16.5f, { 8, 8, 281, 157 }, 16 }, // a half goes to the even neighbour
        { 297, 173, 17.5f, { 8, 8, 281, 157 }, 18 },
        { 297, 173, 40.0f, { 8, 8, 281, 157 }, DroneSynthEngine::max_partials },
        { 297, 173, -3.0f, { 8, 8, 281, 157 }, 0 },
    };

    for (const auto& c : cases)
    {
        const auto layout = Layout::of (c.width, c.height, c.harmonics);
        EXPECT_EQ (layout.display, c.display) << c.width << " x " << c.height;
        EXPECT_EQ (layout.num_bars, c.num_bars) << c.harmonics;
    }
}

TEST (VisualizerGeometry, LevelsAsDrawn)
{
    struct Case { float partial_level; float level; juce::uint8 alpha; };

    // The level is the partial's magnitude limited to 1, and NaN is drawn as silence. The alpha is
    // level x 255 without rounding up, so 0.5 gives 127.
    const Case cases[] = {
        { 0.0f, 0.0f, 0 },
        { 0.5f, 0.5f, 127 },
        { -0.5f, 0.5f, 127 },
        { 1.0f, 1.0f, 255 },
        { 1.7f, 1.0f, 255 },       // a clipping partial is drawn at full scale
        { infinity, 1.0f, 255 },
        { nan, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        const float level = VisualizerComponent::bar_level (c.partial_level);
        EXPECT_EQ (level, c.level) << c.partial_level;
        EXPECT_EQ (VisualizerComponent::bar_alpha (level), c.alpha) << c.partial_level;
    }
}

class VisualizerTest : public ProcessorFixture
{
protected:
    void set_levels (float level)
    {
        for (auto* engine : processor.drone_engines)
            for (auto& entry : engine->partial_levels)
                entry = level;
    }

    /** The bars crossing one line of the picture: runs of accent-coloured pixels. */
    static int bars_on_line (const juce::Image& image, int y)
    {
        int bars = 0;
        bool inside = false;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The glare lifts the black display to about 25 at most; a bar is far brighter.
            const bool bar = image.getPixelAt (x, y).getGreen() > 80;
            // A bar is counted only where a bright run begins, so a bar several pixels wide counts
            // once.
            bars += bar && ! inside ? 1 : 0;
            inside = bar;
        }
        return bars;
    }

    juce::Colour colour (int index) const { return panel.colour_scheme->colours[(size_t) index]; }

    VisualizerComponent panel { processor };
};

// Bad stored values are read as the engines read them: finite values are clamped to 4..32, and NaN
// or infinity gives the default 16. The layout alone would give 0 bars for -3.
TEST_F (VisualizerTest, BarCountFollowsTheSanitisedHarmonicsValue)
{
    struct Case { const char* what; float stored; int bars; };

    // What a faulty host may leave in the live value: the panel counts bars as the engines do.
    const Case cases[] = {
        { "the default", 16.0f, 16 },
        { "a fraction", 16.4f, 16 },
        { "the most", 32.0f, 32 },
        { "above the range", 1000.0f, 32 },
        { "below the range", -3.0f, 4 },
        { "no number", nan, 16 },
        { "infinite", infinity, 16 },
    };

    set_levels (1.0f);
    panel.setSize (wide_width, wide_height);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Stores straight into the live value, past the parameter's range, as a faulty host could.
        processor.parameter_values[parameter_slot::num_harmonics]->store (c.stored);
        const auto image = rendering::snapshot (panel);

        // y = 60 + row x 104 falls in the middle of each row's full-height bars, which span
        // 10..110 in row 0.
        for (int row = 0; row < Layout::num_rows; ++row)
            EXPECT_EQ (bars_on_line (image, 60 + row * 104), c.bars) << "row " << row;
    }
}

TEST_F (VisualizerTest, RenderedBarOpacityAndGlare)
{
    ProcessorFixture::set (processor, parameter_slot::num_harmonics, 16.0f);
    set_levels (0.0f);
    // Only one partial is audible: voice 3's lowest, at half level.
    processor.drone_engines[2]->partial_levels[0] = 0.5f;
    panel.setSize (wide_width, wide_height);

    const auto image = rendering::snapshot (panel);
    const auto black = colour (ColourScheme::inner_area);
    // A half bar is the accent at alpha 127 over the display's colour, which is what bar_alpha
    // gives for 0.5.
    const auto half_bar = black.overlaidWith (colour (ColourScheme::accent).withAlpha ((juce::uint8) 127));

    struct Probe { const char* what; int x, y; juce::Colour expected; int tolerance; };

    // Voice 3's row starts at y 218: the half bar fills 268..317, the bottom left lies beyond
    // the glare's fade, and the display's top-right corner carries the glare's full 25.
    const Probe probes[] = {
        { "margin", 3, 3, colour (ColourScheme::background), 0 },
        { "above the half bar", 20, 267, black, 0 },
        { "top of the half bar", 20, 268, half_bar, 1 },
        { "bottom of the half bar", 43, 317, half_bar, 1 },
        { "below the baseline", 20, 318, black, 0 },
        { "a silent partial", 60, 300, black, 0 },
        { "glare", 606, 9, black.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x18)), 3 },
        { "past the glare's fade", 308, 164, black, 1 },
    };

    for (const auto& probe : probes)
        EXPECT_TRUE (rendering::near (image.getPixelAt (probe.x, probe.y), probe.expected, probe.tolerance))
            << probe.what << ": " << image.getPixelAt (probe.x, probe.y).toDisplayString (true);
}

// A 16 x 16 panel leaves a 0 x 0 display, so even full-level partials draw nothing.
TEST_F (VisualizerTest, PanelOf16By16DrawsOnlyItsBackground)
{
    set_levels (1.0f);
    panel.setSize (16, 16);
    const auto image = rendering::snapshot (panel);

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), colour (ColourScheme::background)) << x << ", " << y;
}

TEST_F (VisualizerTest, PictureAtItsGridSize)
{
    // A drone's typical spectrum: each voice falling off with the harmonic number, at its own
    // level, with a few partials at full scale.
    const float voice_levels[] = { 1.0f, 0.7f, 0.45f };

    // Every fifth partial is raised by 1.2. Voice 1's partial 0 gets 1.2 and clips, while its
    // partial 5 gets 1.2 / sqrt 6, about 0.49.
    for (size_t e = 0; e < processor.drone_engines.size(); ++e)
        for (size_t k = 0; k < (size_t) DroneSynthEngine::max_partials; ++k)
            processor.drone_engines[e]->partial_levels[k] = voice_levels[e] * (k % 5 == 0 ? 1.2f : 1.0f) / std::sqrt ((float) k + 1.0f);

    panel.setSize (297, 173);
    const auto image = rendering::snapshot (panel);
    ASSERT_TRUE (rendering::write_artefact (image, "panel_visualizer.png"));
    // Voice 1's lowest partial clips: an opaque bar at the bottom of the first row.
    EXPECT_EQ (image.getPixelAt (10, 56), colour (ColourScheme::accent));
}
} // namespace
