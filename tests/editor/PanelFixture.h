#pragma once

#include "editor/MainComponent.h"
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

/** The area the editor gives a panel: its place on the main grid at the design size 900 x 700,
    in the whole pixels the editor really shows. */
inline juce::Rectangle<int> design_area (MainComponent::Panel panel)
{
    return MainComponent::panel_bounds (900, 700)[(size_t) panel];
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

    const juce::Rectangle<int> notes_area = design_area (MainComponent::notes);
    const juce::Rectangle<int> mixer_area = design_area (MainComponent::mixer);
    const juce::Rectangle<int> filter_area = design_area (MainComponent::filter);
    const juce::Rectangle<int> delay_area = design_area (MainComponent::delay);
    const juce::Rectangle<int> reverb_area = design_area (MainComponent::reverb);
    const juce::Rectangle<int> master_area = design_area (MainComponent::master);

    Panels panels { processor };
};
