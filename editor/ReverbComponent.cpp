/*
 * A reverb panel: a title bar over faders for size, damping and mix. Construction, painting and
 * layout each ask faders() for the same list, so all three see the same faders in one order.
 */
#include "editor/ReverbComponent.h"

ReverbComponent::ReverbComponent (OrvessandreAudioProcessor& audio_processor)
{
    UIHelpers::build_fader_column (*this, header, audio_processor, colour_scheme->colours[ColourScheme::accent], faders());
}

ReverbComponent::~ReverbComponent() = default;

UIHelpers::Faders ReverbComponent::faders()
{
    // Top to bottom; the entries hold references to members, so the list can be rebuilt on every
    // call.
    return {
        { size_slider, size_label, "SIZE", parameter_slot::reverb_size, size_attachment },
        { damping_slider, damping_label, "DAMPING", parameter_slot::reverb_damp, damping_attachment },
        { mix_slider, mix_label, "MIX", parameter_slot::reverb_mix, mix_attachment }
    };
}

void ReverbComponent::paint (juce::Graphics& g)
{
    UIHelpers::paint_fader_column (g, *colour_scheme, header, faders());
}

void ReverbComponent::resized()
{
    UIHelpers::layout_fader_column (*this, header, faders(), UIHelpers::RowPlacement::automatic);
}
