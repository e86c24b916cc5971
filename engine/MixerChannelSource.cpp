#include "engine/MixerChannelSource.h"

#include "engine/StageBlock.h"

MixerChannelSource::MixerChannelSource (juce::AudioSource* source, bool delete_input_when_deleted, int channels)
    : input (source, delete_input_when_deleted),
      num_channels (channels)
{
}

MixerChannelSource::~MixerChannelSource() = default;

void MixerChannelSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay (samplesPerBlockExpected, sampleRate);

    gain.setRampDurationSeconds (stage_block::gain_ramp_seconds);
    gain.prepare ({ sampleRate, (juce::uint32) samplesPerBlockExpected, (juce::uint32) num_channels });

    prepared_block_size = samplesPerBlockExpected;
}

void MixerChannelSource::releaseResources()
{
    input->releaseResources();
}

void MixerChannelSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    input->getNextAudioBlock (info);

    // The gain keeps no state per channel, so it serves every channel it is given; it works
    // before preparation too, at the level last set.
    const int piece = prepared_block_size > 0 ? prepared_block_size : unprepared_piece;
    stage_block::process_region (gain, info, info.buffer->getNumChannels(), piece);
}

void MixerChannelSource::set_gain_db (float db)
{
    gain.setGainDecibels (db);
}
