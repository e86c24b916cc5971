#pragma once

#include "engine/TableOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** One harmonic of a drone voice: a sine tone whose loudness follows the partial's own slow,
    unipolar sine modulator scaled by a fixed level. Renders channel 0 and copies it to every
    further channel; a tone at or above half the sample rate renders silence and freezes both
    oscillators until it falls below again.
*/
class DronePartial : public juce::AudioSource
{
public:
    DronePartial();
    DronePartial (DronePartial&& other) noexcept;
    ~DronePartial() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** The modulation rate in Hz: the last one handed over, which the modulator is gliding to. */
    float get_mod_rate() const noexcept;

    /** Hands a new modulation rate to the audio thread, which glides the modulator to it over
        0.05 s (at once before the first prepareToPlay). Safe to call from any thread. The rate
        is kept as given; one that is no number, below 0 or above half the sample rate is
        played as the nearest of 0 and half the sample rate (0 for no number). */
    void set_mod_rate (float hz) noexcept;

    /** Audio thread, at the start of each block: puts the rate last handed over into the
        modulator, and tells whether the tone sounds, being below half the sample rate. A
        partial that does not sound leaves both oscillators where they are. */
    bool start_block() noexcept;

    /** The level as it is played, read once per block: a level that is no finite number
        plays as 0, an absurdly large one is bounded. */
    float playing_level() const noexcept;

    /** Audio thread: writes the modulator times level over row[0, num_samples). The tone
        is multiplied in afterwards, by itself or together with other partials' tones. */
    void render_modulation (float level, float* row, int num_samples) noexcept;

    /** The tone, a sine; its frequency is written by the engine on the audio thread, always
        forced. */
    TableOscillator oscillator;

    /** The amplitude modulator, (sin + 1) / 2, running between 0 and 1 at the modulation
        rate. Only the audio thread touches it; other threads go through set_mod_rate. */
    TableOscillator modulator;

    /** The partial's level, 0..1. Written by the randomizer and the state restore while the
        audio thread reads it, so it is read and written whole. Kept as written; a level that
        is no finite number plays as 0, and an absurdly large one is bounded when played. */
    std::atomic<float> amp { 0.0f };

    float nyquist = 22050.0f;
    juce::NormalisableRange<float> mod_rate_range { 0.0001f, 0.2f, 0.0001f, 0.5f };

private:
    /** The rate handed over by set_mod_rate; the audio thread applies it to the modulator's
        smoother before it renders, so that smoother is only ever touched by one thread. */
    std::atomic<float> pending_mod_rate;

    bool prepared = false;

    DronePartial (const DronePartial&) = delete;
    DronePartial& operator= (const DronePartial&) = delete;
    DronePartial& operator= (DronePartial&&) = delete;
};
