#include "editor/NotesComponent.h"

#include <BinaryData.h>

#include <array>

namespace
{
    // The quantiser's scales in the order of their parameter values; item IDs start at 1.
    constexpr std::array<const char*, 14> scale_names {
        "CHROMATIC", "MAJOR", "MINOR", "HARMONIC MAJOR", "HARMONIC MINOR", "LOCRIAN", "PYRAMID HEXATONIC",
        "KUNG", "HIRA_JOSHI", "RITSU", "MELA CITRAMBARI", "RAGA BILWADALA", "MAQAM HIJAZ", "GNOSSIENNES"
    };

    constexpr int scale_box_width = 136;
    constexpr int scale_box_height = 20;

    // The line down to the key stops short of its caption: three quarters of the gap that
    // separates the ticks from the note faders.
    constexpr float key_line_clearance = 0.75f;

    constexpr float greyed_alpha = 0.2f;
}

NotesComponent::NotesComponent (OrvessandreAudioProcessor& audio_processor)
    : processor (audio_processor)
{
    const auto accent = colour_scheme->colours[ColourScheme::accent];
    const auto fader_list = faders();
    UIHelpers::initialize_faders (*this, accent, fader_list);

    // White while off, the accent while on or held down.
    const auto plain_icon = UIHelpers::make_icon (BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize);
    const auto accent_icon = UIHelpers::make_icon (BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize, accent);
    keytrack_button.setImages (plain_icon.get(), nullptr, accent_icon.get(), nullptr, accent_icon.get());
    keytrack_button.setClickingTogglesState (true);
    addAndMakeVisible (keytrack_button);

    scale_box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    scale_box.setColour (juce::ComboBox::focusedOutlineColourId, juce::Colours::transparentBlack);

    for (size_t i = 0; i < scale_names.size(); ++i)
        scale_box.addItem (scale_names[i], (int) i + 1);

    addAndMakeVisible (scale_box);

    // The box has its items before its binding selects one.
    UIHelpers::attach_faders (processor, fader_list);
    scale_attachment = SlotAttachment::make (processor, parameter_slot::scale_root, scale_box);
    keytrack_attachment = SlotAttachment::make (processor, parameter_slot::key_tracking, keytrack_button);

    UIHelpers::update_texts (fader_list);
    addAndMakeVisible (header);
}

NotesComponent::~NotesComponent() = default;

UIHelpers::Faders NotesComponent::faders()
{
    return {
        { osc_1_slider, osc_1_label, "OSC 1", parameter_slot::note_0, osc_1_attachment },
        { osc_2_slider, osc_2_label, "OSC 2", parameter_slot::note_1, osc_2_attachment, true },
        { osc_3_slider, osc_3_label, "OSC 3", parameter_slot::note_2, osc_3_attachment, true },
        { scale_root_slider, scale_root_label, "SCALE ROOT", parameter_slot::scale, scale_root_attachment }
    };
}

void NotesComponent::paint (juce::Graphics& g)
{
    UIHelpers::paint_rail (g, *colour_scheme, header, { &osc_1_slider, &osc_2_slider, &osc_3_slider });

    // Three short lines leave the note faders a gap g past their right edges and meet at m; the
    // top one runs on to the middle of the key fader and turns down towards it.
    const auto gap = (float) (osc_1_slider.getX() - UIHelpers::tick_end_x);
    const auto start = (float) osc_1_slider.getRight() + gap;
    const auto meet = start + 0.5f * ((float) scale_root_slider.getX() - gap - start);
    const auto key = (float) UIHelpers::centre_x (scale_root_slider);
    const auto row_1 = (float) UIHelpers::centre_y (osc_1_slider);
    const auto row_2 = (float) UIHelpers::centre_y (osc_2_slider);
    const auto row_3 = (float) UIHelpers::centre_y (osc_3_slider);

    g.drawLine (meet, row_1, meet, row_3);
    g.drawLine (start, row_1, key, row_1);
    g.drawLine (start, row_2, meet, row_2);
    g.drawLine (start, row_3, meet, row_3);
    g.drawLine (key, row_1, key, (float) scale_root_slider.getY() - key_line_clearance * gap);

    UIHelpers::cover_switch (g, *colour_scheme, keytrack_button);
}

void NotesComponent::resized()
{
    using UIHelpers::fader_width, UIHelpers::fader_height;

    const auto area = UIHelpers::place_header (header, *this);
    auto grid = UIHelpers::make_panel_grid (3, 2);
    const auto fader = [] (juce::Component& c) { return juce::GridItem (c).withSize ((float) fader_width, (float) fader_height); };

    grid.items = {
        fader (osc_1_slider).withArea (1, 1, 2, 2),
        fader (osc_2_slider).withArea (2, 1, 3, 2),
        fader (osc_3_slider).withArea (3, 1, 4, 2),
        fader (scale_root_slider).withArea (2, 2, 3, 3),
        juce::GridItem (scale_box).withSize ((float) scale_box_width, (float) scale_box_height).withArea (3, 2, 4, 3)
    };

    grid.performLayout (area);
    UIHelpers::place_switch (keytrack_button, osc_1_slider);
}

void NotesComponent::update_from_processor()
{
    const bool tracking = keytrack_button.getToggleState();
    osc_1_slider.setEnabled (! tracking);
    osc_1_label.setAlpha (tracking ? greyed_alpha : 1.0f);
}
