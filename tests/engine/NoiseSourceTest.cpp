/*
 * Checks that a fresh NoiseSource writes a fixed sequence, the same value in every channel, and
 * that neither prepareToPlay nor how the samples are split into blocks, empty ones included,
 * changes that sequence.
 */
#include "engine/NoiseSource.h"

#include <gtest/gtest.h>

TEST (NoiseSource, FirstSamplesFollowTheGenerator)
{
    NoiseSource noise;
    juce::AudioBuffer<float> buffer (2, 4);
    noise.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));

    const float expected[] = { -0.12653595f, 0.94013071f, 0.82192808f, 0.02439080f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (buffer.getSample (0, i), expected[i], 1.0e-7f) << "sample " << i;
        EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << "sample " << i;
    }
}

TEST (NoiseSource, EveryInstancePlaysTheSameSequenceWhateverTheBlocks)
{
    NoiseSource first;
    juce::AudioBuffer<float> one_block (1, 1000);
    first.getNextAudioBlock (juce::AudioSourceChannelInfo (one_block));

    NoiseSource second;
    // Preparing at another block size and rate must not restart or change the sequence.
    second.prepareToPlay (64, 96000.0);
    juce::AudioBuffer<float> pieces (1, 1000);
    second.getNextAudioBlock (juce::AudioSourceChannelInfo (&pieces, 0, 300));
    const auto state_before_empty_block = std::make_pair (second.state_a, second.state_b);
    // A zero-length region must leave state_a and state_b untouched, so no sample is skipped.
    second.getNextAudioBlock (juce::AudioSourceChannelInfo (&pieces, 300, 0));
    EXPECT_EQ (std::make_pair (second.state_a, second.state_b), state_before_empty_block);
    // Continuing at sample 300, the two pieces together must match the single 1000-sample block.
    second.getNextAudioBlock (juce::AudioSourceChannelInfo (&pieces, 300, 700));

    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ (pieces.getSample (0, i), one_block.getSample (0, i)) << "sample " << i;
        // Each sample must lie in [-1, 1).
        ASSERT_GE (one_block.getSample (0, i), -1.0f);
        ASSERT_LT (one_block.getSample (0, i), 1.0f);
    }
}
