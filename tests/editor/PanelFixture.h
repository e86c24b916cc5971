#pragma once

#include "editor/DelayComponent.h"
#include "editor/FilterComponent.h"
#include "editor/MasterComponent.h"
#include "editor/MixerComponent.h"
#include "editor/NotesComponent.h"
#include "editor/ReverbComponent.h"
#include "processor/ProcessorFixture.h"

/** The six parameter panels on one processor, built in the order the editor builds them. */
struct Panels
{
    explicit Panels (OrvessandreAudioProcessor& processor)
        : notes (processor), mixer (processor), filter (processor), delay (processor), reverb (processor), master (processor)
    {
    }

    NotesComponent notes;
    MixerComponent mixer;
    FilterComponent filter;
    DelayComponent delay;
    ReverbComponent reverb;
    MasterComponent master;
};

/** The area the editor's main grid gives a panel at the design size 900 x 700: six columns and
    eight rows of equal shares with 2 px gaps, inside a 2 px border, rounded out to whole pixels
    by the framework. Lines are numbered from 1, end lines exclusive. */
inline juce::Rectangle<int> design_area (int row_start, int column_start, int row_end, int column_end)
{
    constexpr int columns = 6, rows = 8, gap = 2;

    juce::Grid grid;
    grid.columnGap = juce::Grid::Px (gap);
    grid.rowGap = juce::Grid::Px (gap);

    for (int c = 0; c < columns; ++c)
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));

    for (int r = 0; r < rows; ++r)
        grid.templateRows.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));

    juce::Component panel;
    grid.items.add (juce::GridItem (panel).withArea (row_start, column_start, row_end, column_end));
    grid.performLayout ({ gap, gap, 900 - 2 * gap, 700 - 2 * gap });
    return panel.getBounds();
}

/** Processor and panels, the panels sized as the editor sizes them. */
class PanelFixture : public ProcessorFixture
{
protected:
    PanelFixture()
    {
        panels.notes.setSize (notes_area.getWidth(), notes_area.getHeight());
        panels.mixer.setSize (mixer_area.getWidth(), mixer_area.getHeight());
        panels.filter.setSize (filter_area.getWidth(), filter_area.getHeight());
        panels.delay.setSize (delay_area.getWidth(), delay_area.getHeight());
        panels.reverb.setSize (reverb_area.getWidth(), reverb_area.getHeight());
        panels.master.setSize (master_area.getWidth(), master_area.getHeight());
    }

    const juce::Rectangle<int> notes_area = design_area (1, 1, 3, 5);
    const juce::Rectangle<int> mixer_area = design_area (1, 5, 4, 7);
    const juce::Rectangle<int> filter_area = design_area (3, 1, 5, 3);
    const juce::Rectangle<int> delay_area = design_area (3, 3, 6, 5);
    const juce::Rectangle<int> reverb_area = design_area (6, 3, 8, 5);
    const juce::Rectangle<int> master_area = design_area (4, 5, 6, 7);

    Panels panels { processor };
};
