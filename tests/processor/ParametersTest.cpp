/*
 * Checks the parameter table on its own. Every slot from 0 to num_parameters − 1 must have a row,
 * and each value-to-text function must round and format as the host will show it.
 * sanitized_parameter_value must clamp finite values into range and replace non-finite ones with
 * the default.
 */
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

TEST (Parameters, EverySlotHasExactlyOneRow)
{
    // A set keeps only distinct slots. Its size equalling num_parameters, with ends 0 and
    // num_parameters − 1, shows that every slot in between is present.
    std::set<int> slots;
    for (const auto& definition : parameter_definitions)
        slots.insert ((int) definition.slot);

    EXPECT_EQ (slots.size(), (size_t) num_parameters);
    EXPECT_EQ (*slots.begin(), 0);
    EXPECT_EQ (*slots.rbegin(), num_parameters - 1);

    // parameter_definition must return the row for the slot it is given.
    for (int s = 0; s < num_parameters; ++s)
        EXPECT_EQ ((int) parameter_definition ((ParameterSlot) s).slot, s);
}

TEST (Parameters, ValueTexts)
{
    using namespace value_text;

    struct Case
    {
        juce::String (*text) (float);
        float value;
        const char* expected;
    };

    // Values are rounded to the nearest whole before naming: 60.4 and 59.6 both give C4, and 12.6
    // gives scale 13. Notes outside 0 to 127, and indices outside the tables, give an empty
    // string.
    const Case cases[] {
        { note_name_text, 60.0f, "C4" },
        { note_name_text, 60.4f, "C4" },
        { note_name_text, 59.6f, "C4" },
        { note_name_text, 61.0f, "C#4" },
        { note_name_text, 69.0f, "A4" },
        { note_name_text, 24.0f, "C1" },
        { note_name_text, 84.0f, "C6" },
        { note_name_text, -1.0f, "" },
        { note_name_text, 128.0f, "" },
        { semitone_offset_text, 0.4f, "0" },
        { semitone_offset_text, 0.6f, "+1" },
        { semitone_offset_text, 24.0f, "+24" },
        { semitone_offset_text, -12.0f, "-12" },
        { decibel_text, -6.0f, "-6.000 dB" },
        { decibel_text, 0.0f, "0.000 dB" },
        { decibel_text, -70.0f, "-70.000 dB" },
        { decibel_text, -0.5f, "-0.500 dB" },
        { pitch_class_text, 0.0f, "C" },
        { pitch_class_text, 1.0f, "C#" },
        { pitch_class_text, 11.4f, "B" },
        { pitch_class_text, -1.0f, "" },
        { scale_name_text, 0.0f, "CHROMATIC" },
        { scale_name_text, 12.6f, "GNOSSIENNES" },
        { scale_name_text, 14.0f, "" },
        { hertz_text, 11000.0f, "11000 Hz" },
        { hertz_text, 18000.0f, "18000 Hz" },
        { percent_text, 80.0f, "80 %" },
        { percent_text, 12.5f, "12 %" },     // halves go to the even neighbour
        { percent_text, 13.5f, "14 %" },
        { milliseconds_text, 250.0f, "250 Ms" },
        { milliseconds_text, 999.5f, "1000 Ms" },
        { plain_text, 16.0f, "16.00" },
        { plain_text, 1.0f, "1.00" },
        { plain_text, 0.0f, "0.00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.expected) << "value " << c.value;
}

TEST (Parameters, SanitizedValuesAreFiniteAndInRange)
{
    const auto& cutoff = parameter_definition (ParameterSlot::filter_cut);

    EXPECT_EQ (sanitized_parameter_value (cutoff, 5000.0f), 5000.0f);
    EXPECT_EQ (sanitized_parameter_value (cutoff, 1.0e9f), 18000.0f);
    EXPECT_EQ (sanitized_parameter_value (cutoff, -3.0f), 40.0f);
    // NaN and infinity both fall back to the default 11000 rather than a range end, while finite
    // values clamp: 1.0e9 to 18000, and -3 to 40.
    EXPECT_EQ (sanitized_parameter_value (cutoff, std::numeric_limits<float>::quiet_NaN()), 11000.0f);
    EXPECT_EQ (sanitized_parameter_value (cutoff, std::numeric_limits<float>::infinity()), 11000.0f);
}
