/*
 * Builds, paints and lays out the two master faders with the shared fader-column helpers. Each
 * step gets the list that faders() rebuilds from the member controls on every call, so all three
 * see one order.
 */
#include "editor/MasterComponent.h"

MasterComponent::MasterComponent (OrvessandreAudioProcessor& audio_processor)
    : processor (audio_processor)
{
    UIHelpers::build_fader_column (*this, header, audio_processor, colour_scheme->colours[ColourScheme::accent], faders());
}

MasterComponent::~MasterComponent() = default;

UIHelpers::Faders MasterComponent::faders()
{
    // Harmonics comes before output level, top to bottom; each entry carries its attachment member
    // along.
    return {
        { harmonics_slider, harmonics_label, "HARMONICS", parameter_slot::num_harmonics, harmonics_attachment },
        { amp_slider, amp_label, "AMP", parameter_slot::output_level, amp_attachment }
    };
}

void MasterComponent::paint (juce::Graphics& g)
{
    UIHelpers::paint_fader_column (g, *colour_scheme, header, faders());
}

void MasterComponent::resized()
{
    UIHelpers::layout_fader_column (*this, header, faders(), UIHelpers::RowPlacement::explicit_areas);
}
