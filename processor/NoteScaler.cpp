/*
 * Keeps the fourteen named scales as snapping tables, looked up by index. quantize_note shifts a
 * note by the key, snaps it through a table, then shifts it back.
 */
#include "processor/NoteScaler.h"

namespace
{
    constexpr int semitones_per_octave = 12;

    struct Scale
    {
        const char* name;
        ScaleTable table;
    };

    // Names are shown as they are here, in hosts and in the scale menu.
    constexpr std::array<Scale, NoteScaler::num_scales> scale_list {{
        { "CHROMATIC",         { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { "MAJOR",             { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9,  9, 11 } },
        { "MINOR",             { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8, 10, 10 } },
        { "HARMONIC MAJOR",    { 0, 0, 2, 2, 4, 5, 5, 7, 8, 8,  8, 11 } },
        { "HARMONIC MINOR",    { 0, 0, 2, 3, 3, 5, 5, 7, 8, 8,  8, 11 } },
        { "LOCRIAN",           { 0, 1, 1, 3, 3, 5, 6, 6, 8, 8, 10, 10 } },
        { "PYRAMID HEXATONIC", { 0, 0, 2, 3, 3, 5, 6, 6, 6, 9,  9,  9 } },
        { "KUNG",              { 0, 0, 2, 2, 4, 4, 6, 6, 6, 9,  9,  9 } },
        { "HIRA_JOSHI",        { 0, 0, 2, 3, 3, 3, 3, 7, 8, 8,  8,  8 } },
        { "RITSU",             { 0, 1, 1, 3, 3, 5, 5, 5, 8, 8, 10, 10 } },
        { "MELA CITRAMBARI",   { 0, 0, 2, 2, 4, 4, 6, 7, 7, 7, 10, 11 } },
        { "RAGA BILWADALA",    { 0, 0, 0, 0, 4, 4, 4, 4, 4, 9,  9,  9 } },
        { "MAQAM HIJAZ",       { 0, 1, 1, 1, 4, 5, 5, 7, 8, 8, 10, 11 } },
        { "GNOSSIENNES",       { 0, 0, 2, 3, 3, 3, 6, 7, 7, 9, 10, 10 } },
    }};

    // Both lookups use this one range check, so they agree on which indices count as scales.
    bool is_scale_index (int index) noexcept { return index >= 0 && index < NoteScaler::num_scales; }
}

juce::String NoteScaler::get_scale_name (int index)
{
    // An out-of-range index gives an empty name, which scale_name_text then shows as empty text.
    return is_scale_index (index) ? juce::String (scale_list[(size_t) index].name) : juce::String();
}

const ScaleTable& NoteScaler::get_scale_table (int index)
{
    jassert (is_scale_index (index));
    // When the assertion is compiled out, jlimit still keeps the index in range, so index 20 reads
    // the last table.
    return scale_list[(size_t) juce::jlimit (0, num_scales - 1, index)].table;
}

int quantize_note (int note, int key, const ScaleTable& table) noexcept
{
    jassert (note >= 0 && key >= 0 && key < semitones_per_octave);

    const int octave = note / semitones_per_octave;

    // The key shifts the position before the lookup and the degree back after it; a position
    // past B wraps into the next octave.
    const int position = note % semitones_per_octave + key;

    // Example with MAJOR, note 71 and key 2: octave 5, position 13 wraps to 1, table gives 0, so 0
    // - 2 + 12 × (5 + 1) = 70. Note 0 with key 1 gives -1.
    return table[(size_t) (position % semitones_per_octave)] - key
         + semitones_per_octave * (octave + position / semitones_per_octave);
}
