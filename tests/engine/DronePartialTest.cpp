/*
 * Checks DronePartial sample by sample against values worked out here: its output should be the
 * oscillator's tone, times amp, times a modulator that swings between 0 and 1. set_up sets the
 * modulation rate and the level, optionally prepares, and only then tunes the oscillator.
 * modulator_curve rebuilds the modulator in double precision, including a linear rate glide. The
 * cases cover when a rate change glides, silence at or above half the sample rate, silence at zero
 * level, which samples and channels are written, long blocks, the unprepared state and values that
 * are not finite numbers.
 */
#include "engine/DronePartial.h"

#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using stage_testing::render_blocks;
using stage_testing::ConstantSource;

namespace
{
    constexpr double sample_rate = 44100.0;
    constexpr int block_size = 256;
    constexpr double two_pi = 6.283185307179586;

    /** A partial with fixed modulation data, tuned and prepared. */
    void set_up (DronePartial& partial, float tone_hz, float mod_hz, float amp, bool prepare = true)
    {
        // The rate is set before prepareToPlay, which per ModulationRateGlidesOnlyOncePrepared
        // puts it in force at once instead of gliding.
        partial.set_mod_rate (mod_hz);
        partial.amp = amp;
        if (prepare)
            partial.prepareToPlay (block_size, sample_rate);
        partial.oscillator.set_frequency (tone_hz, true);
    }

    /** The modulator's expected output when its rate moves linearly from `from` to `to` over
        glide_samples samples, starting at phase 0. */
    std::vector<double> modulator_curve (double from, double to, int glide_samples, int num_samples)
    {
        std::vector<double> curve;
        double phase = 0.0;
        for (int i = 0; i < num_samples; ++i)
        {
            // The sample is taken before the phase advances, so sample 0 reads phase 0: sin(-pi)
            // is 0, giving 0.5, and the curve stays within 0 to 1.
            curve.push_back ((std::sin (phase - juce::MathConstants<double>::pi) + 1.0) * 0.5);
            // Step i uses the rate reached after i + 1 glide samples, so the rate lands on `to` at
            // i = glide_samples - 1; from 50 to 200 Hz over 2205 samples the first step is about
            // 50.068 Hz. With glide_samples 0 the condition is never true, so the division is
            // never reached.
            const double hz = i < glide_samples ? from + (to - from) * (i + 1) / glide_samples : to;
            phase = std::fmod (phase + two_pi * hz / sample_rate, two_pi);
        }
        return curve;
    }
}

// 441 Hz is exactly 100 samples per cycle at 44100 Hz; the expected tone is the sine shifted by
// -pi, and the 1e-4 tolerance allows for float rendering against double math.
TEST (DronePartial, RendersToneTimesLevelTimesModulator)
{
    DronePartial partial;
    set_up (partial, 441.0f, 5.0f, 0.8f);

    const auto out = render_blocks (partial, 1, 1000, block_size);
    // A glide length of 0 keeps the rate at a constant 5 Hz.
    const auto modulation = modulator_curve (5.0, 5.0, 0, 1000);

    for (int i = 0; i < 1000; ++i)
    {
        const double tone = std::sin (two_pi * 441.0 * i / sample_rate - juce::MathConstants<double>::pi);
        ASSERT_NEAR (out.getSample (0, i), tone * 0.8 * modulation[(size_t) i], 1.0e-4) << "sample " << i;
    }
}

