#include "engine/DelayAudioSource.h"
#include "engine/MixerChannelSource.h"
#include "engine/NoiseSource.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace stage_testing;

namespace
{
    constexpr int block_size = 256;

    /** Noise at +12 dB, peaks near 4: far into the saturator. */
    MixerChannelSource* new_loud_noise()
    {
        auto* channel = new MixerChannelSource (new NoiseSource(), true, 2);
        channel->set_gain_db (12.0f);
        return channel;
    }

    struct Setup
    {
        float milliseconds, feedback, mix;
        double sample_rate = 44100.0;
    };

    /** A prepared delay over input; its delay time is in force from the first sample, and a
        delay time set afterwards glides. */
    std::unique_ptr<DelayAudioSource> make_delay (juce::AudioSource* input, Setup setup)
    {
        auto delay = std::make_unique<DelayAudioSource> (input, true);
        delay->set_delay_time (setup.milliseconds);
        delay->set_feedback (setup.feedback);
        delay->set_mix (setup.mix);
        delay->prepareToPlay (block_size, setup.sample_rate);
        return delay;
    }

    /** One sample of the given height at the very start, silence ever after. */
    class ImpulseSource : public juce::AudioSource
    {
    public:
        explicit ImpulseSource (float h) : height (h) {}

        void prepareToPlay (int, double) override {}
        void releaseResources() override {}

        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            info.clearActiveBufferRegion();
            if (fired || info.numSamples == 0)
                return;

            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                info.buffer->setSample (channel, info.startSample, height);
            fired = true;
        }

    private:
        float height;
        bool fired = false;
    };

    float largest_in_memory (const DelayLine<float>& line)
    {
        float largest = 0.0f;
        for (int c = 0; c < line.delay_buffer.getNumChannels(); ++c)
            largest = std::max (largest, line.delay_buffer.getMagnitude (c, 0, line.delay_buffer.getNumSamples()));
        return largest;
    }
}

TEST (DelayAudioSource, MemoryAndDelayTimeFollowTheSampleRate)
{
    struct Case { double sample_rate; float milliseconds, samples; };

    // 1.1 s of memory: 48510 samples at 44100 Hz, 52800 at 48000 Hz; the longest delay is one
    // sample short of it, the shortest one sample.
    for (const auto c : { Case { 44100.0, 250.0f, 11025.0f }, Case { 44100.0, 0.0f, 1.0f },
                          Case { 44100.0, -20.0f, 1.0f }, Case { 44100.0, 5000.0f, 48509.0f },
                          Case { 48000.0, 1000.0f, 48000.0f }, Case { 48000.0, 5000.0f, 52799.0f } })
    {
        DelayAudioSource delay (new ConstantSource (0.0f), true);
        delay.prepareToPlay (block_size, c.sample_rate);
        EXPECT_EQ (delay.delay_line.delay_buffer.getNumSamples(), (int) (c.sample_rate * 1.1));

        delay.set_delay_time (c.milliseconds);
        EXPECT_FLOAT_EQ (delay.delay_line.delay_samples.getTargetValue(), c.samples)
            << c.milliseconds << " ms at " << c.sample_rate << " Hz";
    }

    // Before the first prepare the memory is not there yet, but its length is known.
    DelayAudioSource unprepared (new ConstantSource (0.0f), true);
    unprepared.set_delay_time (5000.0f);
    EXPECT_FLOAT_EQ (unprepared.delay_line.delay_samples.getCurrentValue(), 48509.0f) << "at once";
    unprepared.set_delay_time (0.0f);
    EXPECT_FLOAT_EQ (unprepared.delay_line.delay_samples.getCurrentValue(), 1.0f);
}

TEST (DelayAudioSource, ANewDelayTimeGlidesOverSixTenthsOfASecond)
{
    DelayAudioSource delay (new NoiseSource(), true);
    delay.prepareToPlay (block_size, 44100.0);
    delay.set_delay_time (500.0f);

    const auto& length = delay.delay_line.delay_samples;
    EXPECT_EQ (samples_to_settle (delay, 2, [&length] { return length.isSmoothing(); }, 100000), 26460);
    EXPECT_FLOAT_EQ (length.getCurrentValue(), 22050.0f);
}

