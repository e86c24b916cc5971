/*
 * Tests for the soft_clip curve and for a master stage that glides a level gain, shapes with
 * soft_clip and ends in a high-pass. The stage is driven through gain_db and inspected through
 * chain members by index. The first prepare fades in from silence, while a later prepare starts at
 * full level. soft_clip itself is also checked on its own against fixed values and tanh.
 */
#include "engine/DroneMaster.h"
#include "engine/NoiseSource.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stage_testing;

namespace
{
    constexpr int block_size = 256;
}

// soft_clip is odd, stays close to tanh for small inputs, and then keeps rising past 1: about
// 1.0000098 at 5, 1.0092 at 10 and 3.6657 at 100.
TEST (SoftClip, FollowsTanhThenRisesSlowlyWithoutBound)
{
    struct Case { float x, expected, tolerance; };

    for (const auto c : { Case { 0.0f, 0.0f, 0.0f },
                          Case { 1.0f, 0.76159f, 1.0e-5f },
                          Case { -1.0f, -0.76159f, 1.0e-5f },
                          Case { 5.0f, 1.0000098f, 1.0e-6f },
                          Case { -5.0f, -1.0000098f, 1.0e-6f },
                          Case { 10.0f, 1.0092f, 1.0e-4f },
                          Case { 100.0f, 3.6657f, 1.0e-4f } })
        EXPECT_NEAR (soft_clip (c.x), c.expected, c.tolerance) << "soft_clip (" << c.x << ")";

    // A step of 0.125 is exact in float, so the loop checks 24 points from 0 to 2.875, each within
    // 1e-3 of tanh.
    for (float x = 0.0f; x < 3.0f; x += 0.125f)
        EXPECT_NEAR (soft_clip (x), std::tanh (x), 1.0e-3f) << x;

    // The master stage shapes with it: a hot signal comes out well above 1, where tanh never
    // goes. After a second prepare the level is up at once, and the high-pass passes the
    // first sample almost whole.
    constexpr float hot = 100.0f;
    DroneMaster stage (new ConstantSource (hot), true, 2);
    stage.prepareToPlay (block_size, 48000.0);
    // One block does not finish the 2880-sample fade-in, but it does not need to: the second
    // prepare puts the level at its target at once.
    render_blocks (stage, 2, block_size, block_size);
    stage.prepareToPlay (block_size, 48000.0);
    // soft_clip (100) is about 3.6657, so this output lies far above anything tanh could give.
    EXPECT_NEAR (render_blocks (stage, 2, 1, 1).getSample (0, 0), soft_clip (hot), 1.0e-2f);
}

TEST (DroneMaster, TheShaperGivesTheSamplesOfSoftClipCalledThroughAPointer)
{
    DroneMaster stage (new ConstantSource (0.0f), true, 2);
    // The comparison helper must report no difference between the chain's shaper and soft_clip
    // passed directly.
    EXPECT_EQ (stage_testing::shaper_difference (stage.chain.get<DroneMaster::shaper_index>(), soft_clip), "");
}

TEST (DroneMaster, LevelGlidesOverSixHundredthsOfASecond)
{
    struct Case { double sample_rate; int samples; };

    for (const auto c : { Case { 48000.0, 2880 }, Case { 44100.0, 2646 } })
    {
        DroneMaster stage (new ConstantSource (0.1f), true, 2);
        stage.prepareToPlay (block_size, c.sample_rate);

        // 0.06 s is 2880 samples at 48000 Hz and 2646 at 44100 Hz.
        EXPECT_EQ (gain_glide_samples (stage), c.samples) << "fade-in at " << c.sample_rate;

        stage.gain_db = -12.0f;
        EXPECT_EQ (gain_glide_samples (stage), c.samples) << "level change at " << c.sample_rate;
        // -12 dB is 10^(-12/20), about 0.25118864 linear.
        EXPECT_NEAR (stage.chain.get<DroneMaster::gain_index>().getGainLinear(), 0.25118864f, 1.0e-6f);
    }
}

TEST (DroneMaster, FadesInAfterTheFirstPrepareOnly)
{
    const float input = 0.5f;
    DroneMaster stage (new ConstantSource (input), true, 2);
    stage.prepareToPlay (block_size, 48000.0);

    // 2880 samples span the whole fade-in at 48 kHz; channel 1 must rise for the first 200 of
    // them.
    auto output = render_blocks (stage, 2, 2880, block_size);
    EXPECT_LT (std::abs (output.getSample (0, 0)), 1.0e-3f);
    for (int i = 1; i < 200; ++i)
        ASSERT_GT (output.getSample (1, i), output.getSample (1, i - 1)) << "rising at sample " << i;

    // A later prepare is at full level from the first sample, which the 5 Hz high-pass passes
    // almost whole.
    stage.prepareToPlay (block_size, 48000.0);
    output = render_blocks (stage, 2, 1, 1);
    // At 0 dB the shaper gives soft_clip (0.5), within about 1e-3 of tanh (0.5) by the check
    // above. The tolerance of 2e-3 also leaves room for the high-pass's first sample.
    EXPECT_NEAR (output.getSample (0, 0), std::tanh (input), 2.0e-3f);
}

TEST (DroneMaster, AtZeroDecibelsAQuietSignalPassesAlmostUnchanged)
{
    constexpr double sample_rate = 48000.0;
    constexpr float amplitude = 0.01f;

    // At 0.01 the soft_clip curve is close to a straight line, so the stage should pass the tone
    // almost unaltered.
    auto* tone = new juce::ToneGeneratorAudioSource();
    tone->setAmplitude (amplitude);
    tone->setFrequency (1000.0);
    DroneMaster stage (tone, true, 2);
    stage.prepareToPlay (block_size, sample_rate);
    render_blocks (stage, 2, 4800, block_size); // past the fade-in

    // The reference tone is advanced by the same 4800 samples as the stage, so both tones are at
    // the same phase when compared.
    auto reference = juce::ToneGeneratorAudioSource();
    reference.setAmplitude (amplitude);
    reference.setFrequency (1000.0);
    reference.prepareToPlay (block_size, sample_rate);
    render_blocks (reference, 1, 4800, block_size);

    const auto output = render_blocks (stage, 2, 4800, block_size);
    const auto expected = render_blocks (reference, 1, 4800, block_size);

    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_NEAR (output.getSample (0, i), expected.getSample (0, i), 2.0e-4f) << "sample " << i;
}

TEST (DroneMaster, ALevelAtTheFloorIsSilence)
{
    for (float db : { -100.0f, -150.0f })
    {
        DroneMaster stage (new NoiseSource(), true, 2);
        // Set before the first prepare, so even the start of the fade-in is at the floor; the
        // output must be exactly zero.
        stage.gain_db = db;
        stage.prepareToPlay (block_size, 48000.0);

        const auto output = render_blocks (stage, 2, 8 * block_size, block_size);
        EXPECT_EQ (peak (output, 0, output.getNumSamples()), 0.0f) << db << " dB";
    }

    // From a running level the output glides down, and the high-pass lets what is left die.
    DroneMaster stage (new NoiseSource(), true, 2);
    stage.prepareToPlay (block_size, 48000.0);
    render_blocks (stage, 2, 4800, block_size);
    stage.gain_db = -100.0f;

    const auto output = render_blocks (stage, 2, 48000, block_size);
    // The level glide lasts 2880 samples, so by the last block of a second at 48 kHz the output
    // must be under 1e-6.
    EXPECT_LT (peak (output, 48000 - block_size, block_size), 1.0e-6f);
}
