#include "engine/DroneMaster.h"

float soft_clip (float x)
{
    return juce::dsp::FastMathApproximations::tanh (x);
}

float SoftClip::operator() (float x) const noexcept
{
    return soft_clip (x);
}

DroneMaster::DroneMaster (juce::AudioSource* source, bool delete_input_when_deleted, int channels)
    : input (source, delete_input_when_deleted),
      num_channels (channels)
{
}

DroneMaster::~DroneMaster() = default;

void DroneMaster::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay (samplesPerBlockExpected, sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlockExpected, (juce::uint32) num_channels };

    chain.get<gain_index>().setRampDurationSeconds (stage_block::gain_ramp_seconds);
    stage_block::set_highpass (chain.get<highpass_index>(), sampleRate, highpass_cutoff);

    // The gain keeps its target through the reset: 0 before the first block, so the output
    // fades in after construction, while a later prepare jumps to the last level at once.
    chain.prepare (spec);
    chain.reset();

    prepared_block_size = samplesPerBlockExpected;
}

void DroneMaster::releaseResources()
{
    input->releaseResources();
}

void DroneMaster::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! stage_block::pull_prepared_input (*input, info, prepared_block_size))
        return;

    chain.get<gain_index>().setGainDecibels (gain_db);
    stage_block::process_region (chain, info, num_channels, prepared_block_size);
}