// Covers both orders of set_mod_rate and prepareToPlay: changed before the first prepare, the rate
// is in force at once; changed after it, the rate glides linearly from 50 to 200 Hz over 2205
// samples.
TEST (DronePartial, ModulationRateGlidesOnlyOncePrepared)
{
    // A tone at a quarter of the sample rate is exactly -1 and +1 on odd samples, which
    // exposes the modulator there.
    constexpr float quarter_rate = (float) sample_rate / 4.0f;
    constexpr int glide = 2205; // 0.05 s at 44100 Hz
    constexpr int length = 3000;

    struct Case { const char* name; bool change_after_prepare; std::vector<double> expected; };
    const Case cases[] = {
        { "before the first prepare: at once", false, modulator_curve (200.0, 200.0, 0, length) },
        { "after prepare: a linear glide", true, modulator_curve (50.0, 200.0, glide, length) },
    };

    for (const auto& c : cases)
    {
        DronePartial partial;
        set_up (partial, quarter_rate, 50.0f, 1.0f, false);
        if (c.change_after_prepare)
        {
            partial.prepareToPlay (block_size, sample_rate);
            partial.set_mod_rate (200.0f);
        }
        else
        {
            partial.set_mod_rate (200.0f);
            partial.prepareToPlay (block_size, sample_rate);
        }
        // Either way, get_mod_rate already reports the new target.
        EXPECT_EQ (partial.get_mod_rate(), 200.0f) << c.name;

        const auto out = render_blocks (partial, 1, length, block_size);
        // Only odd samples are checked, since the quarter-rate tone is 0 on even ones: i = 1 gives
        // -1 and i = 3 gives +1.
        for (int i = 1; i < length; i += 2)
        {
            const double tone = i % 4 == 1 ? -1.0 : 1.0;
            ASSERT_NEAR (out.getSample (0, i), tone * c.expected[(size_t) i], 2.0e-3) << c.name << ", sample " << i;
        }
    }
}

// The glide from 0.01 to 0.15 Hz takes 2205 samples, so after 100 samples it is still under way,
// yet the target is reported.
TEST (DronePartial, GetModRateReturnsTheTargetDuringAGlide)
{
    DronePartial partial;
    set_up (partial, 100.0f, 0.01f, 1.0f);
    partial.set_mod_rate (0.15f);
    render_blocks (partial, 1, 100, block_size);
    EXPECT_EQ (partial.get_mod_rate(), 0.15f);
}

// 22050 Hz is exactly half of 44100. The partial plays 200 samples at 300 Hz, then 200 at the
// silent frequency, then an empty block back at 300 Hz, then 200 more. Those last samples must
// equal the reference's second block, so neither tone nor modulator advanced while silent, and the
// empty block changed nothing.
TEST (DronePartial, ToneAtOrAboveNyquistIsSilentAndFreezesBothPhases)
{
    for (float silent_hz : { 22050.0f, 30000.0f })
    {
        DronePartial reference, partial;
        set_up (reference, 300.0f, 7.0f, 0.9f);
        set_up (partial, 300.0f, 7.0f, 0.9f);

        const auto expected = render_blocks (reference, 1, 400, 200);

        juce::AudioBuffer<float> out (1, 600);
        partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 200));
        partial.oscillator.set_frequency (silent_hz, true);
        partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 200, 200));
        partial.oscillator.set_frequency (300.0f, true);
        partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 400, 0));
        partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 400, 200));

        for (int i = 200; i < 400; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << silent_hz << " Hz, sample " << i;
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ (out.getSample (0, 400 + i), expected.getSample (0, 200 + i)) << silent_hz << " Hz, sample " << i;
    }
}

