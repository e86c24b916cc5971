/*
 * Builds, paints and lays out the five source-level faders with the same fader-column helpers as
 * the master panel. faders() is rebuilt on every call, so the constructor, paint and resized all
 * work from one list in one order.
 */
#include "editor/MixerComponent.h"

MixerComponent::MixerComponent (OrvessandreAudioProcessor& audio_processor)
    : processor (audio_processor)
{
    UIHelpers::build_fader_column (*this, header, audio_processor, colour_scheme->colours[ColourScheme::accent], faders());
}

MixerComponent::~MixerComponent() = default;

UIHelpers::Faders MixerComponent::faders()
{
    // The list's order is the top-to-bottom order on screen, and each entry ties one fader to one
    // level slot.
    return {
        { osc_1_slider, osc_1_label, "OSC 1", parameter_slot::level_0, osc_1_attachment },
        { osc_2_slider, osc_2_label, "OSC 2", parameter_slot::level_1, osc_2_attachment },
        { osc_3_slider, osc_3_label, "OSC 3", parameter_slot::level_2, osc_3_attachment },
        { sub_slider, sub_label, "SUB", parameter_slot::sub_level, sub_level_attachment },
        { noise_slider, noise_label, "NOISE", parameter_slot::noise_level, noise_attachment }
    };
}

void MixerComponent::paint (juce::Graphics& g)
{
    UIHelpers::paint_fader_column (g, *colour_scheme, header, faders());
}

void MixerComponent::resized()
{
    UIHelpers::layout_fader_column (*this, header, faders(), UIHelpers::RowPlacement::automatic);
}
