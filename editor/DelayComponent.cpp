/*
 * Builds the delay panel from one fader list: the constructor, paint and resized each ask faders()
 * for it and pass it to the shared column helpers.
 */
#include "editor/DelayComponent.h"

DelayComponent::DelayComponent (OrvessandreAudioProcessor& audio_processor)
{
    // This one helper sets up the header, the faders and their slot bindings, with each fader
    // drawn in the accent colour.
    UIHelpers::build_fader_column (*this, header, audio_processor, colour_scheme->colours[ColourScheme::accent], faders());
}

DelayComponent::~DelayComponent() = default;

UIHelpers::Faders DelayComponent::faders()
{
    return {
        { time_slider, time_label, "TIME", parameter_slot::delay_time, time_attachment },
        { feed_slider, feed_label, "FEED", parameter_slot::delay_feed, feed_attachment },
        { damping_slider, damping_label, "DAMPING", parameter_slot::delay_damp, damping_attachment },
        { mix_slider, mix_label, "MIX", parameter_slot::delay_mix, mix_attachment }
    };
}

void DelayComponent::paint (juce::Graphics& g)
{
    UIHelpers::paint_fader_column (g, *colour_scheme, header, faders());
}

void DelayComponent::resized()
{
    UIHelpers::layout_fader_column (*this, header, faders(), UIHelpers::RowPlacement::automatic);
}
