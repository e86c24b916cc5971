#pragma once

#include "editor/DelayComponent.h"
#include "editor/FilterComponent.h"
#include "editor/FooterComponent.h"
#include "editor/MasterComponent.h"
#include "editor/MixerComponent.h"
#include "editor/NotesComponent.h"
#include "editor/RandomizerComponent.h"
#include "editor/ReverbComponent.h"
#include "editor/VisualizerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class OrvessandreAudioProcessor;

/** The editor's single content component: owns the nine panels, places them on a 6 x 8 grid
    inside a black 2 px border with 2 px black gaps, and keeps three of them current from a
    60 ms timer. It is always laid out at the editor's design size and shown scaled. */
class MainComponent : public juce::Component,
                      public juce::Timer
{
public:
    /** The panels, in declaration order; also the index into the layout tables. */
    enum Panel
    {
        notes,
        mixer,
        filter,
        delay,
        reverb,
        master,
        randomizer,
        visualizer,
        footer,
        num_panels
    };

    /** A panel's place on the grid, as lines: starts inclusive, ends exclusive, counted from 1. */
    struct GridArea
    {
        int row_start, column_start, row_end, column_end;
    };

    static constexpr int grid_columns = 6;
    static constexpr int grid_rows = 8;
    static constexpr int grid_gap = 2;
    static constexpr int border = 2;
    static constexpr int timer_interval_ms = 60;

    /** Where each panel sits, by Panel. */
    static constexpr std::array<GridArea, num_panels> grid_areas {{
        { 1, 1, 3, 5 }, // notes
        { 1, 5, 4, 7 }, // mixer
        { 3, 1, 5, 3 }, // filter
        { 3, 3, 6, 5 }, // delay
        { 6, 3, 8, 5 }, // reverb
        { 4, 5, 6, 7 }, // master
        { 5, 1, 8, 3 }, // randomizer
        { 6, 5, 8, 7 }, // visualizer
        { 8, 1, 9, 7 }  // footer
    }};

    /** The rectangle the grid fills inside the border; never negative, however small the
        component is. */
    static juce::Rectangle<int> grid_bounds (int width, int height);

    /** The nine panels' bounds, by Panel, for a component of the given size: the grid's areas
        turned into whole pixels the way the framework's grid does it. */
    static std::array<juce::Rectangle<int>, num_panels> panel_bounds (int width, int height);

    explicit MainComponent (OrvessandreAudioProcessor&);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** The timer's work: panels that follow parameter changes from any source (host, preset,
        randomizer) and the level display. */
    void refresh_panels();

    /** The panels by Panel. */
    std::array<juce::Component*, num_panels> panels();

    // Each panel builds its controls and binds them to their parameters before the next one
    // starts.
    NotesComponent notes_panel;
    MixerComponent mixer_panel;
    FilterComponent filter_panel;
    DelayComponent delay_panel;
    ReverbComponent reverb_panel;
    MasterComponent master_panel;
    RandomizerComponent randomizer_panel;
    VisualizerComponent visualizer_panel;
    FooterComponent footer_panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
