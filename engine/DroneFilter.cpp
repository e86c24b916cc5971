/*
 * Runs one of two 24 dB ladders, a low-pass and a high-pass, over an input source. prepareToPlay
 * gives each ladder its mode and drive and resets it. Each pull renders the input and then runs
 * only the ladder that current_type selects. The cutoff and resonance setters feed both ladders,
 * so a switch of type finds the other ladder already tuned.
 */
#include "engine/DroneFilter.h"

#include "engine/StageBlock.h"

#include <cmath>

namespace
{
    constexpr float ladder_drive = 1.2f;
    constexpr int lowpass_type = 0;

    // Mode and drive are set before prepare, and the reset then clears any state left from earlier
    // playback.
    void prepare_ladder (juce::dsp::LadderFilter<float>& ladder, juce::dsp::LadderFilterMode mode,
                         const juce::dsp::ProcessSpec& spec)
    {
        ladder.setMode (mode);
        ladder.setDrive (ladder_drive);
        ladder.prepare (spec);
        ladder.reset();
    }
}

DroneFilter::DroneFilter (juce::AudioSource* source, bool delete_input_when_deleted, int channels)
    : input (source, delete_input_when_deleted),
      num_channels (channels)
{
}

DroneFilter::~DroneFilter() = default;

void DroneFilter::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    input->prepareToPlay (samplesPerBlockExpected, sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlockExpected, (juce::uint32) num_channels };
    prepare_ladder (lowpass_filter, juce::dsp::LadderFilterMode::LPF24, spec);
    prepare_ladder (highpass_filter, juce::dsp::LadderFilterMode::HPF24, spec);

    prepared_block_size = samplesPerBlockExpected;
}

void DroneFilter::releaseResources()
{
    input->releaseResources();
}

void DroneFilter::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (! stage_block::pull_prepared_input (*input, info, prepared_block_size))
        return;

    // The other ladder stays where it was; it is reset when it is selected again.
    stage_block::process_region (current_type == lowpass_type ? lowpass_filter : highpass_filter, info, num_channels, prepared_block_size);
}

void DroneFilter::set_cutoff (float hz)
{
    if (! std::isfinite (hz))
        return;

    cutoff_hz = hz;
    lowpass_filter.setCutoffFrequencyHz (hz);
    highpass_filter.setCutoffFrequencyHz (hz);
}

void DroneFilter::set_resonance (float amount)
{
    if (! std::isfinite (amount))
        return;

    resonance = juce::jlimit (0.0f, 1.0f, amount);
    lowpass_filter.setResonance (resonance);
    highpass_filter.setResonance (resonance);
}

void DroneFilter::set_type (int type)
{
    // Repeating the current type does nothing, so calling this once per block leaves the running
    // ladder's state alone.
    if (type == current_type)
        return;

    current_type = type;
    // Both ladders are reset on any change of value, even a change from 1 to 2, where the
    // high-pass keeps running but still starts again from rest.
    lowpass_filter.reset();
    highpass_filter.reset();
}