// Unlike the silent-frequency case, zero level keeps both phases running: once resumed, the
// partial matches the reference's samples 200 to 399, not 0 to 199.
TEST (DronePartial, ZeroLevelIsSilentWhileTheOscillatorsRunOn)
{
    DronePartial reference, partial;
    set_up (reference, 500.0f, 3.0f, 1.0f);
    set_up (partial, 500.0f, 3.0f, 0.0f);

    const auto expected = render_blocks (reference, 1, 400, 200);
    const auto silent = render_blocks (partial, 1, 200, 200);
    EXPECT_EQ (silent.getMagnitude (0, 0, 200), 0.0f);

    partial.amp = 1.0f;
    const auto resumed = render_blocks (partial, 1, 200, 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (resumed.getSample (0, i), expected.getSample (0, 200 + i)) << "sample " << i;
}

// The buffer is filled with 7 beforehand so any write outside samples 50 to 249 shows; inside that
// region, each of 1, 2 or 5 channels must copy channel 0.
TEST (DronePartial, WritesOnlyTheRegionOnEveryChannel)
{
    constexpr float untouched = 7.0f;

    for (int num_channels : { 1, 2, 5 })
    {
        DronePartial partial;
        set_up (partial, 1000.0f, 2.0f, 1.0f);

        juce::AudioBuffer<float> out (num_channels, 300);
        for (int c = 0; c < num_channels; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), untouched, 300);

        partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 50, 200));

        for (int c = 0; c < num_channels; ++c)
            for (int i = 0; i < 300; ++i)
            {
                if (i < 50 || i >= 250)
                    ASSERT_EQ (out.getSample (c, i), untouched) << num_channels << " channels: channel " << c << ", sample " << i;
                else
                    ASSERT_EQ (out.getSample (c, i), out.getSample (0, i)) << num_channels << " channels: channel " << c << ", sample " << i;
            }
        EXPECT_GT (out.getMagnitude (0, 50, 200), 0.1f);
    }
}

// 785 samples in one call must equal blocks of 256, 256, 256 and 17 bit for bit; the change from 9
// to 40 Hz after prepare keeps a glide running through the span.
TEST (DronePartial, BlocksLongerThanPreparedRenderAsIfSplit)
{
    DronePartial whole, split;
    set_up (whole, 700.0f, 9.0f, 0.7f);
    set_up (split, 700.0f, 9.0f, 0.7f);
    whole.set_mod_rate (40.0f);
    split.set_mod_rate (40.0f);

    const auto long_block = render_blocks (whole, 1, 3 * block_size + 17, 3 * block_size + 17);
    const auto prepared_blocks = render_blocks (split, 1, 3 * block_size + 17, block_size);

    for (int i = 0; i < long_block.getNumSamples(); ++i)
        ASSERT_EQ (long_block.getSample (0, i), prepared_blocks.getSample (0, i)) << "sample " << i;
}

// A nonzero sample is planted on channel 1, so the check shows the unprepared call clears every
// channel of the region.
TEST (DronePartial, IsSilentBeforeItsFirstPrepare)
{
    DronePartial partial;
    set_up (partial, 700.0f, 1.0f, 1.0f, false);

    juce::AudioBuffer<float> out (2, 64);
    out.applyGain (0.0f);
    out.setSample (1, 10, 3.0f);
    partial.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
}

TEST (DronePartial, ModulationDataThatIsNoPlayableNumberNeitherHangsNorPoisonsTheOutput)
{
    // Saved states and preset files hand their values over as read. A rate far beyond the
    // sample rate would spin the modulator's phase wrap, one that is no number would read
    // outside its table, and a level that is no number would carry on down the chain.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { float rate, amp; };

    // Four bad rates (not a number, infinite, far beyond the sample rate, negative) and three bad
    // levels, each paired with a normal value for the other.
    for (const auto c : { Case { nan, 0.5f }, Case { inf, 0.5f }, Case { 1.0e12f, 0.5f }, Case { -3.0f, 0.5f },
                          Case { 0.1f, nan }, Case { 0.1f, inf }, Case { 0.1f, -inf } })
    {
        DronePartial partial;
        set_up (partial, 440.0f, 0.1f, 1.0f);
        partial.set_mod_rate (c.rate);
        partial.amp = c.amp;

        // Eight prepared blocks on two channels: every sample must be finite and within plus or
        // minus 1.
        const auto out = render_blocks (partial, 2, 8 * block_size, block_size);
        EXPECT_TRUE (stage_testing::all_finite (out)) << "rate " << c.rate << ", level " << c.amp;
        EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f) << "rate " << c.rate << ", level " << c.amp;

        // The rate is kept as it was handed over, so a state saved again holds it unchanged.
        if (! std::isnan (c.rate))
            EXPECT_EQ (partial.get_mod_rate(), c.rate);
        else
            EXPECT_TRUE (std::isnan (partial.get_mod_rate()));
    }
}
