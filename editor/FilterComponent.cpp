/*
 * Builds the filter panel: an image button that toggles the filter type beside the cutoff fader,
 * and three faders whose list faders() rebuilds for construction, painting and layout. The
 * button's toggle state is bound to the filter-type slot, and update(), polled from outside, then
 * derives the button's text from that state.
 */
#include "editor/FilterComponent.h"

#include <BinaryData.h>

FilterComponent::FilterComponent (OrvessandreAudioProcessor& audio_processor)
    : processor (audio_processor)
{
    // Both curves in the accent: the switch has no "off" look, only two shapes.
    const auto accent = colour_scheme->colours[ColourScheme::accent];
    const auto low_pass = UIHelpers::make_icon (BinaryData::filter_curve_falling_svg,
                                                BinaryData::filter_curve_falling_svgSize, accent);
    const auto high_pass = UIHelpers::make_icon (BinaryData::filter_curve_rising_svg,
                                                 BinaryData::filter_curve_rising_svgSize, accent);
    // The fifth image is the one shown while the button is toggled on, so the falling curve stands
    // for off (low-pass) and the rising one for on (high-pass).
    filter_type_button.setImages (low_pass.get(), nullptr, nullptr, nullptr, high_pass.get());
    filter_type_button.setClickingTogglesState (true);
    addAndMakeVisible (filter_type_button);

    const auto fader_list = faders();
    UIHelpers::initialize_faders (*this, accent, fader_list);

    filter_type_attachment = SlotAttachment::make (processor, parameter_slot::filter_type, filter_type_button);
    UIHelpers::attach_faders (processor, fader_list);

    addAndMakeVisible (header);
    UIHelpers::update_texts (fader_list);
}

FilterComponent::~FilterComponent() = default;

UIHelpers::Faders FilterComponent::faders()
{
    return {
        { cut_slider, cut_label, "CUT", parameter_slot::filter_cut, cut_attachment },
        { res_slider, res_label, "RES", parameter_slot::filter_res, res_attachment },
        { drive_slider, drive_label, "DRIVE", parameter_slot::drive, drive_attachment }
    };
}

void FilterComponent::paint (juce::Graphics& g)
{
    UIHelpers::paint_fader_column (g, *colour_scheme, header, faders());
    UIHelpers::cover_switch (g, *colour_scheme, filter_type_button);
}

void FilterComponent::resized()
{
    UIHelpers::layout_fader_column (*this, header, faders(), UIHelpers::RowPlacement::explicit_areas);
    // The switch is placed after the column layout because it is positioned from the cut slider's
    // bounds, which were just set.
    UIHelpers::place_switch (filter_type_button, cut_slider);
}

void FilterComponent::update()
{
    const juce::String wanted = filter_type_button.getToggleState() ? "HPF" : "LPF";

    // Setting the text only when it changes keeps each poll from relabelling the button on every
    // timer tick.
    if (filter_type_button.getButtonText() != wanted)
        filter_type_button.setButtonText (wanted);
}
