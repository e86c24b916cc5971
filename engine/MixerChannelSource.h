#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** One input of the mixer: pulls its source and applies a level set in decibels, gliding to
    a new level over 0.06 s once prepared (at once before).
*/
class MixerChannelSource : public juce::AudioSource
{
public:
    MixerChannelSource (juce::AudioSource* input, bool delete_input_when_deleted, int num_channels);
    ~MixerChannelSource() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** -100 dB and below is silence. Audio thread (and the constructing thread before use). */
    void set_gain_db (float db);

    juce::OptionalScopedPointer<juce::AudioSource> input;
    int num_channels;
    juce::dsp::Gain<float> gain;

private:
    /** Before preparation no block size is known; the gain then runs in pieces of this size. */
    static constexpr int unprepared_piece = 512;

    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (MixerChannelSource)
};
