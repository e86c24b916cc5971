#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

/*  Small tools shared by the sound stages: walking a host region in pieces that fit the
    scratch buffers sized in prepareToPlay, handing a dsp processor only the channels it
    holds state for, and staying silent until prepared.
*/
namespace stage_block
{
    /** Scratch buffers hold the expected block size plus this many samples. */
    constexpr int scratch_margin = 16;

    /** How long a stage's level takes to glide to a new setting once prepared. */
    constexpr double gain_ramp_seconds = 0.06;

    /** One IIR filter per channel, all sharing one coefficient set. */
    using SharedIIR = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    /** Calls render (start, length) over consecutive pieces of the region
        [start, start + num_samples), none longer than max_piece, so that a block longer than
        the one a stage was prepared for never runs past its scratch buffers.
        max_piece must be at least 1.
    */
    template <typename Render>
    void render_in_pieces (int start, int num_samples, int max_piece, Render&& render)
    {
        jassert (max_piece > 0);

        for (int done = 0; done < num_samples;)
        {
            const int length = std::min (max_piece, num_samples - done);
            render (start + done, length);
            done += length;
        }
    }

    /** Clears the region of every channel of the info's buffer. */
    inline void clear_region (const juce::AudioSourceChannelInfo& info)
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            info.buffer->clear (channel, info.startSample, info.numSamples);
    }

    /** The region of the first num_channels channels of the info's buffer, as a dsp block.
        A stage whose processors keep state per channel is prepared for a fixed number of
        channels; any channel beyond those is cleared rather than handed to a processor that
        has no state for it, so extra channels come out silent.
    */
    inline juce::dsp::AudioBlock<float> prepared_channels (const juce::AudioSourceChannelInfo& info,
                                                           int num_channels)
    {
        auto& buffer = *info.buffer;
        const int channels = std::min (num_channels, buffer.getNumChannels());

        for (int channel = channels; channel < buffer.getNumChannels(); ++channel)
            buffer.clear (channel, info.startSample, info.numSamples);

        return juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(),
                                             (size_t) channels,
                                             (size_t) info.startSample,
                                             (size_t) info.numSamples);
    }

    /** Runs a dsp processor in place over the region of the channels it holds state for,
        clearing the channels beyond them. The region goes through in pieces of at most
        max_piece samples: the framework's gain and bias take scratch space on the stack in
        proportion to the block they are given. */
    template <typename Processor>
    void process_region (Processor& processor, const juce::AudioSourceChannelInfo& info, int num_channels,
                         int max_piece)
    {
        auto region = prepared_channels (info, num_channels);

        render_in_pieces (0, info.numSamples, max_piece, [&processor, &region] (int start, int length)
        {
            auto piece = region.getSubBlock ((size_t) start, (size_t) length);
            processor.process (juce::dsp::ProcessContextReplacing<float> (piece));
        });
    }

    /** Pulls the input into the region when the stage has been prepared, and returns whether
        the stage should go on to process it. A stage pulled before its first prepareToPlay
        puts out silence and leaves its input alone, which has not been prepared either.
    */
    inline bool pull_prepared_input (juce::AudioSource& input, const juce::AudioSourceChannelInfo& info,
                                     int prepared_block_size)
    {
        if (prepared_block_size <= 0)
        {
            clear_region (info);
            return false;
        }

        input.getNextAudioBlock (info);
        return true;
    }

    /** Coefficients of a second-order section, b0 b1 b2 a0 a1 a2, with a0 = 1. */
    using Biquad = std::array<float, 6>;

    /** Keeps the poles of a second-order section strictly inside the unit circle, where
        rounding to float put one on it or outside.

        A high-pass at a few hertz has both poles within a fraction of a thousandth of z = 1,
        closer than float steps of a1 and a2 can place them. At some rates the rounded
        coefficients put a real pole outside (1 + a1 + a2 < 0: at 176.4 kHz the instrument runs
        away to infinity within a second), at others exactly on z = 1 (96 kHz: the section's
        rounding errors then add up without decaying, and the output wanders off by as much as
        its own level within half an hour). There a1 is moved towards 0 one float step at a time
        until the pole is inside. At most rates rounding leaves the poles inside, and the
        coefficients stay exactly as they are.
    */
    inline Biquad with_poles_inside (Biquad c)
    {
        constexpr int a1 = 4, a2 = 5;

        // Exact: each float fits in a double with room to spare.
        const auto at_z_1 = [&c] { return 1.0 + (double) c[a1] + (double) c[a2]; };

        while (at_z_1() <= 0.0)
            c[a1] = std::nextafter (c[a1], 0.0f);

        return c;
    }

    /** Gives every filter of a duplicated high-pass the second-order high-pass at cutoff_hz.
        The coefficients are written into the shared set in place: filters made by an earlier
        prepare keep a reference to that set and would not see a replacement.
    */
    inline void set_highpass (SharedIIR& highpass, double sample_rate, float cutoff_hz)
    {
        *highpass.state = with_poles_inside (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sample_rate, cutoff_hz));
    }
}
