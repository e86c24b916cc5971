// What every effect stage of the chain owes the stages around it: silence before it is
// prepared, the same sound whatever block sizes the host uses, and no fault when a buffer
// has more or fewer channels than the stage was built for.

#include "engine/DelayAudioSource.h"
#include "engine/DroneDistortion.h"
#include "engine/DroneFilter.h"
#include "engine/DroneMaster.h"
#include "engine/MixerChannelSource.h"
#include "engine/NoiseSource.h"
#include "engine/SampleRates.h"
#include "support/AllocationCounter.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <memory>

using namespace stage_testing;

namespace
{
    constexpr double sample_rate = 44100.0;
    constexpr int block_size = 128;
    constexpr int num_channels = 2;

    // Each stage set to something that leaves a mark on the sound.
    struct FilterStage
    {
        static std::unique_ptr<juce::AudioSource> make (juce::AudioSource* input)
        {
            auto stage = std::make_unique<DroneFilter> (input, true, num_channels);
            stage->set_cutoff (1500.0f);
            stage->set_resonance (0.6f);
            stage->set_type (1);
            return stage;
        }
    };

    struct DistortionStage
    {
        static std::unique_ptr<juce::AudioSource> make (juce::AudioSource* input)
        {
            auto stage = std::make_unique<DroneDistortion> (input, true, num_channels);
            stage->drive_db = 12.0f;
            return stage;
        }
    };

    struct DelayStage
    {
        static std::unique_ptr<juce::AudioSource> make (juce::AudioSource* input)
        {
            auto stage = std::make_unique<DelayAudioSource> (input, true);
            stage->set_delay_time (2.0f); // 88 samples: the echo arrives within the first blocks
            stage->set_feedback (0.7f);
            stage->set_damping (3000.0f);
            stage->set_mix (0.5f);
            return stage;
        }
    };

    struct MasterStage
    {
        static std::unique_ptr<juce::AudioSource> make (juce::AudioSource* input)
        {
            auto stage = std::make_unique<DroneMaster> (input, true, num_channels);
            stage->gain_db = 3.0f;
            return stage;
        }
    };

    template <typename Stage>
    class EffectStage : public ::testing::Test
    {
    protected:
        /** The stage over its own noise source, which plays the same noise in every instance. */
        static std::unique_ptr<juce::AudioSource> make_prepared()
        {
            auto stage = Stage::make (new NoiseSource());
            stage->prepareToPlay (block_size, sample_rate);
            return stage;
        }
    };

    using Stages = ::testing::Types<FilterStage, DistortionStage, DelayStage, MasterStage>;
    TYPED_TEST_SUITE (EffectStage, Stages);
}

TYPED_TEST (EffectStage, BeforePrepareItIsSilentAndLeavesItsInputAlone)
{
    auto* input = new ConstantSource (0.5f);
    auto stage = TypeParam::make (input);

    juce::AudioBuffer<float> buffer (num_channels, 64);
    for (int channel = 0; channel < num_channels; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 64);

    stage->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 16, 32));

    EXPECT_EQ (input->pulls, 0);
    EXPECT_EQ (peak (buffer, 16, 32), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 15), 1.0f) << "outside the region is not touched";
    EXPECT_EQ (buffer.getSample (1, 48), 1.0f) << "outside the region is not touched";

    juce::AudioBuffer<float> no_channels;
    stage->getNextAudioBlock (juce::AudioSourceChannelInfo (&no_channels, 0, 0));
    EXPECT_EQ (input->pulls, 0);
}

TYPED_TEST (EffectStage, ABlockLongerThanPreparedSoundsLikePreparedBlocks)
{
    constexpr int long_block = 3 * block_size;
    constexpr int offset = 100; // a region starting late in a large host buffer

    auto in_prepared_blocks = this->make_prepared();
    const auto expected = render_blocks (*in_prepared_blocks, num_channels, 2 * long_block, block_size);

    auto in_long_blocks = this->make_prepared();
    juce::AudioBuffer<float> buffer (num_channels, offset + long_block + offset);

    for (int pass = 0; pass < 2; ++pass)
    {
        buffer.clear();
        in_long_blocks->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, offset, long_block));

        for (int channel = 0; channel < num_channels; ++channel)
            for (int i = 0; i < long_block; ++i)
                ASSERT_EQ (buffer.getSample (channel, offset + i), expected.getSample (channel, pass * long_block + i))
                    << "pass " << pass << ", channel " << channel << ", sample " << i;

        EXPECT_EQ (peak (buffer, 0, offset), 0.0f);
        EXPECT_EQ (peak (buffer, offset + long_block, offset), 0.0f);
    }
}

TYPED_TEST (EffectStage, ChannelsBeyondThePreparedOnesAreCleared)
{
    auto two_channels = this->make_prepared();
    const auto expected = render_blocks (*two_channels, num_channels, 4 * block_size, block_size);

    auto three_channels = this->make_prepared();
    juce::AudioBuffer<float> buffer (num_channels + 1, 4 * block_size);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (num_channels), 7.0f, buffer.getNumSamples());

    for (int start = 0; start < buffer.getNumSamples(); start += block_size)
        three_channels->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, start, block_size));

    for (int channel = 0; channel < num_channels; ++channel)
        EXPECT_TRUE (channels_equal (buffer, channel, expected, channel, 0, buffer.getNumSamples())) << "channel " << channel;

    EXPECT_EQ (buffer.getMagnitude (num_channels, 0, buffer.getNumSamples()), 0.0f);
}

