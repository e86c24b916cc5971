#pragma once

#include "engine/DronePartial.h"

#include <array>
#include <atomic>
#include <vector>

/** One drone voice: a bank of harmonic partials on one fundamental, of which the first
    num_active_partials are rendered and averaged into a mono signal written to every channel.
    Keeps each rendered partial's peak level for the visualizer, and draws the partials' random
    modulation data. The partials are rendered together as one bank, side by side in vector
    lanes, with exactly the samples each would give alone.
*/
class DroneSynthEngine : public juce::AudioSource
{
public:
    static constexpr int max_partials = 32;

    DroneSynthEngine();
    ~DroneSynthEngine() override;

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
    std::vector<DronePartial> partials;

    /** Written on the audio thread before each block; 1..max_partials are rendered. */
    int num_active_partials = 16;

    juce::Random random;

    /** Peak magnitude of each partial in the last block it was rendered in. Written by the
        audio thread and read by the visualizer, so each entry is read and written whole. */
    std::array<std::atomic<float>, max_partials> partial_levels {};

private:
    void render (juce::AudioBuffer<float>& buffer, int start, int num_samples, int num_partials,
                 std::array<float, max_partials>& peaks);

    /** Writes the voice's sum into the region of every channel and scales it to the mean. */
    void write_mean (juce::AudioBuffer<float>& buffer, int start, int num_samples, int num_partials,
                     bool first_channel_was_empty) const;

    /** The bank renders a block in chunks of at most this many samples. */
    static constexpr int bank_chunk = 512;

    /** Scratch sized in prepareToPlay: a chunk of modulation per partial, and of the sum. */
    juce::AudioBuffer<float> modulation_rows;
    juce::AudioBuffer<float> voice_sum;

    /** Whether each partial has sounded since the last prepareToPlay. One that has is summed
        as a row of zeros while silent, one that has not is left out of the sum; the two differ
        only in the sign of a sum of zeros, which is kept as it always was. */
    std::array<bool, max_partials> sounded_since_prepare {};

    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE (DroneSynthEngine)
};
