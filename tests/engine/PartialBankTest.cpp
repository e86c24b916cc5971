#include "engine/DroneSynthEngine.h"
#include "engine/PartialBank.h"

#include "support/ReferenceEngine.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>


namespace
{
    /** Rates for the modulator from each range it meets: the drawn ones (below 0.2 Hz), ones
        a saved state may hold, and fast ones whose phase wraps many times within the test. */
    float any_rate (juce::Random& random)
    {
        switch (random.nextInt (3))
        {
            case 0:  return 0.0001f + 0.1999f * random.nextFloat();
            case 1:  return 0.5f + 50.0f * random.nextFloat();
            default: return 100.0f + 5000.0f * random.nextFloat();
        }
    }

    /** Fundamentals from deep drones to ones whose upper harmonics pass half the sample rate,
        with 1050 Hz putting the 21st harmonic exactly on it at 44.1 kHz, and now and then a
        negative one: no note gives it, but it runs the phases backwards out of 0..2 pi, where
        the table's argument is clamped. */
    double any_fundamental (juce::Random& random)
    {
        switch (random.nextInt (9))
        {
            case 0:  return 1050.0;
            case 1:  return -50.0 - 200.0 * random.nextDouble();
            case 2:
            case 3:  return 700.0 + 1500.0 * random.nextDouble();
            default: return 27.5 + 400.0 * random.nextDouble();
        }
    }

    /** A bank voice and a framework-oscillator voice (and one partial of each on its own),
        always given the same settings. */
    struct Lockstep
    {
        DroneSynthEngine bank;
        ReferenceDroneSynthEngine reference;
        DronePartial partial;
        ReferenceDronePartial reference_partial;

        Lockstep()
        {
            for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
                set_partial (k, bank.partials[(size_t) k].get_mod_rate(), bank.partials[(size_t) k].amp.load());
        }

        void set_partial (int k, float rate, float level)
        {
            bank.partials[(size_t) k].set_mod_rate (rate);
            bank.partials[(size_t) k].amp = level;
            reference.partials[(size_t) k].set_mod_rate (rate);
            reference.partials[(size_t) k].amp = level;

            if (k == 0)
            {
                partial.set_mod_rate (rate);
                partial.amp = level;
                reference_partial.set_mod_rate (rate);
                reference_partial.amp = level;
            }
        }

        void prepare (int block_size, double sample_rate)
        {
            bank.prepareToPlay (block_size, sample_rate);
            reference.prepareToPlay (block_size, sample_rate);
            partial.prepareToPlay (block_size, sample_rate);
            reference_partial.prepareToPlay (block_size, sample_rate);
        }

        /** The voices are tuned as the processor tunes them, at once; the partial alone is
            also given glides of its tone, which no voice makes. */
        void tune (int num_partials, double fundamental, bool glide_alone)
        {
            bank.num_active_partials = reference.num_active_partials = num_partials;
            bank.set_fundamental (fundamental);
            reference.set_fundamental (fundamental);

            // Alone, the partial sits high, so it crosses half the sample rate often.
            const auto tone = (float) (fundamental * 21.0);
            partial.oscillator.set_frequency (tone, ! glide_alone);
            reference_partial.oscillator.setFrequency (tone, ! glide_alone);
        }
    };

    constexpr int way_in_length = 256;

    /** The bank's two ways in, each given a steady tone: a scaled row of one oscillator, as a
        partial's modulation goes, and a sum of partials, as a voice goes. */
    struct WayIn
    {
        const char* name;
        void (*render) (TableOscillator&);
    };

    const WayIn ways_in[] = {
        { "a scaled row", [] (TableOscillator& tone)
          {
              std::array<float, way_in_length> row;
              partial_bank::render_scaled (tone, 0.5f, row.data(), way_in_length);
          } },
        { "a sum of partials", [] (TableOscillator& tone)
          {
              std::array<float, way_in_length> modulation, sum {};
              modulation.fill (0.5f);
              float peak = 0.0f;
              const partial_bank::Partial partial { &tone, modulation.data(), &peak };
              partial_bank::add_partials (&partial, 1, sum.data(), way_in_length);
          } },
    };

    /** Renders through a way in, with a slow tone that gives the row long exact runs. */
    void render_through (const WayIn& way)
    {
        static const auto table = TableOscillator::make_table ([] (float x) { return std::sin (x); });
        TableOscillator tone (table);
        tone.prepare (48000.0);
        tone.set_frequency (2.0f, true);
        way.render (tone);
    }
}

TEST (PartialBankPath, FromStartUpTheBankRunsOnAvx2WhereTheCpuHasIt)
{
    if (! partial_bank::avx2_available())
        GTEST_SKIP() << "this CPU has no AVX2";
    // The default is chosen as the process starts, and other tests switch paths: only a
    // process that runs this test alone, as ctest runs each, shows the default.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "needs a process of its own (run it alone, or under ctest)";

    for (const auto& way : ways_in)
    {
        render_through (way);
        EXPECT_TRUE (partial_bank::last_pass_used_avx2()) << way.name;
    }
}

