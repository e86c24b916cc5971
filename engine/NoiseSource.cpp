/*
 * Fills the requested region of channel 0 with generator noise, advancing both state words once
 * per sample, then copies that region to every other channel.
 */
#include "engine/NoiseSource.h"

NoiseSource::NoiseSource() = default;
NoiseSource::~NoiseSource() = default;

void NoiseSource::prepareToPlay (int, double) {}
void NoiseSource::releaseResources() {}

void NoiseSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;

    // With no channels there is nowhere to write, and the state is left unadvanced.
    if (buffer.getNumChannels() == 0)
        return;

    // The output word read as a signed 32-bit integer, scaled into [-1, 1).
    constexpr float scale = 1.0f / 2147483648.0f;
    auto* out = buffer.getWritePointer (0, info.startSample);

    for (int i = 0; i < info.numSamples; ++i)
    {
        // Each sample is state_b as it stood before this step's update.
        out[i] = (float) static_cast<std::int32_t> (state_b) * scale;
        state_a ^= state_b;
        state_b += state_a;
    }

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, info.startSample, buffer, 0, info.startSample, info.numSamples);
}