TEST (DelayAudioSource, FeedbackAndMixAreClampedAndSettingsThatAreNoNumbersIgnored)
{
    struct Case { float given, stored; };

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // In order, on one delay: a value that is no number keeps the one before.
    auto delay = make_delay (new_loud_noise(), { 10.0f, 0.0f, 1.0f });
    delay->set_damping (3000.0f);
    const auto damping = *delay->delay_line.feedback_filters.front().coefficients;

    for (const auto c : { Case { 1.5f, 1.0f }, Case { -0.2f, 0.0f }, Case { 0.3f, 0.3f },
                          Case { nan, 0.3f }, Case { inf, 0.3f }, Case { -inf, 0.3f } })
    {
        delay->set_feedback (c.given);
        delay->set_mix (c.given);
        delay->set_damping (c.given);
        EXPECT_EQ (delay->delay_line.feedback, c.stored) << c.given;
        EXPECT_EQ (delay->mix.getTargetValue(), c.stored) << c.given;

        if (! std::isfinite (c.given))
        {
            delay->set_delay_time (c.given);
            EXPECT_FLOAT_EQ (delay->delay_line.delay_samples.getTargetValue(), 441.0f) << c.given;
            EXPECT_EQ (delay->delay_line.feedback_filters.front().coefficients->coefficients, damping.coefficients) << c.given;
        }

        delay->set_damping (3000.0f);
    }

    // Nothing that was refused reached the memory.
    const auto output = render_blocks (*delay, 2, 4 * block_size, block_size);
    EXPECT_TRUE (all_finite (output));
    EXPECT_GT (peak (output, 0, output.getNumSamples()), 0.5f);
}

TEST (DelayAudioSource, WithNoMixTheOutputIsTheInput)
{
    auto delay = make_delay (new NoiseSource(), { 10.0f, 0.9f, 0.0f });

    NoiseSource noise;
    const auto expected = render_blocks (noise, 2, 8 * block_size, block_size);
    const auto rendered = render_blocks (*delay, 2, 8 * block_size, block_size);

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (channels_equal (rendered, channel, expected, channel, 0, rendered.getNumSamples()));

    EXPECT_GT (largest_in_memory (delay->delay_line), 0.5f) << "the memory is written all the same";
}

TEST (DelayAudioSource, FullyWetWithoutFeedbackIsTheSaturatedInputLater)
{
    constexpr double sample_rate = 44100.0;
    constexpr int delay_samples = 441; // 10 ms

    auto delay = make_delay (new NoiseSource(), { 10.0f, 0.0f, 1.0f, sample_rate });

    NoiseSource noise;
    const auto input = render_blocks (noise, 1, 8 * block_size, block_size);
    const auto output = render_blocks (*delay, 2, 8 * block_size, block_size);

    EXPECT_EQ (peak (output, 0, delay_samples), 0.0f) << "nothing has arrived yet";

    // The tanh is tabulated in 1024 points over +-5 and read between them.
    for (int i = delay_samples; i < output.getNumSamples(); ++i)
    {
        const float expected = std::tanh (input.getSample (0, i - delay_samples));
        ASSERT_NEAR (output.getSample (0, i), expected, 1.0e-4f) << "sample " << i;
        ASSERT_EQ (output.getSample (1, i), output.getSample (0, i)) << "sample " << i;
    }
}

// An impulse through a fractional delay, half wet, with feedback: each echo is split between
// two samples by the read position, and the second echo is the first passed through the
// damping low-pass, scaled by the feedback and saturated.
TEST (DelayAudioSource, AnImpulseEchoesSplitDampedAndFedBack)
{
    constexpr float height = 0.8f, feedback = 0.5f, mix = 0.5f, damping_hz = 2000.0f;
    constexpr double sample_rate = 44100.0;

    // 1.4 ms counts as 1 ms: 44.1 samples, so each echo lands 0.9 on one sample, 0.1 on the next.
    constexpr int whole = 44;
    constexpr float after = 0.9f, before = 0.1f;

    auto delay = make_delay (new ImpulseSource (height), { 1.4f, feedback, mix, sample_rate });
    delay->set_damping (damping_hz);
    const auto output = render_blocks (*delay, 2, 2 * block_size, block_size);

    // The damping low-pass's impulse response, from its bilinear coefficients.
    const double n = std::tan (juce::MathConstants<double>::pi * damping_hz / sample_rate);
    const double b0 = n / (n + 1.0), a1 = (n - 1.0) / (n + 1.0);
    const auto lowpass = [&] (int m) { return m < 0 ? 0.0 : m == 0 ? b0 : (b0 - a1 * b0) * std::pow (-a1, m - 1); };

    // The memory holds the saturated impulse, then the saturated damped first echo.
    const double saturated = std::tanh (height);
    const auto memory = [&] (int i)
    {
        if (i == 0)
            return saturated;
        if (i < whole || i >= 2 * whole)
            return 0.0;
        const int m = i - whole;
        return std::tanh (feedback * saturated * (after * lowpass (m) + before * lowpass (m - 1)));
    };

    const auto expected = [&] (int i)
    {
        const double dry = i == 0 ? height : 0.0;
        const double delayed = i < whole ? 0.0 : after * memory (i - whole) + before * memory (i - whole - 1);
        return mix * delayed + (1.0f - mix) * dry;
    };

    ASSERT_GT (std::abs (expected (2 * whole + 1)), 0.01) << "the second echo is there to be heard";
    for (int i = 0; i < 3 * whole; ++i)
        ASSERT_NEAR (output.getSample (0, i), expected (i), 1.0e-3) << "sample " << i;
}

