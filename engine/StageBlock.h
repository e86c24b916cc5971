#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>

/*  Small tools shared by the sound stages: walking a host region in pieces that fit the
    scratch buffers sized in prepareToPlay, and handing a dsp processor only the channels it
    holds state for.
*/
namespace stage_block
{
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
}
