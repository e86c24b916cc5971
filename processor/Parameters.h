#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The index by which the processor and the editor address the 24 parameters. Slot order is
    not the host's order: the host lists them in the order of parameter_definitions. */
namespace parameter_slot
{
    enum ParameterSlot : int
    {
        note_0, note_1, note_2, key_tracking, scale, scale_root,
        level_0, level_1, level_2, sub_level, noise_level,
        filter_type, filter_cut, filter_res, drive,
        delay_time, delay_feed, delay_damp, delay_mix,
        reverb_size, reverb_damp, reverb_mix, output_level, num_harmonics
    };
}

using ParameterSlot = parameter_slot::ParameterSlot;

constexpr int num_parameters = 24;

/** Value-to-text functions: each gets a value in the parameter's own range. */
namespace value_text
{
    juce::String note_name_text (float value);
    juce::String semitone_offset_text (float value);
    juce::String decibel_text (float value);
    juce::String pitch_class_text (float value);
    juce::String scale_name_text (float value);
    juce::String hertz_text (float value);
    juce::String percent_text (float value);
    juce::String milliseconds_text (float value);

    /** The value with two decimals, for the switches and the harmonic count. */
    juce::String plain_text (float value);
}

/** One row of the parameter table. */
struct ParameterDefinition
{
    ParameterSlot slot;
    const char* id;
    const char* name;
    const char* label;
    float start, end, interval, skew;
    float default_value;
    juce::String (*value_to_text) (float);
};

/** All 24 parameters in the order the host lists them. */
extern const std::array<ParameterDefinition, num_parameters> parameter_definitions;

/** The row of a slot. */
const ParameterDefinition& parameter_definition (ParameterSlot slot);

/** A value as the engine may use it: inside the parameter's range, and the default instead of
    anything that is not a number. */
float sanitized_parameter_value (const ParameterDefinition& definition, float value) noexcept;
