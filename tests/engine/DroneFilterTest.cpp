#include "engine/DroneFilter.h"
#include "engine/NoiseSource.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace stage_testing;

namespace
{
    constexpr double sample_rate = 44100.0;
    constexpr int block_size = 256;
    constexpr float cutoff = 1000.0f;

    /** How much of a sine at hz comes through a filter of the given type at 1 kHz, as the
        ratio of output to input level once the filter has settled. */
    float tone_gain (int type, double hz)
    {
        constexpr float amplitude = 0.05f; // quiet enough for the ladder's saturation to stay out of it
        auto* tone = new juce::ToneGeneratorAudioSource();
        tone->setAmplitude (amplitude);
        tone->setFrequency (hz);

        DroneFilter filter (tone, true, 2);
        filter.set_cutoff (cutoff);
        filter.set_type (type);
        filter.prepareToPlay (block_size, sample_rate);

        const auto output = render_blocks (filter, 2, 16384, block_size);
        const int settled = 8192;
        return output.getRMSLevel (0, settled, output.getNumSamples() - settled) / (amplitude / std::sqrt (2.0f));
    }

    std::unique_ptr<DroneFilter> make_noise_filter (int type)
    {
        auto filter = std::make_unique<DroneFilter> (new NoiseSource(), true, 2);
        filter->set_cutoff (cutoff);
        filter->set_type (type);
        filter->prepareToPlay (block_size, sample_rate);
        return filter;
    }
}

class DroneFilterType : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P (DroneFilterType, ZeroSelectsTheLowPassAnyOtherTypeTheHighPass)
{
    const auto [type, is_lowpass] = GetParam();

    // Three octaves either side of the cutoff, where a 24 dB ladder has long taken hold.
    const float low = tone_gain (type, cutoff / 8.0);
    const float high = tone_gain (type, cutoff * 8.0);

    if (is_lowpass)
    {
        EXPECT_GT (low, 0.5f);
        EXPECT_LT (high, 0.01f);
    }
    else
    {
        EXPECT_LT (low, 0.01f);
        EXPECT_GT (high, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Types, DroneFilterType,
                          ::testing::Values (std::make_tuple (0, true), std::make_tuple (1, false),
                                             std::make_tuple (2, false), std::make_tuple (-1, false)));

TEST (DroneFilter, SettingTheCurrentTypeAgainLeavesTheFilterRunning)
{
    for (int type : { 0, 1 })
    {
        auto untouched = make_noise_filter (type);
        auto set_again = make_noise_filter (type);

        render_blocks (*untouched, 2, 3 * block_size, block_size);
        render_blocks (*set_again, 2, 3 * block_size, block_size);

        // A cutoff glide is under way when the same type comes in again.
        untouched->set_cutoff (4000.0f);
        set_again->set_cutoff (4000.0f);
        set_again->set_type (type);

        const auto expected = render_blocks (*untouched, 2, 4 * block_size, block_size);
        const auto rendered = render_blocks (*set_again, 2, 4 * block_size, block_size);
        EXPECT_TRUE (channels_equal (rendered, 0, expected, 0, 0, expected.getNumSamples())) << "type " << type;
    }
}

TEST (DroneFilter, ANewTypeStartsFromRestOnTheLatestSettings)
{
    // One filter has been running as a low-pass; the other is fresh, made with the settings
    // the first one switches to. Fed the same noise from here on they must agree at once.
    auto switched = make_noise_filter (0);
    render_blocks (*switched, 2, 3 * block_size, block_size);
    switched->set_cutoff (4000.0f);
    switched->set_resonance (0.5f);
    switched->set_type (1);

    auto* noise = new NoiseSource();
    render_blocks (*noise, 2, 3 * block_size, block_size); // the same point in the noise
    DroneFilter fresh (noise, true, 2);
    fresh.set_cutoff (4000.0f);
    fresh.set_resonance (0.5f);
    fresh.set_type (1);
    fresh.prepareToPlay (block_size, sample_rate);

    const auto expected = render_blocks (fresh, 2, 2 * block_size, block_size);
    const auto rendered = render_blocks (*switched, 2, 2 * block_size, block_size);
    EXPECT_TRUE (channels_equal (rendered, 0, expected, 0, 0, expected.getNumSamples()));
    EXPECT_TRUE (channels_equal (rendered, 1, expected, 1, 0, expected.getNumSamples()));
}

TEST (DroneFilter, ResonanceIsClampedAndSettingsThatAreNoNumbersAreIgnored)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // The filters start at the cutoff above and no resonance; a value that is no number keeps
    // what was set, where it would otherwise poison the ladder's state for good.
    struct Case { const char* what; void (DroneFilter::*set) (float); float given, in_range; };
    const Case cases[] {
        { "resonance", &DroneFilter::set_resonance, 1.5f, 1.0f },
        { "resonance", &DroneFilter::set_resonance, -0.5f, 0.0f },
        { "resonance", &DroneFilter::set_resonance, nan, 0.0f },
        { "resonance", &DroneFilter::set_resonance, inf, 0.0f },
        { "cutoff", &DroneFilter::set_cutoff, nan, cutoff },
        { "cutoff", &DroneFilter::set_cutoff, inf, cutoff },
        { "cutoff", &DroneFilter::set_cutoff, -inf, cutoff },
    };

    for (int type : { 0, 1 })
        for (const auto& c : cases)
        {
            auto clamped = make_noise_filter (type);
            ((*clamped).*c.set) (c.given);
            auto reference = make_noise_filter (type);
            ((*reference).*c.set) (c.in_range);

            const auto expected = render_blocks (*reference, 1, 8 * block_size, block_size);
            const auto rendered = render_blocks (*clamped, 1, 8 * block_size, block_size);
            EXPECT_TRUE (channels_equal (rendered, 0, expected, 0, 0, expected.getNumSamples()))
                << "type " << type << ", " << c.what << " " << c.given;
        }

    // And the resonance is heard at all, or the comparison above would prove nothing.
    auto full = make_noise_filter (0);
    full->set_resonance (1.0f);
    auto none = make_noise_filter (0);
    const auto a = render_blocks (*full, 1, 8 * block_size, block_size);
    const auto b = render_blocks (*none, 1, 8 * block_size, block_size);
    EXPECT_FALSE (channels_equal (a, 0, b, 0, 0, a.getNumSamples()));
}
