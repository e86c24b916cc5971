/*
 * Wraps an input source with a feedback delay line and a dry/wet mix. prepareToPlay sizes the line
 * and two scratch buffers for the expected block. Each pull first renders the input, then works
 * through the host region in pieces no longer than that block: it copies the host channels into
 * the wet buffer, delays them there and crossfades dry and delayed per sample. The delay time,
 * feedback and damping setters forward to the line; only the mix is held here.
 */
#include "engine/DelayAudioSource.h"

#include <cmath>

DelayAudioSource::DelayAudioSource (juce::AudioSource* source, bool delete_input_when_deleted)
    : input (source, delete_input_when_deleted)
{
    // The line's memory length is the sample rate times this, so it has to be set before prepare
    // sizes that memory.
    delay_line.max_delay_seconds = memory_seconds;
}

DelayAudioSource::~DelayAudioSource() = default;

void DelayAudioSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay (samplesPerBlockExpected, sampleRate);

    delay_line.prepare (sampleRate, samplesPerBlockExpected);

    // Both scratch buffers get the stage margin beyond the expected block; the wet buffer has one
    // channel per delay-line channel, while the mix buffer is one row shared by every channel.
    const int scratch_length = samplesPerBlockExpected + stage_block::scratch_margin;
    wet_buffer.setSize (delay_line.num_channels, scratch_length);
    mix_buffer.setSize (1, scratch_length);
    wet_buffer.clear();
    mix_buffer.clear();

    prepared_block_size = samplesPerBlockExpected;
}

void DelayAudioSource::releaseResources()
{
    input->releaseResources();
}

void DelayAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! stage_block::pull_prepared_input (*input, info, prepared_block_size))
        return;

    const int channels = (int) stage_block::prepared_channels (info, delay_line.num_channels).getNumChannels();

    // The scratch buffers hold one prepared block, so a longer host block is rendered in
    // pieces; the smoothers advance per sample, so the result is the same.
    stage_block::render_in_pieces (info.startSample, info.numSamples, prepared_block_size,
                                   [this, &info, channels] (int start, int length) { render (*info.buffer, channels, start, length); });
}

void DelayAudioSource::render (juce::AudioBuffer<float>& buffer, int num_channels, int start, int num_samples)
{
    for (int c = 0; c < num_channels; ++c)
        wet_buffer.copyFrom (c, 0, buffer, c, start, num_samples);

    // A view of only the channels the host gave, so the delay leaves the others' memory alone.
    juce::AudioBuffer<float> wet (wet_buffer.getArrayOfWritePointers(), num_channels, num_samples);
    // The host samples were copied to the start of the wet buffer, so the line processes from 0,
    // not from start.
    delay_line.process (wet, 0, num_samples);

    auto* mix_values = mix_buffer.getWritePointer (0);
    // The mix values are drawn once per sample before the channel loop, so every channel gets the
    // same crossfade and the smoother advances once per sample, not once per channel.
    for (int j = 0; j < num_samples; ++j)
        mix_values[j] = mix.getNextValue();

    for (int c = 0; c < num_channels; ++c)
    {
        const auto* delayed = wet_buffer.getReadPointer (c);
        auto* samples = buffer.getWritePointer (c, start);

        // With a mix of 0.25, each sample becomes 0.25 of the delayed signal plus 0.75 of the dry
        // one.
        for (int j = 0; j < num_samples; ++j)
            samples[j] = mix_values[j] * delayed[j] + (1.0f - mix_values[j]) * samples[j];
    }
}

void DelayAudioSource::set_delay_time (float milliseconds)
{
    delay_line.set_delay_time (milliseconds);
}

void DelayAudioSource::set_feedback (float amount)
{
    delay_line.set_feedback (amount);
}

void DelayAudioSource::set_damping (float hz)
{
    delay_line.set_damping (hz);
}

void DelayAudioSource::set_mix (float amount)
{
    if (! std::isfinite (amount))
        return;

    // A value outside 0..1 is clamped, so 1.5 plays fully wet.
    mix.setTargetValue (juce::jlimit (0.0f, 1.0f, amount));
}
