#pragma once

#include "engine/StageBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** A feedback delay line, one memory, write position and damping filter per channel (the
    channels never mix). The delay length glides and is read between memory samples; the
    delayed signal goes out undamped, while what is fed back passes a first-order low-pass,
    and everything written into the memory passes a tabulated tanh, so the memory stays
    within +-tanh(5) whatever the feedback.
*/
template <typename SampleType>
class DelayLine
{
public:
    static constexpr SampleType saturator_limit = 5;
    static constexpr size_t saturator_points = 1024;
    static constexpr SampleType default_delay_samples = 441;
    static constexpr double delay_ramp_seconds = 0.6;

    /** The damping low-pass turns unstable at half the sample rate and degenerate at 0 Hz, so
        its frequency is kept inside these bounds. */
    static constexpr SampleType max_damping_fraction = (SampleType) 0.49;
    static constexpr SampleType min_damping_hz = 1;

    DelayLine()
        : saturator ([] (SampleType x) { return std::tanh (x); }, -saturator_limit, saturator_limit, saturator_points),
          pass_through (new juce::dsp::IIR::Coefficients<SampleType> (1, 0, 1, 0)),
          damping_coefficients (new juce::dsp::IIR::Coefficients<SampleType> (1, 0, 1, 0))
    {
    }

    /** Sizes and clears the memory for the rate and the largest block process will be given.
        The feedback, the damping and the target delay length are kept. */
    void prepare (double new_sample_rate, int block_size)
    {
        sample_rate = new_sample_rate;
        delay_buffer.setSize (num_channels, memory_length());
        delay_lengths.setSize (1, block_size + stage_block::scratch_margin);

        // Filters made earlier keep their damping coefficients; new ones pass the signal
        // unchanged until the next set_damping.
        while ((int) feedback_filters.size() < num_channels)
            feedback_filters.emplace_back (pass_through);

        while ((int) write_positions.size() < num_channels)
            write_positions.push_back (0);

        reset_filters();
        delay_buffer.clear();

        delay_samples.reset (sample_rate, delay_ramp_seconds);

        delay_lengths.clear();
        std::fill (write_positions.begin(), write_positions.end(), 0);
        reset_filters();
    }

    /** Replaces each sample of the first channels of block, from start, by the delayed
        signal, and writes the input plus the damped feedback into the memory. num_samples
        must not exceed the block size given to prepare. */
    void process (juce::AudioBuffer<SampleType>& block, int start, int num_samples)
    {
        jassert (num_samples <= delay_lengths.getNumSamples());

        // One length per sample, shared by every channel.
        auto* lengths = delay_lengths.getWritePointer (0);
        for (int j = 0; j < num_samples; ++j)
            lengths[j] = delay_samples.getNextValue();

        const int length = delay_buffer.getNumSamples();
        const int channels = length > 0 ? juce::jmin (block.getNumChannels(), delay_buffer.getNumChannels()) : 0;

        for (int c = 0; c < channels; ++c)
        {
            auto* memory = delay_buffer.getWritePointer (c);
            auto* samples = block.getWritePointer (c, start);
            auto& filter = feedback_filters[(size_t) c];
            int write = write_positions[(size_t) c];

            for (int j = 0; j < num_samples; ++j)
            {
                auto read = (SampleType) write - lengths[j];
                while (read < 0)
                    read += (SampleType) length;
                while (read >= (SampleType) length)
                    read -= (SampleType) length;

                const int index = (int) read;
                const auto frac = read - (SampleType) index;
                const int next = read < (SampleType) (length - 1) ? index + 1 : 0;
                const auto delayed = (1 - frac) * memory[index] + frac * memory[next];

                const auto filtered = filter.processSample (delayed);
                memory[write] = saturator.processSample (filtered * feedback + samples[j]);

                if (++write == length)
                    write = 0;

                samples[j] = delayed;
            }

            write_positions[(size_t) c] = write;
            filter.snapToZero();
        }
    }

    /** Glides to the new length over 0.6 s once prepared, at once before. Whole milliseconds,
        kept between 1 sample and one less than the memory holds. Each setter keeps the previous
        setting when given no finite number, which would otherwise poison the memory until the
        next prepare. */
    void set_delay_time (float milliseconds)
    {
        if (! std::isfinite (milliseconds))
            return;

        const auto longest = (SampleType) juce::jmax (1, memory_length() - 1);
        const auto target = (SampleType) juce::roundToInt (milliseconds) * (SampleType) 0.001 * (SampleType) sample_rate;
        delay_samples.setTargetValue (juce::jlimit ((SampleType) 1, longest, target));
    }

    void set_feedback (SampleType amount)
    {
        if (! std::isfinite (amount))
            return;

        feedback = juce::jlimit ((SampleType) 0, (SampleType) 1, amount);
    }

    /** Every channel's damping filter shares one coefficient set, rewritten in place so that
        a change costs no allocation on the audio thread. */
    void set_damping (SampleType hz)
    {
        if (! std::isfinite (hz))
            return;

        const auto highest = max_damping_fraction * (SampleType) sample_rate;
        const auto frequency = juce::jlimit (min_damping_hz, juce::jmax (min_damping_hz, highest), hz);
        *damping_coefficients = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeFirstOrderLowPass (sample_rate, frequency);

        for (auto& filter : feedback_filters)
            filter.coefficients = damping_coefficients;
    }

    double sample_rate = 44100.0;
    double max_delay_seconds = 1.0;
    juce::AudioBuffer<SampleType> delay_buffer;
    juce::LinearSmoothedValue<SampleType> delay_samples { default_delay_samples };
    juce::AudioBuffer<SampleType> delay_lengths;
    SampleType feedback = 0;
    std::vector<int> write_positions;
    std::vector<juce::dsp::IIR::Filter<SampleType>> feedback_filters;
    juce::dsp::LookupTableTransform<SampleType> saturator;
    int num_channels = 2;

private:
    int memory_length() const { return (int) (sample_rate * max_delay_seconds); }

    void reset_filters()
    {
        for (auto& filter : feedback_filters)
            filter.reset();
    }

    /** Held here for as long as the line lives, so that the first set_damping, which runs on
        the audio thread, never drops the last reference to a set and frees it there. */
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr pass_through;

    /** Made once here, so that set_damping only ever rewrites it. */
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr damping_coefficients;

    JUCE_DECLARE_NON_COPYABLE (DelayLine)
};
