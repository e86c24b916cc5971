/*
 * Checks the scale lookup and note snapping against expectations written independently of the
 * snapping tables. Names are checked for indices 0 to 13 and just outside them. A brute-force
 * search compares quantize_note with a downward walk for every scale, key and MIDI note 0 to 127.
 * Hand-picked rows then pin down key shifts, octave wrap and the top note.
 */
#include "processor/NoteScaler.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    // Pairs a scale index with its expected name and its degrees as semitones above the root, 0 to
    // 11.
    struct NamedScale
    {
        int index;
        const char* name;
        std::set<int> degrees;
    };

    // Written from the scales' degrees, independently of the snapping tables.
    const std::vector<NamedScale> all_scales {
        { 0,  "CHROMATIC",         { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 1,  "MAJOR",             { 0, 2, 4, 5, 7, 9, 11 } },
        { 2,  "MINOR",             { 0, 2, 3, 5, 7, 8, 10 } },
        { 3,  "HARMONIC MAJOR",    { 0, 2, 4, 5, 7, 8, 11 } },
        { 4,  "HARMONIC MINOR",    { 0, 2, 3, 5, 7, 8, 11 } },
        { 5,  "LOCRIAN",           { 0, 1, 3, 5, 6, 8, 10 } },
        { 6,  "PYRAMID HEXATONIC", { 0, 2, 3, 5, 6, 9 } },
        { 7,  "KUNG",              { 0, 2, 4, 6, 9 } },
        { 8,  "HIRA_JOSHI",        { 0, 2, 3, 7, 8 } },
        { 9,  "RITSU",             { 0, 1, 3, 5, 8, 10 } },
        { 10, "MELA CITRAMBARI",   { 0, 2, 4, 6, 7, 10, 11 } },
        { 11, "RAGA BILWADALA",    { 0, 4, 9 } },
        { 12, "MAQAM HIJAZ",       { 0, 1, 4, 5, 7, 8, 10, 11 } },
        { 13, "GNOSSIENNES",       { 0, 2, 3, 6, 7, 9, 10 } },
    };

    bool in_scale (int note, int key, const std::set<int>& degrees)
    {
        // The inner double modulo keeps negative notes from the downward search in 0..11, so -1
        // becomes pitch class 11 before the key is added.
        return degrees.count (((note % 12 + 12) % 12 + key) % 12) > 0;
    }
}

TEST (NoteScaler, NamesEveryScaleAndNothingOutside)
{
    for (const auto& scale : all_scales)
        EXPECT_EQ (NoteScaler::get_scale_name (scale.index), scale.name);

    EXPECT_EQ (NoteScaler::get_scale_name (-1), "");
    EXPECT_EQ (NoteScaler::get_scale_name (14), "");
}

// For every scale, key and note: the result is the highest note at or below the input whose
// pitch class, moved up by the key, is a degree of the scale.
TEST (NoteScaler, SnapsDownToTheNearestScaleNoteForEveryScaleKeyAndNote)
{
    for (const auto& scale : all_scales)
    {
        const auto& table = NoteScaler::get_scale_table (scale.index);

        for (int key = 0; key < 12; ++key)
            for (int note = 0; note <= 127; ++note)
            {
                int expected = note;
                // Every scale contains degree 0, so this walk stops within 11 steps. It may go
                // below 0: RAGA BILWADALA in key 11 takes note 0 down to -2.
                while (! in_scale (expected, key, scale.degrees))
                    --expected;

                ASSERT_EQ (quantize_note (note, key, table), expected)
                    << scale.name << " key " << key << " note " << note;
            }
    }
}

TEST (NoteScaler, ExamplesAcrossKeysAndOctaveBoundaries)
{
    struct Case
    {
        int scale, key, first_note;
        std::vector<int> expected;
    };

    // Each row lists results for consecutive notes from first_note. For example, in major key 2,
    // note 61 has class 1 plus 2 = 3, which is not a degree, so it drops to 60.
    const std::vector<Case> cases {
        { 1, 0, 60, { 60, 60, 62, 62, 64, 65, 65, 67, 67, 69, 69, 71 } },
        { 1, 2, 60, { 60, 60, 62, 63, 63, 65, 65, 67, 67, 69, 70, 70 } },
        { 1, 5, 60, { 60, 60, 62, 62, 64, 64, 66, 67, 67, 69, 69, 71 } },
        { 11, 11, 0, { -2 } },   // below 0: the caller clamps
        { 1, 11, 1, { 1 } },     // position 12 wraps to degree 0 of the next octave
        { 2, 0, 127, { 127 } },
    };

    for (const auto& c : cases)
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (quantize_note (c.first_note + (int) i, c.key, NoteScaler::get_scale_table (c.scale)), c.expected[i])
                << "scale " << c.scale << " key " << c.key << " note " << c.first_note + (int) i;

    // Every pitch class is a chromatic degree, so the top note is kept in all twelve keys.
    for (int key = 0; key < 12; ++key)
        EXPECT_EQ (quantize_note (127, key, NoteScaler::get_scale_table (0)), 127);
}
