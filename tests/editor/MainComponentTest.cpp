#include "editor/MainComponent.h"
#include "processor/OrvessandreAudioProcessor.h"
#include "support/JucePrinting.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
using Panel = MainComponent::Panel;

/** Stands in for a component's cached picture and counts what the component asks it to redraw:
    without a window, that is where a repaint shows. */
struct RepaintSpy : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++whole; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++partial; return true; }
    void releaseResources() override {}

    int whole = 0, partial = 0;
};

TEST (MainGrid, AreasTileTheFortyEightCellsAsDrawn)
{
    // One letter per panel, in declaration order: Notes, Mixer, Filter, Delay, Reverb,
    // mAster, randomiZer, Visualizer, fOoter.
    const juce::String letters = "NMFDRAZVO";
    const char* const picture[MainComponent::grid_rows] = { "NNNNMM",
                                                            "NNNNMM",
                                                            "FFDDMM",
                                                            "FFDDAA",
                                                            "ZZDDAA",
                                                            "ZZRRVV",
                                                            "ZZRRVV",
                                                            "OOOOOO" };

    for (int row = 1; row <= MainComponent::grid_rows; ++row)
        for (int column = 1; column <= MainComponent::grid_columns; ++column)
        {
            juce::String owners;

            for (size_t p = 0; p < MainComponent::grid_areas.size(); ++p)
            {
                const auto& area = MainComponent::grid_areas[p];
                if (row >= area.row_start && row < area.row_end && column >= area.column_start && column < area.column_end)
                    owners += letters[(int) p];
            }

            EXPECT_EQ (owners, juce::String::charToString (picture[row - 1][column - 1])) << "row " << row << ", column " << column;
        }
}

TEST (MainGrid, PanelBoundsAtTheDesignSize)
{
    // The grid's areas at 900 x 700 (each column 147.67 px, each row 85.25 px, 2 px apart inside
    // a 2 px border), each edge at the nearest whole pixel, an exact half going to the even one.
    const std::pair<Panel, juce::Rectangle<int>> expected[] = {
        { MainComponent::notes, { 2, 2, 597, 172 } },          // 2, 2, 596.67, 172.5
        { MainComponent::mixer, { 601, 2, 297, 260 } },        // 600.67, 2, 297.33, 259.75
        { MainComponent::filter, { 2, 176, 297, 173 } },       // 2, 176.5, 297.33, 172.5
        { MainComponent::delay, { 301, 176, 298, 260 } },      // 301.33, 176.5, 297.33, 259.75
        { MainComponent::reverb, { 301, 438, 298, 173 } },     // 301.33, 438.25, 297.33, 172.5
        { MainComponent::master, { 601, 264, 297, 172 } },     // 600.67, 263.75, 297.33, 172.5
        { MainComponent::randomizer, { 2, 351, 297, 260 } },   // 2, 351, 297.33, 259.75
        { MainComponent::visualizer, { 601, 438, 297, 173 } }, // 600.67, 438.25, 297.33, 172.5
        { MainComponent::footer, { 2, 613, 896, 85 } },        // 2, 612.75, 896, 85.25
    };

    const auto bounds = MainComponent::panel_bounds (900, 700);

    for (const auto& [panel, rectangle] : expected)
        EXPECT_EQ (bounds[(size_t) panel], rectangle) << "panel " << panel;
}

TEST (MainGrid, PanelsStayInsideTheBorderWithoutOverlapAtAnySize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> grid;
        bool room_for_the_gaps;
    };

    // Down to a component too small for its border: the grid gets an empty rectangle, never a
    // negative one. Without room for the gaps, the tracks shrink to nothing and the gaps push
    // panels past the edge, where they are clipped; they still never overlap.
    for (const auto& c : { Case { 900, 700, { 2, 2, 896, 696 }, true }, Case { 1350, 1050, { 2, 2, 1346, 1046 }, true },
                           Case { 120, 80, { 2, 2, 116, 76 }, true }, Case { 5, 5, { 2, 2, 1, 1 }, false },
                           Case { 4, 4, { 2, 2, 0, 0 }, false }, Case { 3, 1, { 2, 2, 0, 0 }, false },
                           Case { 0, 0, { 2, 2, 0, 0 }, false } })
    {
        EXPECT_EQ (MainComponent::grid_bounds (c.width, c.height), c.grid) << c.width << " x " << c.height;

        const auto bounds = MainComponent::panel_bounds (c.width, c.height);

        for (size_t i = 0; i < bounds.size(); ++i)
        {
            EXPECT_GE (bounds[i].getWidth(), 0) << c.width << " x " << c.height << ", panel " << i;
            EXPECT_GE (bounds[i].getHeight(), 0) << c.width << " x " << c.height << ", panel " << i;

            if (bounds[i].isEmpty())
                continue;

            EXPECT_TRUE (! c.room_for_the_gaps || c.grid.contains (bounds[i])) << c.width << " x " << c.height << ", panel " << i;

            for (size_t j = i + 1; j < bounds.size(); ++j)
                EXPECT_FALSE (bounds[i].intersects (bounds[j])) << c.width << " x " << c.height << ", panels " << i << ", " << j;
        }
    }
}

TEST (MainGrid, BorderAndGapsStayBlack)
{
    OrvessandreAudioProcessor processor;
    MainComponent main (processor);
    main.setSize (900, 700);

    const auto image = rendering::snapshot (main);
    const auto bounds = MainComponent::panel_bounds (900, 700);

    const auto inside_a_panel = [&bounds] (int x, int y)
    {
        return std::any_of (bounds.begin(), bounds.end(), [x, y] (const auto& b) { return b.contains (x, y); });
    };

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! inside_a_panel (x, y))
            {
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colours::black) << x << ", " << y;
            }

    // Every panel paints up to its edges, so the border and the gaps are exactly as wide as
    // the black left between the panels: 2 px everywhere.
    for (const auto& b : bounds)
        for (const auto& corner : { b.getTopLeft(), b.getBottomRight() - juce::Point<int> (1, 1) })
            EXPECT_NE (image.getPixelAt (corner.x, corner.y), juce::Colours::black) << b.toString();

    for (const auto& [x, y] : { std::pair { 1, 100 }, std::pair { 898, 100 }, std::pair { 599, 100 }, std::pair { 600, 100 },
                                std::pair { 100, 174 }, std::pair { 100, 175 }, std::pair { 100, 698 }, std::pair { 299, 500 },
                                std::pair { 300, 500 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colours::black) << x << ", " << y;
}

TEST (MainTimer, EveryTickRepaintsTheWholeVisualizer)
{
    OrvessandreAudioProcessor processor;
    MainComponent main (processor);
    main.setSize (900, 700);

    // The component owns the spy from here on; installing it repaints once.
    auto* spy = new RepaintSpy;
    main.visualizer_panel.setCachedComponentImage (spy);
    spy->whole = 0;

    // Nothing else repaints the levels, so each tick must.
    for (int tick = 1; tick <= 3; ++tick)
    {
        main.timerCallback();
        EXPECT_EQ (spy->whole, tick);
        EXPECT_EQ (spy->partial, 0);
    }
}
} // namespace
