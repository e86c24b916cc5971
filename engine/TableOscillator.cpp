#include "engine/TableOscillator.h"

TableOscillator::Table TableOscillator::make_table (float (*wave) (float))
{
    constexpr float lowest = -juce::MathConstants<float>::pi;
    constexpr float highest = juce::MathConstants<float>::pi;
    constexpr float last_point = (float) (table_points - 1);

    // The points, and the scaling below, are computed in the same float steps as the
    // framework's lookup table, so that both interpolate between the very same values.
    std::array<float, table_points + 1> values {};
    for (std::size_t i = 0; i < table_points; ++i)
        values[i] = wave (juce::jlimit (lowest, highest, juce::jmap ((float) i, 0.0f, last_point, lowest, highest)));

    // A guard point repeats the last value, for an argument of exactly pi.
    values[table_points] = values[table_points - 1];

    Table result {};
    for (std::size_t i = 0; i < table_points; ++i)
        result.points[i] = { values[i], values[i + 1] - values[i] };

    result.scaler = last_point / (highest - lowest);
    result.offset = -lowest * result.scaler;
    return result;
}

TableOscillator::TableOscillator (const Table& wave_table) noexcept
    : table (&wave_table)
{
}

void TableOscillator::prepare (double new_sample_rate) noexcept
{
    sample_rate = (float) new_sample_rate;
    phase = 0.0f;

    if (sample_rate > 0.0f)
        frequency.reset (sample_rate, glide_seconds);
}

void TableOscillator::set_frequency (float hz, bool force) noexcept
{
    if (force)
        frequency.setCurrentAndTargetValue (hz);
    else
        frequency.setTargetValue (hz);
}
