#pragma once

#include "engine/StageBlock.h"

/** The clipping curve, soft_clip, as a type of its own, so that the framework's shaper calls
    it inline instead of through a function pointer once per sample. */
struct SoftClip
{
    float operator() (float x) const noexcept;
};

/** The output stage at the top of the sound graph: an output level in decibels, a soft
    clipper and a 5 Hz high-pass. The level starts at 0, so the instrument fades in over
    0.06 s once prepared.
*/
class DroneMaster : public juce::AudioSource
{
public:
    static constexpr int gain_index = 0;
    static constexpr int shaper_index = 1;
    static constexpr int highpass_index = 2;

    DroneMaster (juce::AudioSource* input, bool delete_input_when_deleted, int num_channels);
    ~DroneMaster() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    juce::OptionalScopedPointer<juce::AudioSource> input;
    int num_channels;
    juce::dsp::ProcessorChain<juce::dsp::Gain<float>,
                              juce::dsp::WaveShaper<float, SoftClip>,
                              stage_block::SharedIIR> chain;
    float highpass_cutoff = 5.0f;

    /** Written on the audio thread before each pull; -100 dB and below is silence. The stage
        glides to it over 0.06 s from the start of the next block. */
    float gain_db = 0.0f;

private:
    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (DroneMaster)
};

/** A rational approximation of tanh: odd and rising, close to tanh up to about 3, reaching 1
    near 4.97 and rising slowly beyond it (about 3.67 at 100), so a hot signal is rounded off
    without being hard-limited. */
float soft_clip (float x);