TEST (DelayAudioSource, ANewMixAppliesFromTheNextBlockOn)
{
    // 20 ms is longer than two blocks, so nothing delayed has arrived yet: fully wet is silence.
    auto delay = make_delay (new NoiseSource(), { 20.0f, 0.0f, 0.0f });
    auto output = render_blocks (*delay, 2, block_size, block_size);
    EXPECT_GT (peak (output, 0, block_size), 0.5f);

    delay->set_mix (1.0f);
    output = render_blocks (*delay, 2, block_size, block_size);
    EXPECT_EQ (peak (output, 0, block_size), 0.0f);
}

TEST (DelayAudioSource, EveryChannelSeesTheSameGlide)
{
    // The noise is the same on both channels, so the channels stay identical only if each
    // reads the delay lengths of the same samples.
    auto delay = make_delay (new NoiseSource(), { 10.0f, 0.6f, 0.7f });
    delay->set_delay_time (3.0f);

    const auto output = render_blocks (*delay, 2, 40 * block_size, block_size);
    EXPECT_TRUE (channels_equal (output, 0, output, 1, 0, output.getNumSamples()));
}

TEST (DelayAudioSource, FullFeedbackStaysWithinTheSaturator)
{
    for (double sample_rate : { 44100.0, 32000.0 })
    {
        auto delay = make_delay (new_loud_noise(), { 3.0f, 1.0f, 1.0f, sample_rate });
        delay->set_damping (18000.0f); // the filters are made by the first prepare

        const auto output = render_blocks (*delay, 2, (int) sample_rate, block_size);
        const float ceiling = std::tanh (5.0f);

        EXPECT_TRUE (all_finite (output)) << sample_rate;
        EXPECT_LE (peak (output, 0, output.getNumSamples()), ceiling) << sample_rate;
        EXPECT_LE (largest_in_memory (delay->delay_line), ceiling) << sample_rate;
        EXPECT_GT (peak (output, 0, output.getNumSamples()), 0.9f) << "it was driven hard";
    }
}

TEST (DelayAudioSource, EchoesDieAwayWhateverTheDamping)
{
    struct Case { double sample_rate; float damping_hz; };

    // At 32 kHz the top of the damping range, 18 kHz, lies above half the sample rate, where
    // a first-order low-pass no longer settles; at 0 Hz and below it is no low-pass at all.
    for (const auto c : { Case { 44100.0, 18000.0f }, Case { 32000.0, 18000.0f },
                          Case { 44100.0, 0.0f }, Case { 44100.0, -100.0f } })
    {
        auto* input = new_loud_noise();
        auto delay = make_delay (input, { 3.0f, 0.5f, 1.0f, c.sample_rate });
        delay->set_damping (c.damping_hz);

        const auto burst = render_blocks (*delay, 2, (int) c.sample_rate / 2, block_size);
        input->set_gain_db (-100.0f);
        const auto tail = render_blocks (*delay, 2, (int) c.sample_rate * 3, block_size);

        EXPECT_TRUE (all_finite (burst) && all_finite (tail)) << c.sample_rate << " Hz, damping " << c.damping_hz;
        EXPECT_LT (peak (tail, tail.getNumSamples() - block_size, block_size), 1.0e-6f)
            << c.sample_rate << " Hz, damping " << c.damping_hz;
    }
}