TYPED_TEST (EffectStage, AOneChannelBufferSoundsLikeTheFirstOfTwo)
{
    auto stereo = this->make_prepared();
    const auto expected = render_blocks (*stereo, num_channels, 4 * block_size, block_size);

    auto mono = this->make_prepared();
    const auto rendered = render_blocks (*mono, 1, 4 * block_size, block_size);

    EXPECT_TRUE (channels_equal (rendered, 0, expected, 0, 0, rendered.getNumSamples()));
}

TYPED_TEST (EffectStage, AnEmptyBlockOrBufferIsHarmless)
{
    auto stage = this->make_prepared();

    juce::AudioBuffer<float> no_channels (0, block_size);
    stage->getNextAudioBlock (juce::AudioSourceChannelInfo (&no_channels, 0, block_size));

    juce::AudioBuffer<float> buffer (num_channels, block_size);
    buffer.clear();
    stage->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 0));
    EXPECT_EQ (peak (buffer, 0, block_size), 0.0f);
}

// The drive and master stages end in a second-order 5 Hz high-pass: a quiet sine comes
// through as a Butterworth high-pass lets it, times the shaper's slope at rest.
TEST (EffectChain, DriveAndMasterEndInASecondOrderHighPassAtFiveHertz)
{
    // A low rate: at 48 kHz the float filter's own rounding, around the drive's offset, is a
    // few percent of so quiet a tone.
    constexpr double rate = 8000.0;
    constexpr float amplitude = 0.01f;
    constexpr double corner_hz = 5.0;

    struct Case
    {
        const char* what;
        std::unique_ptr<juce::AudioSource> (*make) (juce::AudioSource*);
        double slope_at_rest;
    };

    const double bias_slope = 1.0 - std::pow (std::tanh (0.125), 2.0); // tanh' at the bias
    const Case cases[] {
        { "drive", [] (juce::AudioSource* input) -> std::unique_ptr<juce::AudioSource>
          { return std::make_unique<DroneDistortion> (input, true, num_channels); }, bias_slope },
        { "master", [] (juce::AudioSource* input) -> std::unique_ptr<juce::AudioSource>
          { return std::make_unique<DroneMaster> (input, true, num_channels); }, 1.0 },
    };

    for (const auto& c : cases)
        for (const double hz : { 1.25, 5.0, 40.0 })
        {
            auto* tone = new juce::ToneGeneratorAudioSource();
            tone->setAmplitude (amplitude);
            tone->setFrequency (hz);
            auto stage = c.make (tone);
            stage->prepareToPlay (block_size, rate);

            // Three seconds to settle, then two cycles of the lowest tone to measure.
            const auto output = render_blocks (*stage, 1, (int) (4.6 * rate), block_size);
            const int settled = (int) (3.0 * rate);
            const double measured = peak (output, settled, output.getNumSamples() - settled) / amplitude;

            const double r = std::pow (hz / corner_hz, 2.0);
            const double butterworth = r / std::sqrt (1.0 + r * r);
            EXPECT_NEAR (measured / c.slope_at_rest, butterworth, 0.03 * butterworth) << c.what << " at " << hz << " Hz";
        }
}

// Poles are inside the unit circle exactly when |a2| < 1 and 1 + a1 + a2 and 1 - a1 + a2 are
// both above 0, each worked out without rounding from the float coefficients.
TEST (EffectChain, TheHighPassesPolesAreInsideAtEveryRateTheChainIsPreparedAt)
{
    constexpr float corner_hz = 5.0f;
    int moved = 0;

    for (int rate = (int) sample_rates::lowest; rate <= (int) sample_rates::highest; ++rate)
    {
        const auto designed = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, corner_hz);
        const auto used = stage_block::with_poles_inside (designed);

        const auto stable = [] (const stage_block::Biquad& c)
        {
            const double a1 = c[4], a2 = c[5];
            return std::abs (a2) < 1.0 && 1.0 + a1 + a2 > 0.0 && 1.0 - a1 + a2 > 0.0;
        };

        ASSERT_TRUE (stable (used)) << rate << " Hz";

        // Only a1 moves, and only where rounding left the design without a decaying pole.
        if (stable (designed))
            ASSERT_EQ (used, designed) << rate << " Hz";
        else
            ++moved;
    }

    // 96 kHz and 176.4 kHz among them.
    EXPECT_GT (moved, 0);
}

TEST (EffectChain, RendersWithoutHeapTraffic)
{
    // The chain as the instrument builds it, set every block the way the processor sets it.
    auto* channel = new MixerChannelSource (new NoiseSource(), true, num_channels);
    auto* filter = new DroneFilter (channel, true, num_channels);
    auto* distortion = new DroneDistortion (filter, true, num_channels);
    auto* delay = new DelayAudioSource (distortion, true);
    auto* reverb = new juce::ReverbAudioSource (delay, true);
    DroneMaster master (reverb, true, num_channels);

    constexpr int host_block = 512;
    master.prepareToPlay (host_block, sample_rate);
    // A host may hand over a longer block than it announced.
    constexpr int long_block = 3 * host_block / 2;
    juce::AudioBuffer<float> buffer (num_channels, long_block);

    AllocationCounter counter;

    for (int b = 0; b < 40; ++b)
    {
        const auto step = (float) (b % 4);
        channel->set_gain_db (-6.0f - step);
        filter->set_cutoff (2000.0f + 1000.0f * step);
        filter->set_resonance (0.2f * step);
        filter->set_type (b / 10 % 2);
        distortion->drive_db = 6.0f * step;
        delay->set_delay_time (50.0f + 10.0f * step);
        delay->set_feedback (0.8f);
        delay->set_damping (4000.0f + 1000.0f * step);
        delay->set_mix (0.5f);
        master.gain_db = -6.0f + step;

        master.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, b % 5 == 0 ? long_block : host_block));
    }

    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
}
