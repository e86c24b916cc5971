#include "editor/RandomizerComponent.h"

#include "editor/UIHelpers.h"

#include <array>

namespace
{
    constexpr int button_width = 120;
    constexpr int button_height = 20;

    constexpr std::array<const char*, 5> button_texts { "NOTES", "MIXER", "FILTER", "HARMONICS", "EVERYTHING" };

    /** One parameter of a group: its slot, and how a draw in [0, 1) becomes its normalised value. */
    struct Draw
    {
        ParameterSlot slot;
        float (*normalised) (float draw);
    };

    float anywhere (float draw) { return draw; }
    // Voices never drop below half way, so a random patch is never silent.
    float upper_half (float draw) { return 0.5f + 0.5f * draw; }
    float lower_three_quarters (float draw) { return 0.75f * draw; }
    // Noise stays low, where it colours the drone rather than covering it.
    float lowest_three_tenths (float draw) { return 0.3f * draw; }
    // The low-pass is the usual sound; the high-pass comes up about 3 times in 10.
    float high_pass_now_and_then (float draw) { return draw > 0.7f ? 1.0f : 0.0f; }

    constexpr std::array<Draw, 3> note_draws { {
        { parameter_slot::note_0, anywhere },
        { parameter_slot::note_1, anywhere },
        { parameter_slot::note_2, anywhere },
    } };

    constexpr std::array<Draw, 5> mixer_draws { {
        { parameter_slot::level_0, upper_half },
        { parameter_slot::level_1, upper_half },
        { parameter_slot::level_2, upper_half },
        { parameter_slot::sub_level, lower_three_quarters },
        { parameter_slot::noise_level, lowest_three_tenths },
    } };

    constexpr std::array<Draw, 3> filter_draws { {
        { parameter_slot::filter_type, high_pass_now_and_then },
        { parameter_slot::filter_cut, anywhere },
        { parameter_slot::filter_res, anywhere },
    } };

    /** One draw per parameter, in the group's order. Each value goes through the parameter's
        state rather than the parameter itself, so the framework updates the parameter, tells
        the host and moves the attached control. */
    template <size_t size>
    void write_draws (OrvessandreAudioProcessor& processor, juce::Random& random, const std::array<Draw, size>& group)
    {
        for (const auto& draw : group)
        {
            const auto& id = processor.parameter_ids[(size_t) draw.slot];
            const auto range = processor.parameter_state.getParameterRange (id);
            auto value = processor.parameter_state.getParameterAsValue (id);
            value.setValue ((double) range.convertFrom0to1 (draw.normalised (random.nextFloat())));
        }
    }
}

RandomizerComponent::RandomizerComponent (OrvessandreAudioProcessor& p) : processor (p)
{
    random.setSeedRandomly();

    const auto buttons = buttons_in_order();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i];
        button->setWantsKeyboardFocus (false);
        button->setButtonText (button_texts[i]);
        button->setColour (juce::TextButton::textColourOnId, colour_scheme->colours[ColourScheme::accent]);
        addAndMakeVisible (button);
    }

    addAndMakeVisible (header);

    notes_button.onClick = [this] { randomize_notes(); };
    mixer_button.onClick = [this] { randomize_mixer(); };
    filter_button.onClick = [this] { randomize_filter(); };
    harmonics_button.onClick = [this] { randomize_harmonics(); };
    everything_button.onClick = [this] { randomize_everything(); };
}

RandomizerComponent::~RandomizerComponent() = default;

void RandomizerComponent::randomize_notes() { write_draws (processor, random, note_draws); }
void RandomizerComponent::randomize_mixer() { write_draws (processor, random, mixer_draws); }
void RandomizerComponent::randomize_filter() { write_draws (processor, random, filter_draws); }

void RandomizerComponent::randomize_harmonics()
{
    // The engines' modulation data is made of whole atomic values, so it may change while the
    // audio thread renders.
    for (auto* engine : processor.drone_engines)
        engine->randomize_modulations();
}

void RandomizerComponent::randomize_everything()
{
    randomize_harmonics();

    // Each click is posted and handled after this returns, in this order, exactly as if the
    // buttons had been pressed one after the other.
    notes_button.triggerClick();
    mixer_button.triggerClick();
    filter_button.triggerClick();
}

std::array<juce::TextButton*, 5> RandomizerComponent::buttons_in_order()
{
    return { &notes_button, &mixer_button, &filter_button, &harmonics_button, &everything_button };
}

void RandomizerComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour_scheme->colours[ColourScheme::background]);
}

void RandomizerComponent::resized()
{
    // One explicit row; each further button gets a row of the same share below it.
    const auto area = UIHelpers::place_header (header, *this);
    auto grid = UIHelpers::make_panel_grid (1, 1);

    for (auto* button : buttons_in_order())
        grid.items.add (juce::GridItem (*button).withSize ((float) button_width, (float) button_height));

    grid.performLayout (area);
}
