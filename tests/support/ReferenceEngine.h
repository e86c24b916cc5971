#pragma once

/*  The drone voice as it was built before its partials were rendered as one bank: every
    partial runs two framework table oscillators, juce::dsp::Oscillator, into its own scratch
    buffers. The tests render it in lockstep with DroneSynthEngine, which must give exactly
    the same samples. Kept as it was written; only the class names differ.
*/
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

/** One harmonic of a drone voice: a sine tone whose loudness follows the partial's own slow,
    unipolar sine modulator scaled by a fixed level. Renders channel 0 and copies it to every
    further channel; a tone at or above half the sample rate renders silence and freezes both
    oscillators until it falls below again.
*/
class ReferenceDronePartial : public juce::AudioSource
{
public:
    ReferenceDronePartial();
    ReferenceDronePartial (ReferenceDronePartial&& other) noexcept;
    ~ReferenceDronePartial() override;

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

    /** The tone; its frequency is written by the engine on the audio thread, always forced. */
    juce::dsp::Oscillator<float> oscillator;

    /** The amplitude modulator, running between 0 and 1 at the modulation rate. Only the
        audio thread touches it; other threads go through set_mod_rate. */
    juce::dsp::Oscillator<float> modulator;

    /** The partial's level, 0..1. Written by the randomizer and the state restore while the
        audio thread reads it, so it is read and written whole. Kept as written; a level that
        is no finite number plays as 0, and an absurdly large one is bounded when played. */
    std::atomic<float> amp { 0.0f };

    float nyquist = 22050.0f;
    juce::AudioBuffer<float> modulation_buffer;
    juce::NormalisableRange<float> mod_rate_range { 0.0001f, 0.2f, 0.0001f, 0.5f };

private:
    void render (juce::AudioBuffer<float>& buffer, int start, int num_samples);

    /** The rate handed over by set_mod_rate; the audio thread applies it to the modulator's
        smoother before it renders, so that smoother is only ever touched by one thread. */
    std::atomic<float> pending_mod_rate;

    int prepared_block_size = 0;

    ReferenceDronePartial (const ReferenceDronePartial&) = delete;
    ReferenceDronePartial& operator= (const ReferenceDronePartial&) = delete;
    ReferenceDronePartial& operator= (ReferenceDronePartial&&) = delete;
};

/** One drone voice: a bank of harmonic partials on one fundamental, of which the first
    num_active_partials are rendered and averaged into a mono signal written to every channel.
    Keeps each rendered partial's peak level for the visualizer, and draws the partials' random
    modulation data.
*/
class ReferenceDroneSynthEngine : public juce::AudioSource
{
public:
    static constexpr int max_partials = 32;

    ReferenceDroneSynthEngine();
    ~ReferenceDroneSynthEngine() override;

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Puts active partial k at (k + 1) * hz at once. Audio thread, after num_active_partials
        is stored, since only the active partials are retuned. */
    void set_fundamental (double hz);

    /** Draws a new modulation rate and level for every partial. Runs on the message thread
        while the audio thread renders: it touches only the partials' hand-off values. */
    void randomize_modulations();

    /** Element k sounds at (k + 1) times the fundamental. */
    std::vector<ReferenceDronePartial> partials;

    /** Scratch, one per partial, sized in prepareToPlay. */
    std::vector<juce::AudioBuffer<float>> partial_buffers;

    /** Written on the audio thread before each block; 1..max_partials are rendered. */
    int num_active_partials = 16;

    juce::Random random;

    /** Peak magnitude of each partial in the last block it was rendered in. Written by the
        audio thread and read by the visualizer, so each entry is read and written whole. */
    std::array<std::atomic<float>, max_partials> partial_levels {};

private:
    void render (juce::AudioBuffer<float>& buffer, int start, int num_samples, int num_partials,
                 std::array<float, max_partials>& peaks);

    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (ReferenceDroneSynthEngine)
};
