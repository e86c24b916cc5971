#include "support/ReferenceEngine.h"

#include "engine/StageBlock.h"

#include <cmath>

namespace
{
    constexpr size_t table_points = 1024;

    float tone_wave (float x) { return std::sin (x); }
    float modulator_wave (float x) { return (std::sin (x) + 1.0f) * 0.5f; }

    /** Rates and levels arrive from saved states and preset files as they were read. A rate
        that is no number or runs backwards, or one far beyond the sample rate, would make the
        framework oscillator read outside its table or spin in its phase wrap; nothing a slow
        modulator does lies above half the sample rate, so the rate played is kept to that. */
    float playable_rate (float hz, float highest) noexcept
    {
        return std::isfinite (hz) ? juce::jlimit (0.0f, highest, hz) : 0.0f;
    }

    /** Far beyond any level anyone means (0..1), and far enough from the float range that a
        voice's partials can never add up to infinity. */
    constexpr float loudest_level = 1.0e6f;

    /** A level that is no finite number, or one so large that a voice's sum overflows, would
        carry inf and NaN down the whole chain; any other level plays as stored. */
    float playable_level (float level) noexcept
    {
        return std::isfinite (level) ? juce::jlimit (-loudest_level, loudest_level, level) : 0.0f;
    }
}

ReferenceDronePartial::ReferenceDronePartial()
    : oscillator (tone_wave, table_points),
      modulator (modulator_wave, table_points),
      pending_mod_rate (modulator.getFrequency())
{
}

ReferenceDronePartial::ReferenceDronePartial (ReferenceDronePartial&& other) noexcept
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

ReferenceDronePartial::~ReferenceDronePartial() = default;

void ReferenceDronePartial::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    nyquist = (float) sampleRate * 0.5f;

    // A rate handed over before this point must be in force from the first sample, not glide
    // in after the reset below.
    modulator.setFrequency (playable_rate (pending_mod_rate.load(), nyquist));

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlockExpected, 1 };
    oscillator.prepare (spec);
    modulator.prepare (spec);

    modulation_buffer.setSize (1, samplesPerBlockExpected + stage_block::scratch_margin, false, false, true);
    modulation_buffer.clear();

    prepared_block_size = samplesPerBlockExpected;
}

void ReferenceDronePartial::releaseResources() {}

void ReferenceDronePartial::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    stage_block::clear_region (info);

    if (prepared_block_size <= 0 || info.buffer->getNumChannels() == 0)
        return;

    modulator.setFrequency (playable_rate (pending_mod_rate.load (std::memory_order_relaxed), nyquist));

    // A tone at or above half the sample rate would alias: the partial stays silent and both
    // phases wait where they are.
    if (! (nyquist > oscillator.getFrequency()))
        return;

    stage_block::render_in_pieces (info.startSample, info.numSamples, prepared_block_size,
                                   [this, &info] (int start, int length) { render (*info.buffer, start, length); });
}

void ReferenceDronePartial::render (juce::AudioBuffer<float>& buffer, int start, int num_samples)
{
    // The oscillators add their wave into the block, so the modulation scratch is cleared
    // first; the output region was cleared by the caller.
    auto* modulation = modulation_buffer.getWritePointer (0);
    juce::FloatVectorOperations::clear (modulation, num_samples);

    juce::dsp::AudioBlock<float> modulation_block (modulation_buffer.getArrayOfWritePointers(), 1, 0, (size_t) num_samples);
    modulator.process (juce::dsp::ProcessContextReplacing<float> (modulation_block));
    juce::FloatVectorOperations::multiply (modulation, playable_level (amp.load (std::memory_order_relaxed)), num_samples);

    juce::dsp::AudioBlock<float> tone_block (buffer.getArrayOfWritePointers(), 1, (size_t) start, (size_t) num_samples);
    oscillator.process (juce::dsp::ProcessContextReplacing<float> (tone_block));

    auto* tone = buffer.getWritePointer (0, start);
    juce::FloatVectorOperations::multiply (tone, modulation, num_samples);

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, start, buffer, 0, start, num_samples);
}

float ReferenceDronePartial::get_mod_rate() const noexcept
{
    return pending_mod_rate.load();
}

void ReferenceDronePartial::set_mod_rate (float hz) noexcept
{
    pending_mod_rate.store (hz);
}

ReferenceDroneSynthEngine::ReferenceDroneSynthEngine()
{
    partials.reserve (max_partials);
    partial_buffers.reserve (max_partials);

    for (int k = 0; k < max_partials; ++k)
    {
        partials.emplace_back();
        partial_buffers.emplace_back();
        partial_levels[(size_t) k].store (0.0f);
    }

    // No sample rate is known yet, so these rates apply at once.
    randomize_modulations();
}

ReferenceDroneSynthEngine::~ReferenceDroneSynthEngine() = default;

void ReferenceDroneSynthEngine::randomize_modulations()
{
    for (auto& partial : partials)
    {
        // The rate is drawn first, then the level: the order of draws defines the data a seed gives.
        partial.set_mod_rate (partial.mod_rate_range.convertFrom0to1 (random.nextFloat()));
        partial.amp.store (random.nextFloat());
    }
}

void ReferenceDroneSynthEngine::set_fundamental (double hz)
{
    const int count = juce::jlimit (0, max_partials, num_active_partials);

    for (int k = 0; k < count; ++k)
        partials[(size_t) k].oscillator.setFrequency ((float) (hz * (k + 1)), true);
}

void ReferenceDroneSynthEngine::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    for (auto& partial : partials)
        partial.prepareToPlay (samplesPerBlockExpected, sampleRate);

    for (auto& scratch : partial_buffers)
    {
        scratch.setSize (1, samplesPerBlockExpected + stage_block::scratch_margin, false, false, true);
        scratch.clear();
    }

    for (auto& level : partial_levels)
        level.store (0.0f);

    prepared_block_size = samplesPerBlockExpected;
}

void ReferenceDroneSynthEngine::releaseResources() {}

void ReferenceDroneSynthEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    stage_block::clear_region (info);

    if (prepared_block_size <= 0)
        return;

    const int num_partials = juce::jlimit (1, max_partials, num_active_partials);

    std::array<float, max_partials> peaks {};
    stage_block::render_in_pieces (info.startSample, info.numSamples, prepared_block_size,
                                   [&] (int start, int length) { render (*info.buffer, start, length, num_partials, peaks); });

    // Partials outside the active set keep the level of the last block they sounded in.
    for (int a = 0; a < num_partials; ++a)
        partial_levels[(size_t) a].store (peaks[(size_t) a], std::memory_order_relaxed);
}

void ReferenceDroneSynthEngine::render (juce::AudioBuffer<float>& buffer, int start, int num_samples, int num_partials,
                               std::array<float, max_partials>& peaks)
{
    for (int a = 0; a < num_partials; ++a)
    {
        auto& scratch = partial_buffers[(size_t) a];
        partials[(size_t) a].getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, num_samples));

        const auto range = juce::FloatVectorOperations::findMinAndMax (scratch.getReadPointer (0), num_samples);
        peaks[(size_t) a] = std::max ({ peaks[(size_t) a], -range.getStart(), range.getEnd() });

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addFrom (channel, start, scratch, 0, 0, num_samples);
    }

    // Silent partials above half the sample rate still count: a voice whose upper harmonics
    // alias away gets quieter rather than louder in its remaining partials.
    const float mean = 1.0f / (float) num_partials;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGain (channel, start, num_samples, mean);
}
