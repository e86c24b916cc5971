#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A source that writes one constant value into every channel of the region it is asked for. */
class ConstantSource : public juce::AudioSource
{
public:
    explicit ConstantSource (float level) : value (level) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (info.buffer->getWritePointer (channel, info.startSample),
                                               value, info.numSamples);
    }

    float value;
};

/** Pulls source over num_samples samples in blocks of block_size into one mono buffer. */
inline juce::AudioBuffer<float> render_blocks (juce::AudioSource& source, int num_samples, int block_size,
                                               int num_channels = 1)
{
    juce::AudioBuffer<float> out (num_channels, num_samples);
    for (int start = 0; start < num_samples; start += block_size)
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, start, std::min (block_size, num_samples - start)));
    return out;
}
