#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** White noise from a two-word integer generator, one XOR and one addition per sample.
    Mono, copied to every channel. The sequence starts from fixed constants and is never
    reseeded, so every instance plays the same noise from its construction on.
*/
class NoiseSource : public juce::AudioSource
{
public:
    NoiseSource();
    ~NoiseSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    std::uint32_t state_a = 0x67452301;
    std::uint32_t state_b = 0xEFCDAB89; // the word that is output
    int num_channels = 2;

private:
    JUCE_DECLARE_NON_COPYABLE (NoiseSource)
};