TEST (PartialBankPath, EachWayInTakesThePathLastChosen)
{
    if (! partial_bank::avx2_available())
        GTEST_SKIP() << "this CPU has no AVX2, so there is one path only";

    // The paths give the same samples: only the bank can tell which one ran.
    for (const auto& way : ways_in)
        for (const bool avx2 : { false, true, false, true })
        {
            partial_bank::use_avx2 (avx2);
            render_through (way);
            EXPECT_EQ (partial_bank::last_pass_used_avx2(), avx2) << way.name << (avx2 ? " on AVX2" : " on the baseline");
        }

    partial_bank::use_avx2 (true);
}

class PartialBank : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam() && ! partial_bank::avx2_available())
            GTEST_SKIP() << "this CPU has no AVX2";
        partial_bank::use_avx2 (GetParam());
    }

    void TearDown() override { partial_bank::use_avx2 (true); }
};

INSTANTIATE_TEST_SUITE_P (Paths, PartialBank, ::testing::Values (false, true),
                          [] (const auto& path) { return path.param ? "AVX2" : "Baseline"; });

TEST_P (PartialBank, VoiceGivesTheFrameworkOscillatorsSamplesBitForBit)
{
    // Over ten seconds: fundamentals, partial counts, modulation rates (glides, and new rates
    // in the middle of glides) and levels change between blocks of every length, longer than
    // prepared included, and the voice is prepared again halfway at another rate and size.
    struct Preparation { double sample_rate; int block_size; };
    constexpr Preparation preparations[] = { { 44100.0, 512 }, { 48000.0, 256 } };
    constexpr int block_lengths[] = { 1, 7, 64, 512, 700, 1500 };
    constexpr double seconds_per_preparation = 5.0;
    constexpr int margin = 3;

    Lockstep voices;
    juce::Random script (9);
    int blocks = 0;

    for (const auto preparation : preparations)
    {
        voices.prepare (preparation.block_size, preparation.sample_rate);
        int num_partials = 16;
        double fundamental = 110.0;

        for (int done = 0; done < (int) (seconds_per_preparation * preparation.sample_rate); ++blocks)
        {
            if (script.nextInt (8) == 0)
                num_partials = 4 + script.nextInt (29);
            if (script.nextInt (6) == 0)
                fundamental = any_fundamental (script);
            // Now and then every level drops to 0, where sums of zeros must keep their signs.
            if (script.nextInt (40) == 0)
                for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
                    voices.set_partial (k, voices.bank.partials[(size_t) k].get_mod_rate(), 0.0f);
            for (int changes = script.nextInt (3); changes > 0; --changes)
                voices.set_partial (script.nextInt (DroneSynthEngine::max_partials), any_rate (script),
                                    script.nextInt (5) == 0 ? 0.0f : script.nextFloat());

            voices.tune (num_partials, fundamental, script.nextInt (4) == 0);

            const int length = block_lengths[script.nextInt ((int) std::size (block_lengths))];

            // A few samples around the region; the buffers come cleared (flagged empty) or
            // holding old samples, as hosts and mixers hand them over.
            juce::AudioBuffer<float> out (2, length + 2 * margin), expected (2, length + 2 * margin);
            juce::AudioBuffer<float> alone (3, length + 2 * margin), expected_alone (3, length + 2 * margin);
            const bool cleared = blocks % 2 == 0;
            for (auto* buffer : { &out, &expected, &alone, &expected_alone })
            {
                buffer->clear();
                if (! cleared)
                    for (int c = 0; c < buffer->getNumChannels(); ++c)
                        juce::FloatVectorOperations::fill (buffer->getWritePointer (c), 0.5f, buffer->getNumSamples());
            }

            voices.bank.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, margin, length));
            voices.reference.getNextAudioBlock (juce::AudioSourceChannelInfo (&expected, margin, length));
            voices.partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&alone, margin, length));
            voices.reference_partial.getNextAudioBlock (juce::AudioSourceChannelInfo (&expected_alone, margin, length));

            ASSERT_EQ (stage_testing::first_difference (out, expected), "") << "voice, block " << blocks << " of " << length;
            ASSERT_EQ (stage_testing::first_difference (alone, expected_alone), "") << "partial alone, block " << blocks << " of " << length;

            for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
                ASSERT_EQ (stage_testing::bits_of (voices.bank.partial_levels[(size_t) k].load()),
                           stage_testing::bits_of (voices.reference.partial_levels[(size_t) k].load()))
                    << "level of partial " << k << ", block " << blocks;

            done += length;
        }
    }
}
