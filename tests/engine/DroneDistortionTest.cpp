/*
 * Tests for a distortion stage whose chain glides a drive gain, shapes with tanh and ends in a 5
 * Hz high-pass. Each test builds the stage over a source, sets drive_db or reads chain members by
 * index, calls prepareToPlay, and then renders blocks. A drive change is picked up while rendering
 * and glides, and the very first prepare fades in from silence.
 */
#include "engine/DroneDistortion.h"
#include "engine/NoiseSource.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace stage_testing;

namespace
{
    constexpr int block_size = 256;
}

// 0.06 s is 2646 samples at 44100 Hz and 2880 at 48000 Hz. That count is checked for the fade-in
// after prepare and again for a change of drive_db.
TEST (DroneDistortion, DriveGlidesOverSixHundredthsOfASecond)
{
    struct Case { double sample_rate; int samples; };

    for (const auto c : { Case { 44100.0, 2646 }, Case { 48000.0, 2880 } })
    {
        DroneDistortion stage (new ConstantSource (0.0f), true, 2);
        stage.prepareToPlay (block_size, c.sample_rate);

        EXPECT_EQ (gain_glide_samples (stage), c.samples) << "fade-in at " << c.sample_rate;

        stage.drive_db = 6.0f;
        EXPECT_EQ (gain_glide_samples (stage), c.samples) << "drive change at " << c.sample_rate;
        // 6 dB is 10^(6/20), about 1.9952623 linear, so once the glide is over the gain stage
        // holds exactly the new drive.
        EXPECT_NEAR (stage.chain.get<DroneDistortion::gain_index>().getGainLinear(), 1.9952623f, 1.0e-6f);

        stage.drive_db = 6.0f;
        // A repeated value gives a count of 1, so only a change of drive_db starts a glide.
        EXPECT_EQ (gain_glide_samples (stage), 1) << "the same drive again does not glide";
    }
}

TEST (DroneDistortion, FadesInAfterTheFirstPrepareOnly)
{
    // With a silent input the shaper sees the bias alone, tanh(0.125) = 0.12435 once the drive
    // is up, and the 5 Hz high-pass passes the first sample of that step almost whole.
    const float biased = std::tanh (0.125f);

    DroneDistortion stage (new ConstantSource (0.0f), true, 2);
    stage.prepareToPlay (block_size, 44100.0);

    // 2646 samples cover the whole fade-in at 44.1 kHz. The output starts near zero and must climb
    // sample by sample while the gain rises.
    auto output = render_blocks (stage, 2, 2646, block_size);
    EXPECT_LT (std::abs (output.getSample (0, 0)), 1.0e-4f);
    EXPECT_LT (std::abs (output.getSample (1, 0)), 1.0e-4f);
    for (int i = 1; i < 200; ++i)
        ASSERT_GT (output.getSample (0, i), output.getSample (0, i - 1)) << "rising at sample " << i;

    // A later prepare starts at the drive it had.
    stage.prepareToPlay (block_size, 44100.0);
    // A one-sample block checks the very first output after the second prepare, before the
    // high-pass has had time to pull the offset down.
    output = render_blocks (stage, 2, 1, 1);
    EXPECT_NEAR (output.getSample (0, 0), biased, 1.0e-3f);

    // The high-pass then takes the offset away.
    output = render_blocks (stage, 2, 44100, block_size);
    // After a further second, the last block must be below 1e-4.
    EXPECT_LT (peak (output, 44100 - 256, 256), 1.0e-4f);
}

TEST (DroneDistortion, TheShaperStaysWithinUnity)
{
    DroneDistortion stage (new ConstantSource (0.0f), true, 2);
    stage.prepareToPlay (block_size, 44100.0);
    // The shaper function is taken straight from the chain, so it can be probed with values no
    // rendered signal reaches, such as infinities and 1e30.
    const auto shape = stage.chain.get<DroneDistortion::shaper_index>().functionToUse;

    const float inf = std::numeric_limits<float>::infinity();
    for (float x : { -inf, -1.0e30f, -100.0f, -16.0f, -1.0f, -0.1f, 0.0f, 0.1f, 1.0f, 16.0f, 100.0f, 1.0e30f, inf })
    {
        const float y = shape (x);
        EXPECT_TRUE (std::isfinite (y)) << x;
        EXPECT_LE (std::abs (y), 1.0f) << x;
        EXPECT_EQ (std::signbit (y), std::signbit (x)) << x;
    }
}

TEST (DroneDistortion, TheShaperGivesTheSamplesOfTanhCalledThroughAPointer)
{
    DroneDistortion stage (new ConstantSource (0.0f), true, 2);
    // The comparison helper must report no difference between the chain's shaper and a lambda
    // calling tanh.
    EXPECT_EQ (stage_testing::shaper_difference (stage.chain.get<DroneDistortion::shaper_index>(),
                                                 [] (float x) { return std::tanh (x); }), "");
}

TEST (DroneDistortion, ADriveAtTheFloorIsSilence)
{
    for (float db : { -100.0f, -150.0f })
    {
        DroneDistortion stage (new NoiseSource(), true, 2);
        // Set before the first prepare; the output must be exactly zero at both -100 and -150 dB,
        // not merely quiet.
        stage.drive_db = db;
        stage.prepareToPlay (block_size, 44100.0);

        const auto output = render_blocks (stage, 2, 8 * block_size, block_size);
        EXPECT_EQ (peak (output, 0, output.getNumSamples()), 0.0f) << db << " dB";
    }
}
