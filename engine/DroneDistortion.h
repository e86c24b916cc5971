#pragma once

#include "engine/StageBlock.h"

#include <cmath>

/** The drive curve, tanh, as a type of its own, so that the framework's shaper calls it
    inline instead of through a function pointer once per sample. */
struct DriveShape
{
    float operator() (float x) const noexcept { return std::tanh (x); }
};

/** The drive stage: shifts the signal by a fixed bias, drives it by a gain in decibels into a
    tanh shaper, and takes the offset this leaves out with a 5 Hz high-pass. The bias bends
    the two half-waves differently. The gain starts at 0, so the stage fades in once prepared.
*/
class DroneDistortion : public juce::AudioSource
{
public:
    static constexpr int bias_index = 0;
    static constexpr int gain_index = 1;
    static constexpr int shaper_index = 2;
    static constexpr int highpass_index = 3;

    DroneDistortion (juce::AudioSource* input, bool delete_input_when_deleted, int num_channels);
    ~DroneDistortion() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    juce::OptionalScopedPointer<juce::AudioSource> input;
    int num_channels;
    juce::dsp::ProcessorChain<juce::dsp::Bias<float>,
                              juce::dsp::Gain<float>,
                              juce::dsp::WaveShaper<float, DriveShape>,
                              stage_block::SharedIIR> chain;
    float highpass_cutoff = 5.0f;

    /** Written on the audio thread before each pull; -100 dB and below is silence. The stage
        glides to it over 0.06 s from the start of the next block. */
    float drive_db = 0.0f;

private:
    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (DroneDistortion)
};
