#include "engine/DroneSynthEngine.h"

#include "engine/PartialBank.h"
#include "engine/StageBlock.h"

DroneSynthEngine::DroneSynthEngine()
{
    partials.reserve (max_partials);

    for (int k = 0; k < max_partials; ++k)
    {
        partials.emplace_back();
        partial_levels[(size_t) k].store (0.0f);
    }

    // No sample rate is known yet, so these rates apply at once.
    randomize_modulations();
}

DroneSynthEngine::~DroneSynthEngine() = default;

void DroneSynthEngine::randomize_modulations()
{
    for (auto& partial : partials)
    {
        // The rate is drawn first, then the level: the order of draws defines the data a seed gives.
        partial.set_mod_rate (partial.mod_rate_range.convertFrom0to1 (random.nextFloat()));
        partial.amp.store (random.nextFloat());
    }
}

void DroneSynthEngine::set_fundamental (double hz)
{
    const int count = juce::jlimit (0, max_partials, num_active_partials);

    for (int k = 0; k < count; ++k)
        partials[(size_t) k].oscillator.set_frequency ((float) (hz * (k + 1)), true);
}

void DroneSynthEngine::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    for (auto& partial : partials)
        partial.prepareToPlay (samplesPerBlockExpected, sampleRate);

    modulation_rows.setSize (max_partials, bank_chunk, false, false, true);
    modulation_rows.clear();
    voice_sum.setSize (1, bank_chunk, false, false, true);
    voice_sum.clear();
    sounded_since_prepare.fill (false);

    for (auto& level : partial_levels)
        level.store (0.0f);

    prepared_block_size = samplesPerBlockExpected;
}

void DroneSynthEngine::releaseResources() {}

void DroneSynthEngine::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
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

void DroneSynthEngine::render (juce::AudioBuffer<float>& buffer, int start, int num_samples, int num_partials,
                               std::array<float, max_partials>& peaks)
{
    // The sounding partials, in order, with a silent one that has sounded since the last
    // prepare standing in as a row of zeros (which is what it adds).
    std::array<partial_bank::Partial, max_partials> summed {};
    std::array<DronePartial*, max_partials> sounding {};
    std::array<float, max_partials> levels {};
    std::array<float, max_partials> block_peaks {};
    int num_summed = 0;

    for (int a = 0; a < num_partials; ++a)
    {
        auto& partial = partials[(size_t) a];
        auto& entry = summed[(size_t) num_summed];
        entry = { nullptr, nullptr, &block_peaks[(size_t) a] };

        if (partial.start_block())
        {
            entry.tone = &partial.oscillator;
            entry.modulation = modulation_rows.getReadPointer (num_summed);
            sounding[(size_t) num_summed] = &partial;
            levels[(size_t) num_summed] = partial.playing_level();
            sounded_since_prepare[(size_t) a] = true;
        }

        if (sounded_since_prepare[(size_t) a])
            ++num_summed;
    }

    // With nothing summed the region stays as it was cleared.
    if (num_summed == 0)
        return;

    const bool first_channel_was_empty = buffer.hasBeenCleared();
    float* sum = voice_sum.getWritePointer (0);

    // In chunks no longer than the scratch rows, which keep one size whatever block size
    // the host prepares for.
    for (int offset = 0; offset < num_samples; offset += bank_chunk)
    {
        const int length = std::min (bank_chunk, num_samples - offset);

        for (int k = 0; k < num_summed; ++k)
            if (sounding[(size_t) k] != nullptr)
                sounding[(size_t) k]->render_modulation (levels[(size_t) k], modulation_rows.getWritePointer (k), length);

        // The sum starts from -0, which any first sample added replaces exactly.
        std::fill (sum, sum + length, -0.0f);
        partial_bank::add_partials (summed.data(), num_summed, sum, length);
        write_mean (buffer, start + offset, length, num_partials, first_channel_was_empty);
    }

    // The largest magnitude is the larger of -lowest and highest, exactly.
    for (int a = 0; a < num_partials; ++a)
        peaks[(size_t) a] = std::max (peaks[(size_t) a], block_peaks[(size_t) a]);
}

void DroneSynthEngine::write_mean (juce::AudioBuffer<float>& buffer, int start, int num_samples, int num_partials,
                                   bool first_channel_was_empty) const
{
    // Silent partials above half the sample rate still count: a voice whose upper harmonics
    // alias away gets quieter rather than louder in its remaining partials.
    const float mean = 1.0f / (float) num_partials;
    const float* sum = voice_sum.getReadPointer (0);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        // A buffer flagged empty takes its first channel's first partial as a copy, with no
        // 0 added in front; the cleared regions of all other channels add 0.
        float* out = buffer.getWritePointer (channel, start);

        if (channel == 0 && first_channel_was_empty)
            for (int i = 0; i < num_samples; ++i)
                out[i] = sum[i] * mean;
        else
            for (int i = 0; i < num_samples; ++i)
                out[i] = (0.0f + sum[i]) * mean;
    }
}
