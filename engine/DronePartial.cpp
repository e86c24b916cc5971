#include "engine/DronePartial.h"

#include "engine/PartialBank.h"
#include "engine/StageBlock.h"

#include <array>
#include <cmath>

namespace
{
    float tone_wave (float x) { return std::sin (x); }
    float modulator_wave (float x) { return (std::sin (x) + 1.0f) * 0.5f; }

    // Every partial reads the same two tables; they are built on first use, which is the
    // construction of the first partial, never on the audio thread.
    const TableOscillator::Table& tone_table()
    {
        static const auto table = TableOscillator::make_table (tone_wave);
        return table;
    }

    const TableOscillator::Table& modulator_table()
    {
        static const auto table = TableOscillator::make_table (modulator_wave);
        return table;
    }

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

    /** A partial rendered alone goes in pieces of this many samples. */
    constexpr int alone_piece = 64;

    /** A level that is no finite number, or one so large that a voice's sum overflows, would
        carry inf and NaN down the whole chain; any other level plays as stored. */
    float playable_level (float level) noexcept
    {
        return std::isfinite (level) ? juce::jlimit (-loudest_level, loudest_level, level) : 0.0f;
    }
}

DronePartial::DronePartial()
    : oscillator (tone_table()),
      modulator (modulator_table()),
      pending_mod_rate (modulator.get_frequency())
{
}

DronePartial::DronePartial (DronePartial&& other) noexcept
    : oscillator (other.oscillator),
      modulator (other.modulator),
      amp (other.amp.load()),
      nyquist (other.nyquist),
      mod_rate_range (std::move (other.mod_rate_range)),
      pending_mod_rate (other.pending_mod_rate.load()),
      prepared (other.prepared)
{
}

DronePartial::~DronePartial() = default;

void DronePartial::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    nyquist = (float) sampleRate * 0.5f;

    // A rate handed over before this point must be in force from the first sample, not glide
    // in after the reset below.
    modulator.set_frequency (playable_rate (pending_mod_rate.load(), nyquist));

    oscillator.prepare (sampleRate);
    modulator.prepare (sampleRate);

    prepared = samplesPerBlockExpected > 0;
}

void DronePartial::releaseResources() {}

void DronePartial::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    stage_block::clear_region (info);

    auto& buffer = *info.buffer;
    if (! prepared || buffer.getNumChannels() == 0 || ! start_block() || info.numSamples <= 0)
        return;

    // Rendered as a bank of one, in pieces whose modulation fits on the stack; the sum
    // starts from -0, which its one partial's sample replaces exactly.
    float* out = buffer.getWritePointer (0, info.startSample);
    const float level = playing_level();
    float peak = 0.0f;

    stage_block::render_in_pieces (0, info.numSamples, alone_piece, [&] (int start, int length)
    {
        std::array<float, alone_piece> modulation;
        render_modulation (level, modulation.data(), length);
        std::fill (out + start, out + start + length, -0.0f);

        const partial_bank::Partial self { &oscillator, modulation.data(), &peak };
        partial_bank::add_partials (&self, 1, out + start, length);
    });

    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, info.startSample, buffer, 0, info.startSample, info.numSamples);
}

bool DronePartial::start_block() noexcept
{
    modulator.set_frequency (playable_rate (pending_mod_rate.load (std::memory_order_relaxed), nyquist));

    // A tone at or above half the sample rate would alias: the partial stays silent and both
    // phases wait where they are.
    return nyquist > oscillator.get_frequency();
}

float DronePartial::playing_level() const noexcept
{
    return playable_level (amp.load (std::memory_order_relaxed));
}

void DronePartial::render_modulation (float level, float* row, int num_samples) noexcept
{
    partial_bank::render_scaled (modulator, level, row, num_samples);
}

float DronePartial::get_mod_rate() const noexcept
{
    return pending_mod_rate.load();
}

void DronePartial::set_mod_rate (float hz) noexcept
{
    pending_mod_rate.store (hz);
}
