#include "engine/DroneDistortion.h"

namespace
{
    constexpr float shaper_bias = 0.125f;
}

DroneDistortion::DroneDistortion (juce::AudioSource* source, bool delete_input_when_deleted, int channels)
    : input (source, delete_input_when_deleted),
      num_channels (channels)
{
}

DroneDistortion::~DroneDistortion() = default;

void DroneDistortion::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay (samplesPerBlockExpected, sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlockExpected, (juce::uint32) num_channels };

    chain.get<bias_index>().setBias (shaper_bias);
    chain.get<gain_index>().setRampDurationSeconds (stage_block::gain_ramp_seconds);
    stage_block::set_highpass (chain.get<highpass_index>(), sampleRate, highpass_cutoff);

    // The gain keeps its target through the reset: 0 before the first block, so the first
    // block after construction glides in from silence, while a later prepare jumps to the
    // last drive at once.
    chain.prepare (spec);
    chain.reset();

    prepared_block_size = samplesPerBlockExpected;
}

void DroneDistortion::releaseResources()
{
    input->releaseResources();
}

void DroneDistortion::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! stage_block::pull_prepared_input (*input, info, prepared_block_size))
        return;

    chain.get<gain_index>().setGainDecibels (drive_db);
    stage_block::process_region (chain, info, num_channels, prepared_block_size);
}
