#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "processor/OrvessandreAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The "RANDOMIZER" panel: five buttons that each replace a group of settings with random
    values. The parameter groups are written through the parameter state, so the host, the
    sliders and the sound follow as for any other change; "HARMONICS" draws new modulation
    data in the engines, which no parameter holds. */
class RandomizerComponent : public juce::Component
{
public:
    explicit RandomizerComponent (OrvessandreAudioProcessor& p);
    ~RandomizerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** New voice notes. */
    void randomize_notes();
    /** New voice, sub and noise levels, kept to the useful part of each range. */
    void randomize_mixer();
    /** A new filter type, cutoff and resonance; the high-pass comes up about 3 times in 10. */
    void randomize_filter();
    /** New amplitude and modulation rate for every partial of every voice. */
    void randomize_harmonics();
    /** The harmonics at once, then the notes, mixer and filter as clicks of their buttons. */
    void randomize_everything();

    OrvessandreAudioProcessor& processor;
    ModuleHeaderBar header { "RANDOMIZER" };
    juce::TextButton notes_button;
    juce::TextButton mixer_button;
    juce::TextButton filter_button;
    juce::TextButton harmonics_button;
    juce::TextButton everything_button;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;
    /** Draws for the parameter groups; each editor seeds its own, so each draws differently.
        The engines draw the modulation data from their own sources. */
    juce::Random random;

private:
    /** Top to bottom, as they are built and laid out. */
    std::array<juce::TextButton*, 5> buttons_in_order();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomizerComponent)
};
