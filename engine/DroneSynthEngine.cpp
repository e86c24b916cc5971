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

    const int scratch_size = samplesPerBlockExpected + stage_block::scratch_margin;
    modulation_rows.setSize (max_partials, scratch_size, false, false, true);
    modulation_rows.clear();
    voice_sum.setSize (1, scratch_size, false, false, true);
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
    // Each sounding partial writes its modulation into its row; then the bank runs all the
    // tones side by side and adds each partial's samples into the sum, partial by partial.
    std::array<partial_bank::Partial, max_partials> summed {};
    std::array<partial_bank::Range, max_partials> ranges {};
    int num_summed = 0;

    for (int a = 0; a < num_partials; ++a)
    {
        auto& partial = partials[(size_t) a];

        if (partial.start_block())
        {
            float* row = modulation_rows.getWritePointer (a);
            partial.render_modulation (row, num_samples);
            summed[(size_t) num_summed++] = { &partial.oscillator, row, &ranges[(size_t) a] };
            sounded_since_prepare[(size_t) a] = true;
        }
        else if (sounded_since_prepare[(size_t) a])
        {
            summed[(size_t) num_summed++] = { nullptr, nullptr, &ranges[(size_t) a] };
        }
    }

    // The sum starts from -0, which any first sample added replaces exactly; a channel that
    // already held its cleared region adds 0 in front.
    float* sum = voice_sum.getWritePointer (0);
    std::fill (sum, sum + num_samples, -0.0f);
    partial_bank::add_partials (summed.data(), num_summed, sum, num_samples);

    for (int a = 0; a < num_partials; ++a)
        peaks[(size_t) a] = std::max ({ peaks[(size_t) a], -ranges[(size_t) a].lowest, ranges[(size_t) a].highest });

    // With nothing summed the region stays as it was cleared.
    if (num_summed > 0)
        write_mean (buffer, start, num_samples, num_partials, buffer.hasBeenCleared());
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
