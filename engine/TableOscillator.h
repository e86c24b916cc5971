#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>

/** A periodic wave read from a 1024-point table with linear interpolation, at a frequency that
    glides linearly over 0.05 s once prepared. Its arithmetic is that of the framework's
    table oscillator (juce::dsp::Oscillator built with a lookup table) step for step, so it
    gives the same samples; what it leaves out is the call through a std::function per sample,
    and it exposes its phase so that a bank of them can be advanced together in vector lanes.
*/
class TableOscillator
{
public:
    static constexpr std::size_t table_points = 1024;

    /** One table point: the wave's value there and the rise to the next point, so that one
        load serves a linear interpolation. */
    struct Point
    {
        float value;
        float rise;
    };

    /** A wave tabulated over -pi..pi the way the framework's lookup table samples it. */
    struct Table
    {
        std::array<Point, table_points> points;

        /** Maps an argument in -pi..pi onto 0..table_points - 1. */
        float scaler;
        float offset;
    };

    static Table make_table (float (*wave) (float));

    explicit TableOscillator (const Table& wave_table) noexcept;

    /** Sets the sample rate, puts the phase back to 0 and makes any later frequency change
        glide over 0.05 s; a glide in progress jumps to its target. */
    void prepare (double sample_rate) noexcept;

    /** Forced, the frequency applies from the next sample; otherwise it glides there when
        prepared (at once before). Setting the target again changes nothing. */
    void set_frequency (float hz, bool force = false) noexcept;

    /** The frequency it is at or gliding to. */
    float get_frequency() const noexcept { return frequency.getTargetValue(); }

    bool is_gliding() const noexcept { return frequency.isSmoothing(); }

    /** The phase step per sample while not gliding. */
    float steady_increment() const noexcept { return base_increment() * frequency.getTargetValue(); }

    /** The next sample, advancing the phase (and a glide) by one sample. */
    float next_sample() noexcept
    {
        const float increment = base_increment() * frequency.getNextValue();
        return lookup (*table, advance (phase, increment) - juce::MathConstants<float>::pi);
    }

    /** The wave at x in -pi..pi (clamped there), interpolated between table points. */
    static float lookup (const Table& wave_table, float x) noexcept
    {
        const float index = wave_table.scaler * juce::jlimit (-juce::MathConstants<float>::pi,
                                                              juce::MathConstants<float>::pi, x)
                            + wave_table.offset;
        const auto i = (unsigned int) index;
        const float fraction = index - (float) i;
        const auto& point = wave_table.points[i];
        return point.value + fraction * point.rise;
    }

    /** Returns the phase and moves it on by increment, wrapping at 2 pi. */
    static float advance (float& phase_to_move, float increment) noexcept
    {
        const float last = phase_to_move;
        float next = last + increment;

        while (next >= juce::MathConstants<float>::twoPi)
            next -= juce::MathConstants<float>::twoPi;

        phase_to_move = next;
        return last;
    }

    const Table* table;

    /** 0 .. 2 pi; the wave is read at phase - pi. Public so that a bank of oscillators can be
        advanced together; only the audio thread touches it. */
    float phase = 0.0f;

private:
    float base_increment() const noexcept { return juce::MathConstants<float>::twoPi / sample_rate; }

    static constexpr double glide_seconds = 0.05;

    juce::SmoothedValue<float> frequency { 440.0f };
    float sample_rate = 48000.0f;
};
