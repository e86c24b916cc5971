/*
 * Checks MixerChannelSource's level in decibels over a ConstantSource of 1.0, so each output
 * sample is the gain itself. Before preparation a level applies at once; after it, a change glides
 * in equal linear steps over 2646 samples. A new prepareToPlay finishes any glide and prepares the
 * wrapped source.
 */
#include "engine/MixerChannelSource.h"

#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using stage_testing::render_blocks;
using stage_testing::ConstantSource;

namespace
{
    constexpr double sample_rate = 44100.0;
    constexpr int block_size = 512;
}

TEST (MixerChannelSource, LevelsInDecibelsAreInForceAtOnceBeforePreparation)
{
    struct Case { float db; float gain; };
    // -6 dB is 10^(-6/20) ≈ 0.501 and -70 dB is 10^-3.5 ≈ 0.000316, while -100 and -140 dB both
    // give exactly 0.
    const Case cases[] = {
        { -6.0f, 0.5011872f },
        { 0.0f, 1.0f },
        { -70.0f, 0.00031622777f },
        { -100.0f, 0.0f },
        { -140.0f, 0.0f },
    };

    for (const auto c : cases)
    {
        MixerChannelSource channel (new ConstantSource (1.0f), true, 2);
        channel.set_gain_db (c.db);

        const auto out = render_blocks (channel, 2, 64, 64);
        EXPECT_NEAR (out.getSample (0, 0), c.gain, 1.0e-7f) << c.db << " dB";
        EXPECT_EQ (out.getSample (1, 63), out.getSample (0, 0)) << c.db << " dB";
    }
}

TEST (MixerChannelSource, LevelChangesGlideOver60MillisecondsInEqualSteps)
{
    MixerChannelSource channel (new ConstantSource (1.0f), true, 2);
    channel.set_gain_db (-6.0f);
    channel.prepareToPlay (block_size, sample_rate);

    constexpr int glide = 2646; // 0.06 s at 44100 Hz
    const float from = std::pow (10.0f, -6.0f / 20.0f);
    // Each step adds (1 - 0.501) / 2646 ≈ 1.9e-4, so sample i sits at from + step × (i + 1), and
    // sample 2645 reaches 1.
    const float step = (1.0f - from) / glide;

    juce::AudioBuffer<float> out (2, 3 * block_size * 2);
    for (int start = 0; start < out.getNumSamples(); start += block_size)
    {
        // Setting the same level every block, as the processor does, must not restart the glide.
        channel.set_gain_db (0.0f);
        channel.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, start, block_size));
    }

    for (int i = 0; i < glide; ++i)
        // Accumulated float steps drift by a few ulps; one step is about 2e-4.
        ASSERT_NEAR (out.getSample (0, i), from + step * (float) (i + 1), 5.0e-5f) << "sample " << i;
    // From the last glide sample on, the gain must be exactly 1, not merely close to it.
    for (int i = glide - 1; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (1, i), 1.0f) << "sample " << i;
}

TEST (MixerChannelSource, PreparationCompletesAGlideAndPreparesTheSource)
{
    struct PreparedProbe : ConstantSource
    {
        PreparedProbe() : ConstantSource (1.0f) {}
        void prepareToPlay (int block, double rate) override { prepared_block = block; prepared_rate = rate; }
        int prepared_block = 0;
        double prepared_rate = 0.0;
    };

    auto* probe = new PreparedProbe();
    MixerChannelSource channel (probe, true, 2);
    channel.prepareToPlay (block_size, sample_rate);
    EXPECT_EQ (probe->prepared_block, block_size);
    EXPECT_EQ (probe->prepared_rate, sample_rate);

    channel.set_gain_db (-20.0f);
    render_blocks (channel, 1, 10, 10);
    // Prepared again right after the -20 dB change, the next sample is already 0.1 rather than
    // partway through a glide.
    channel.prepareToPlay (block_size, sample_rate);
    EXPECT_FLOAT_EQ (render_blocks (channel, 1, 1, 1).getSample (0, 0), 0.1f);
}
