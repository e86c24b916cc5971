#include "engine/DroneSynthEngine.h"

#include "engine/PartialBank.h"
#include "engine/StageBlock.h"

DroneSynthEngine::DroneSynthEngine()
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

    for (auto& scratch : partial_buffers)
    {
        scratch.setSize (1, samplesPerBlockExpected + stage_block::scratch_margin, false, false, true);
        scratch.clear();
    }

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
    // Each sounding partial writes its modulation into its row, then all their tones are
    // multiplied in together, side by side. A silent partial's row is only cleared, and a
    // row is written through only when its partial sounds, as the partial alone would do.
    std::array<TableOscillator*, max_partials> tones {};
    std::array<float*, max_partials> rows {};
    int num_sounding = 0;

    for (int a = 0; a < num_partials; ++a)
    {
        auto& partial = partials[(size_t) a];
        auto& scratch = partial_buffers[(size_t) a];

        if (! partial.start_block() || num_samples <= 0)
        {
            scratch.clear (0, 0, num_samples);
            continue;
        }

        float* row = scratch.getWritePointer (0);
        partial.render_modulation (row, num_samples);
        tones[(size_t) num_sounding] = &partial.oscillator;
        rows[(size_t) num_sounding] = row;
        ++num_sounding;
    }

    partial_bank::multiply_by_waves (tones.data(), rows.data(), num_sounding, num_samples);

    for (int a = 0; a < num_partials; ++a)
    {
        const auto& scratch = partial_buffers[(size_t) a];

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
