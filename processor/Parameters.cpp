/*
 * Holds the 24-row parameter table. Each row gives a slot, an ID, a name, a unit, a range, a step,
 * a skew, a default and a text function, and the processor's initialize_parameters creates one
 * host parameter per row, in table order. The text functions that show whole numbers round to the
 * nearest integer. The note and pitch-class functions give empty text outside 0..127.
 * parameter_value passes every live value through sanitized_parameter_value.
 */
#include "processor/Parameters.h"

#include "processor/NoteScaler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace value_text
{
    namespace
    {
        // A value that rounds outside 0..127 gets empty text instead of being handed to
        // getMidiNoteName.
        constexpr int highest_midi_note = 127;
        // Three decimals show each 0.001 step of the level ranges, so a level reads like "-6.125
        // dB".
        constexpr int decibel_decimals = 3;
        constexpr int plain_decimals = 2;
        constexpr int semitones_per_octave = 12;

        // Middle C (60) is octave 4.
        constexpr int middle_c_octave = 4;

        bool is_midi_note (int n) { return n >= 0 && n <= highest_midi_note; }

        juce::String whole_number_text (float value, const char* unit)
        {
            // roundToInt goes to the nearest whole number, so a delay of 249.6 reads "250 Ms".
            return juce::String (juce::roundToInt (value)) + unit;
        }
    }

    juce::String note_name_text (float value)
    {
        const int n = juce::roundToInt (value);
        // With middle C (60) set as octave 4, the default of 48 reads "C3".
        return is_midi_note (n) ? juce::MidiMessage::getMidiNoteName (n, true, true, middle_c_octave)
                                : juce::String();
    }

    juce::String semitone_offset_text (float value)
    {
        const int n = juce::roundToInt (value);
        // Only positive offsets get a sign added, because negative numbers already carry theirs: 7
        // reads "+7", 0 reads "0" and -5 reads "-5".
        return n > 0 ? "+" + juce::String (n) : juce::String (n);
    }

    juce::String decibel_text (float value) { return juce::String (value, decibel_decimals) + " dB"; }

    juce::String pitch_class_text (float value)
    {
        const int n = juce::roundToInt (value);
        // The remainder drops the octave, and the octave is also left out of the name, so 1 and 13
        // both read "C#".
        return is_midi_note (n) ? juce::MidiMessage::getMidiNoteName (n % semitones_per_octave, true, false, middle_c_octave)
                                : juce::String();
    }

    // Outside 0..13 the scale name is empty, so the text is empty too.
    juce::String scale_name_text (float value) { return NoteScaler::get_scale_name (juce::roundToInt (value)); }
    juce::String hertz_text (float value) { return whole_number_text (value, " Hz"); }
    juce::String percent_text (float value) { return whole_number_text (value, " %"); }
    juce::String milliseconds_text (float value) { return whole_number_text (value, " Ms"); }
    juce::String plain_text (float value) { return juce::String (value, plain_decimals); }
}

namespace
{
    using namespace value_text;
    namespace slot = parameter_slot;

    // Single precision, like the ranges they step.
    constexpr float fine = 0.001f;
    constexpr float tenth = 0.1f;

    // A skew above 1 gives the quiet end of a level fader more travel; below 1 the low end of a
    // frequency or time range.
    constexpr float level_skew = 1.5f;
    // In NormalisableRange, a skew of 0.5 puts the fader's halfway point at a quarter of the
    // range: 40 + 17960 × 0.25 = 4530 Hz for the cutoff. With level_skew, halfway on a level fader
    // is about -25.9 dB.
    constexpr float frequency_skew = 0.5f;
}