TEST (DelayAudioSource, DampingIsAFirstOrderLowPassKeptBelowHalfTheSampleRate)
{
    struct Case { double sample_rate; float hz; };

    for (const auto c : { Case { 44100.0, 100.0f }, Case { 44100.0, 18000.0f }, Case { 48000.0, 18000.0f },
                          Case { 32000.0, 18000.0f }, Case { 44100.0, 0.0f }, Case { 44100.0, -100.0f } })
    {
        DelayAudioSource delay (new ConstantSource (0.0f), true);
        delay.prepareToPlay (block_size, c.sample_rate);
        delay.set_damping (c.hz);

        for (const auto& filter : delay.delay_line.feedback_filters)
        {
            ASSERT_EQ (filter.coefficients, delay.delay_line.feedback_filters.front().coefficients) << "one shared set";
            ASSERT_EQ (filter.coefficients->getFilterOrder(), 1u);
        }

        const auto* k = delay.delay_line.feedback_filters.front().coefficients->getRawCoefficients();
        const float b0 = k[0], b1 = k[1], a1 = k[2];
        EXPECT_TRUE (std::abs (a1) < 1.0f) << "stable at " << c.hz << " Hz, " << c.sample_rate;
        EXPECT_TRUE (b0 > 0.0f && b1 == b0) << c.hz << " Hz, " << c.sample_rate;

        // Inside the range the processor sends at 44.1 kHz and above, exactly the bilinear
        // first-order low-pass.
        if (c.hz > 0.0f && c.hz < 0.49f * c.sample_rate)
        {
            const float n = std::tan (juce::MathConstants<float>::pi * c.hz / (float) c.sample_rate);
            EXPECT_FLOAT_EQ (b0, n / (n + 1.0f));
            EXPECT_FLOAT_EQ (a1, (n - 1.0f) / (n + 1.0f));
        }
    }
}

TEST (DelayAudioSource, AnEmptyBlockMovesNothing)
{
    auto delay = make_delay (new NoiseSource(), { 10.0f, 0.5f, 0.5f });
    delay->set_delay_time (100.0f);
    render_blocks (*delay, 2, 3 * block_size, block_size);

    const auto& line = delay->delay_line;
    const auto positions = line.write_positions;
    const float length = line.delay_samples.getCurrentValue();
    juce::AudioBuffer<float> memory (line.delay_buffer);

    juce::AudioBuffer<float> buffer (2, block_size);
    buffer.clear();
    delay->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 10, 0));

    EXPECT_EQ (line.write_positions, positions);
    EXPECT_EQ (line.delay_samples.getCurrentValue(), length);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (channels_equal (line.delay_buffer, c, memory, c, 0, memory.getNumSamples()));
    EXPECT_EQ (peak (buffer, 0, block_size), 0.0f);
}

TEST (DelayAudioSource, APrepareStartsTheMemoryAgainButKeepsTheSettings)
{
    auto delay = make_delay (new NoiseSource(), { 10.0f, 0.5f, 0.25f });
    delay->set_delay_time (100.0f);
    delay->set_damping (2000.0f);
    render_blocks (*delay, 2, 3 * block_size, block_size);
    const auto damping = delay->delay_line.feedback_filters.front().coefficients;

    delay->prepareToPlay (block_size, 44100.0);

    EXPECT_EQ (largest_in_memory (delay->delay_line), 0.0f);
    EXPECT_EQ (delay->delay_line.write_positions, (std::vector<int> { 0, 0 }));
    EXPECT_EQ (delay->delay_line.feedback, 0.5f);
    EXPECT_EQ (delay->mix.getTargetValue(), 0.25f);
    EXPECT_EQ (delay->delay_line.delay_samples.getCurrentValue(), 4410.0f) << "a glide in progress ends";
    EXPECT_EQ (delay->delay_line.feedback_filters.front().coefficients, damping);
}

TEST (DelayAudioSource, AfterALowerSampleRateTheOldLengthStillReadsInsideTheMemory)
{
    // 1 s at 96 kHz is longer than the whole memory at 44.1 kHz (48510 samples); the length
    // stays until the next delay time, which then glides from it.
    auto delay = make_delay (new_loud_noise(), { 10.0f, 0.8f, 1.0f, 96000.0 });
    delay->set_delay_time (1000.0f);
    render_blocks (*delay, 2, 96000, block_size); // past the 0.6 s glide

    delay->prepareToPlay (block_size, 44100.0);
    const auto& length = delay->delay_line.delay_samples;
    EXPECT_EQ (length.getCurrentValue(), 96000.0f);

    auto output = render_blocks (*delay, 2, 4 * 48510, block_size);
    EXPECT_TRUE (all_finite (output));
    EXPECT_GT (peak (output, 0, output.getNumSamples()), 0.5f);

    delay->set_delay_time (1000.0f);
    EXPECT_EQ (samples_to_settle (*delay, 2, [&length] { return length.isSmoothing(); }, 100000), 26460);
    EXPECT_EQ (length.getCurrentValue(), 44100.0f);
}
