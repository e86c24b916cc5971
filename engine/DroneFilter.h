#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The filter stage: a 24 dB-per-octave ladder low-pass or high-pass over the mixed voices.
    Both ladders always follow the same cutoff and resonance; only the selected one runs, and
    a change of type starts it from rest.
*/
class DroneFilter : public juce::AudioSource
{
public:
    DroneFilter (juce::AudioSource* input, bool delete_input_when_deleted, int num_channels);
    ~DroneFilter() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Both ladders glide to the new cutoff themselves. Audio thread. A value that is no
        finite number is ignored: it would poison the ladders' state until the next prepare. */
    void set_cutoff (float hz);

    /** Clamped to 0..1; both ladders glide to it themselves. Audio thread. Ignored when it is
        no finite number. */
    void set_resonance (float amount);

    /** 0 selects the low-pass, anything else the high-pass. Audio thread, after the cutoff
        and resonance of the block, so a newly selected filter starts on them without a glide. */
    void set_type (int type);

    juce::OptionalScopedPointer<juce::AudioSource> input;
    int num_channels;
    juce::dsp::LadderFilter<float> lowpass_filter;
    juce::dsp::LadderFilter<float> highpass_filter;
    int current_type = 0;

    /** What the ladders were last given; the framework's ladder does not tell. */
    float cutoff_hz = 200.0f;   // the ladder's own start
    float resonance = 0.0f;

private:
    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (DroneFilter)
};