// The ID "scale" holds the key and is named "Scale Root"; "scale_root" holds the scale and is
// named "Scale". Saved states, presets and automation store them under these IDs, so they stay.
const std::array<ParameterDefinition, num_parameters> parameter_definitions {{
    // slot               ID              name                label  start   end      interval skew            default  text
    { slot::num_harmonics, "num_harmonics", "Harmonics",        "",   4.0f,   32.0f,    1.0f,  1.0f,           16.0f,    plain_text },
    { slot::note_0,        "note_0",        "Note 1",           "",   24.0f,  84.0f,    1.0f,  1.0f,           48.0f,    note_name_text },
    { slot::level_0,       "level_0",       "Level 1",          "dB", -70.0f, 0.0f,     fine,  level_skew,     -6.0f,    decibel_text },
    { slot::note_1,        "note_1",        "Note 2",           "",   -24.0f, 24.0f,    1.0f,  1.0f,           0.0f,     semitone_offset_text },
    { slot::level_1,       "level_1",       "Level 2",          "dB", -70.0f, 0.0f,     fine,  level_skew,     -6.0f,    decibel_text },
    { slot::note_2,        "note_2",        "Note 3",           "",   -24.0f, 24.0f,    1.0f,  1.0f,           0.0f,     semitone_offset_text },
    { slot::level_2,       "level_2",       "Level 3",          "dB", -70.0f, 0.0f,     fine,  level_skew,     -6.0f,    decibel_text },
    { slot::key_tracking,  "key_tracking",  "Key Tracking",     "",   0.0f,   1.0f,     1.0f,  1.0f,           0.0f,     plain_text },
    { slot::scale,         "scale",         "Scale Root",       "",   0.0f,   11.0f,    1.0f,  1.0f,           0.0f,     pitch_class_text },
    { slot::scale_root,    "scale_root",    "Scale",            "",   0.0f,   13.0f,    1.0f,  1.0f,           0.0f,     scale_name_text },
    { slot::sub_level,     "sub_level",     "Sub Level",        "dB", -70.0f, 0.0f,     fine,  level_skew,     -12.0f,   decibel_text },
    { slot::noise_level,   "noise_level",   "Noise Level",      "dB", -70.0f, 0.0f,     fine,  level_skew,     -70.0f,   decibel_text },
    { slot::filter_type,   "filter_type",   "Filter Type",      "",   0.0f,   1.0f,     1.0f,  1.0f,           0.0f,     plain_text },
    { slot::filter_cut,    "filter_cut",    "Filter Cutoff",    "Hz", 40.0f,  18000.0f, 1.0f,  frequency_skew, 11000.0f, hertz_text },
    { slot::filter_res,    "filter_res",    "Filter Resonance", "%",  0.0f,   100.0f,   tenth, 1.0f,           0.0f,     percent_text },
    { slot::drive,         "drive",         "Drive",            "dB", 0.0f,   24.0f,    fine,  level_skew,     0.0f,     decibel_text },
    { slot::delay_time,    "delay_time",    "Delay Time",       "Ms", 1.0f,   1000.0f,  1.0f,  frequency_skew, 250.0f,   milliseconds_text },
    { slot::delay_feed,    "delay_feed",    "Delay Feedback",   "%",  0.0f,   100.0f,   tenth, 1.0f,           0.0f,     percent_text },
    { slot::delay_damp,    "delay_damp",    "Delay Damping",    "Hz", 100.0f, 18000.0f, 1.0f,  frequency_skew, 11000.0f, hertz_text },
    { slot::delay_mix,     "delay_mix",     "Delay Mix",        "%",  0.0f,   100.0f,   tenth, 1.0f,           0.0f,     percent_text },
    { slot::reverb_size,   "reverb_size",   "Reverb Size",      "",   0.0f,   100.0f,   1.0f,  1.0f,           80.0f,    percent_text },
    { slot::reverb_damp,   "reverb_damp",   "Reverb Damp",      "",   0.0f,   100.0f,   1.0f,  1.0f,           70.0f,    percent_text },
    { slot::reverb_mix,    "reverb_mix",    "Reverb Mix",       "",   0.0f,   100.0f,   1.0f,  1.0f,           50.0f,    percent_text },
    { slot::output_level,  "output_level",  "Output Level",     "dB", -70.0f, 6.0f,     fine,  level_skew,     -6.0f,    decibel_text },
}};

// Each call compares at most 24 rows. The table is in host order, not slot order, so a slot's
// number does not index its row.
const ParameterDefinition& parameter_definition (ParameterSlot slot)
{
    // A plain search: no static state to initialise on whichever thread asks first.
    for (const auto& definition : parameter_definitions)
        if (definition.slot == slot)
            return definition;

    jassertfalse;
    // A slot with no row asserts in debug builds. Release builds get the first row, so every
    // caller still receives a valid reference.
    return parameter_definitions.front();
}

float sanitized_parameter_value (const ParameterDefinition& definition, float value) noexcept
{
    // NaN and infinities become the default, so a NaN cutoff gives 11000 Hz.
    if (! std::isfinite (value))
        return definition.default_value;

    // Finite values are clamped but not snapped to the interval: -80 on a level gives -70, and 100
    // on Note 1 gives 84.
    return juce::jlimit (definition.start, definition.end, value);
}
