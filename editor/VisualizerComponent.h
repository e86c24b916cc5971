#pragma once

#include "editor/ColourScheme.h"
#include "processor/OrvessandreAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The untitled panel that shows how loud each active partial of each voice was in the last
    rendered block: one row of bars per voice (voice 1 on top), one bar per partial from the
    lowest harmonic at the left, each as high and as opaque as the partial is loud, under a
    faint glare. It reads the engines' levels and the harmonics value while the audio thread
    renders, both as whole atomic values, and never writes to the processor. */
class VisualizerComponent : public juce::Component
{
public:
    explicit VisualizerComponent (OrvessandreAudioProcessor&);
    ~VisualizerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Where the bars of one paint go, in whole pixels of the panel. */
    struct BarLayout
    {
        static constexpr int num_rows = 3;

        /** The black display inside the panel's margin; empty for a panel of 16 x 16 or less. */
        juce::Rectangle<int> display;
        int num_bars = 0;
        /** Height of one voice's row, and the height of a bar at full level. */
        int row_height = 0;
        int bar_max = 0;
        /** Distance between the left edges of two bars, and the width of one. */
        int step = 0;
        int bar_width = 0;

        /** Lays out a panel of the given size for the harmonics value (already finite and in
            range); the bar count never exceeds the partials an engine has. */
        static BarLayout of (int width, int height, float harmonics);

        /** The bar of partial index in the given row at a level as bar_level gives it: every bar
            of a row stands on the same baseline, a silent one has no height. */
        juce::Rectangle<int> bar (int row, int index, float level) const;
    };

    /** A partial's peak as drawn: its magnitude, at most 1, and 0 for anything not a number. */
    static float bar_level (float partial_level);

    /** A level of 0..1 as the bar colour's alpha byte. */
    static juce::uint8 bar_alpha (float level);

    OrvessandreAudioProcessor& processor;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualizerComponent)
};
