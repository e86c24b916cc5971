#include "engine/DronePartial.h"

#include "engine/StageBlock.h"

#include <cmath>

namespace
{
    constexpr size_t table_points = 1024;

    float tone_wave (float x) { return std::sin (x); }
    float modulator_wave (float x) { return (std::sin (x) + 1.0f) * 0.5f; }
}

DronePartial::DronePartial()
    : oscillator (tone_wave, table_points),
      modulator (modulator_wave, table_points),
      pending_mod_rate (modulator.getFrequency())
{
}

DronePartial::DronePartial (DronePartial&& other) noexcept
    : oscillator (std::move (other.oscillator)),
      modulator (std::move (other.modulator)),
      amp (other.amp.load()),
      nyquist (other.nyquist),
      modulation_buffer (std::move (other.modulation_buffer)),
      mod_rate_range (std::move (other.mod_rate_range)),
      pending_mod_rate (other.pending_mod_rate.load()),
      prepared_block_size (other.prepared_block_size)
{
}

DronePartial::~DronePartial() = default;

void DronePartial::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // A rate handed over before this point must be in force from the first sample, not glide
    // in after the reset below.
    modulator.setFrequency (pending_mod_rate.load());

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlockExpected, 1 };
    oscillator.prepare (spec);
    modulator.prepare (spec);

    modulation_buffer.setSize (1, samplesPerBlockExpected + stage_block::scratch_margin, false, false, true);
    modulation_buffer.clear();

    nyquist = (float) sampleRate * 0.5f;
    prepared_block_size = samplesPerBlockExpected;
}

void DronePartial::releaseResources() {}

void DronePartial::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    stage_block::clear_region (info);

    if (prepared_block_size <= 0 || info.buffer->getNumChannels() == 0)
        return;

    modulator.setFrequency (pending_mod_rate.load (std::memory_order_relaxed));

    // A tone at or above half the sample rate would alias: the partial stays silent and both
    // phases wait where they are.
    if (! (nyquist > oscillator.getFrequency()))
        return;

    stage_block::render_in_pieces (info.startSample, info.numSamples, prepared_block_size,
                                   [this, &info] (int start, int length) { render (*info.buffer, start, length); });
}

void DronePartial::render (juce::AudioBuffer<float>& buffer, int start, int num_samples)
{
    // The oscillators add their wave into the block, so the modulation scratch is cleared
    // first; the output region was cleared by the caller.
    auto* modulation = modulation_buffer.getWritePointer (0);
    juce::FloatVectorOperations::clear (modulation, num_samples);

    juce::dsp::AudioBlock<float> modulation_block (modulation_buffer.getArrayOfWritePointers(), 1, 0, (size_t) num_samples);
    modulator.process (juce::dsp::ProcessContextReplacing<float> (modulation_block));
    juce::FloatVectorOperations::multiply (modulation, amp.load (std::memory_order_relaxed), num_samples);

    juce::dsp::AudioBlock<float> tone_block (buffer.getArrayOfWritePointers(), 1, (size_t) start, (size_t) num_samples);
    oscillator.process (juce::dsp::ProcessContextReplacing<float> (tone_block));

    auto* tone = buffer.getWritePointer (0, start);
    juce::FloatVectorOperations::multiply (tone, modulation, num_samples);

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, start, buffer, 0, start, num_samples);
}

float DronePartial::get_mod_rate() const noexcept
{
    return pending_mod_rate.load();
}

void DronePartial::set_mod_rate (float hz) noexcept
{
    pending_mod_rate.store (hz);
}
