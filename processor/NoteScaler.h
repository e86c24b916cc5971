#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Entry j is the scale degree (0..11) that pitch-class position j snaps to: the largest degree
    of the scale not above j, so a table never moves a note upward. */
using ScaleTable = std::array<int, 12>;

/** The 14 scales the voices snap to, by index (the value of the "scale_root" parameter). */
struct NoteScaler
{
    static constexpr int num_scales = 14;

    /** The scale's upper-case name, or an empty string outside 0..num_scales - 1. */
    static juce::String get_scale_name (int index);

    /** The snapping table of a scale; index must be in 0..num_scales - 1. */
    static const ScaleTable& get_scale_table (int index);
};

/** The highest note at or below note whose pitch class p has (p + key) mod 12 among the
    table's degrees: the key moves the scale down by key semitones.
    Expects note in 0..127 and key in 0..11; the result may fall below 0 and is for the caller
    to clamp. */
int quantize_note (int note, int key, const ScaleTable& table) noexcept;
