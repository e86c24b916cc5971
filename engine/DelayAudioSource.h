#pragma once

#include "engine/DelayLine.h"

/** The delay stage: a feedback delay of up to 1.1 s with damped, saturated feedback, mixed
    with the dry signal. The mix applies from the next block without a glide.
*/
class DelayAudioSource : public juce::AudioSource
{
public:
    static constexpr double memory_seconds = 1.1;

    DelayAudioSource (juce::AudioSource* input, bool delete_input_when_deleted);
    ~DelayAudioSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The setters run on the audio thread before each pull; each keeps the previous setting
        when given no finite number. */
    void set_delay_time (float milliseconds);
    void set_feedback (float amount);
    void set_damping (float hz);
    void set_mix (float amount);

    juce::OptionalScopedPointer<juce::AudioSource> input;
    DelayLine<float> delay_line;
    juce::AudioBuffer<float> wet_buffer;
    juce::LinearSmoothedValue<float> mix { 0.0f };
    juce::AudioBuffer<float> mix_buffer;

private:
    void render (juce::AudioBuffer<float>& buffer, int num_channels, int start, int num_samples);

    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (DelayAudioSource)
};
