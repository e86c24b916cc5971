#include "editor/MainComponent.h"

#include "processor/OrvessandreAudioProcessor.h"

juce::Rectangle<int> MainComponent::grid_bounds (int width, int height)
{
    return { border, border, juce::jmax (0, width - 2 * border), juce::jmax (0, height - 2 * border) };
}

std::array<juce::Rectangle<int>, MainComponent::num_panels> MainComponent::panel_bounds (int width, int height)
{
    using Track = juce::Grid::TrackInfo;

    juce::Grid grid;

    for (int i = 0; i < grid_columns; ++i)
        grid.templateColumns.add (Track (juce::Grid::Fr (1)));

    for (int i = 0; i < grid_rows; ++i)
        grid.templateRows.add (Track (juce::Grid::Fr (1)));

    grid.columnGap = juce::Grid::Px (grid_gap);
    grid.rowGap = juce::Grid::Px (grid_gap);

    for (const auto& area : grid_areas)
        grid.items.add (juce::GridItem().withArea (area.row_start, area.column_start, area.row_end, area.column_end));

    grid.performLayout (grid_bounds (width, height));

    // Each edge goes to the nearest whole pixel. Every gap is exactly two pixels wide before
    // rounding, so it stays two after it; the framework's own choice, the smallest rectangle
    // around each area, would turn an edge computed as 898.00006 into 899 and thin the border.
    std::array<juce::Rectangle<int>, num_panels> bounds;

    for (size_t i = 0; i < bounds.size(); ++i)
        bounds[i] = grid.items.getReference ((int) i).currentBounds.toNearestIntEdges();

    return bounds;
}

MainComponent::MainComponent (OrvessandreAudioProcessor& processor)
    : notes_panel (processor),
      mixer_panel (processor),
      filter_panel (processor),
      delay_panel (processor),
      reverb_panel (processor),
      master_panel (processor),
      randomizer_panel (processor),
      visualizer_panel (processor),
      footer_panel (processor)
{
    for (auto* panel : panels())
        addAndMakeVisible (panel);

    startTimer (timer_interval_ms);
}

MainComponent::~MainComponent() = default;

void MainComponent::paint (juce::Graphics& g)
{
    // The border and the gaps between the panels show this.
    g.fillAll (juce::Colours::black);
}

void MainComponent::resized()
{
    const auto bounds = panel_bounds (getWidth(), getHeight());
    const auto all_panels = panels();

    for (size_t i = 0; i < all_panels.size(); ++i)
        all_panels[i]->setBounds (bounds[i]);
}

void MainComponent::timerCallback()
{
    refresh_panels();
}

void MainComponent::refresh_panels()
{
    notes_panel.update_from_processor();
    filter_panel.update();
    visualizer_panel.repaint();
}

std::array<juce::Component*, MainComponent::num_panels> MainComponent::panels()
{
    return { &notes_panel, &mixer_panel, &filter_panel, &delay_panel, &reverb_panel,
             &master_panel, &randomizer_panel, &visualizer_panel, &footer_panel };
}
