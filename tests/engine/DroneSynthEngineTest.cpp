/*
 * Checks DroneSynthEngine, which holds max_partials DronePartials tuned to harmonics of one
 * fundamental, against standalone partials rendered here. Its output should be the mean of the
 * first num_active_partials partials on every channel, and each render stores every active
 * partial's peak in partial_levels. copy_partials builds those standalone partials from the
 * engine's current modulation data. prepared_engine prepares, then sets the active count, then the
 * fundamental. Further cases cover inactive partials, empty blocks, the random modulation draw,
 * huge levels, long blocks, the unprepared state and heap use while rendering.
 */
#include "engine/DroneSynthEngine.h"

#include "engine/MixerChannelSource.h"
#include "engine/NoiseSource.h"
#include "support/AllocationCounter.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using stage_testing::render_blocks;
using stage_testing::ConstantSource;

namespace
{
    constexpr double sample_rate = 44100.0;
    constexpr int block_size = 256;

    /** Standalone partials with the engine's modulation data, tuned like its harmonics: what
        the engine's partials must add up to. */
    std::vector<std::unique_ptr<DronePartial>> copy_partials (const DroneSynthEngine& engine, double fundamental)
    {
        std::vector<std::unique_ptr<DronePartial>> copies;
        // One copy per partial, active or not, so any k can be indexed.
        for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
        {
            auto copy = std::make_unique<DronePartial>();
            copy->amp = engine.partials[(size_t) k].amp.load();
            // The rate is set before prepare, so each copy starts at it without a glide, like the
            // engine's partials, whose rates were drawn at construction before its prepare.
            copy->set_mod_rate (engine.partials[(size_t) k].get_mod_rate());
            copy->prepareToPlay (block_size, sample_rate);
            // Partial k plays harmonic k + 1: at a 110 Hz fundamental, partial 2 plays 330 Hz.
            copy->oscillator.set_frequency ((float) (fundamental * (k + 1)), true);
            copies.push_back (std::move (copy));
        }
        return copies;
    }

    std::unique_ptr<DroneSynthEngine> prepared_engine (int num_partials, double fundamental)
    {
        auto engine = std::make_unique<DroneSynthEngine>();
        engine->prepareToPlay (block_size, sample_rate);
        // The count is set before set_fundamental because retuning reaches only the active
        // partials.
        engine->num_active_partials = num_partials;
        engine->set_fundamental (fundamental);
        return engine;
    }
}

TEST (DroneSynthEngine, OutputsTheMeanOfTheActivePartialsOnEveryChannel)
{
    // At 10 kHz the third and fourth harmonics lie above half the sample rate: they are
    // silent but still count in the mean.
    struct Case { int num_partials; double fundamental; };
    // At 10 kHz, partials 2 and 3 sit at 30 and 40 kHz, so the expected mix is the first two
    // partials, each scaled by 1/4.
    for (const auto c : { Case { 4, 220.0 }, Case { 32, 110.0 }, Case { 4, 10000.0 } })
    {
        auto engine = prepared_engine (c.num_partials, c.fundamental);
        auto references = copy_partials (*engine, c.fundamental);

        const auto out = render_blocks (*engine, 2, block_size, block_size);

        juce::AudioBuffer<float> expected (1, block_size);
        expected.clear();
        for (int k = 0; k < c.num_partials; ++k)
        {
            const auto partial = render_blocks (*references[(size_t) k], 1, block_size, block_size);
            // Each reference enters with weight 1/num_partials, for example 1/32 for 32 partials.
            expected.addFrom (0, 0, partial, 0, 0, block_size, 1.0f / (float) c.num_partials);
            // The stored level is the peak magnitude of that partial's own unscaled block.
            EXPECT_FLOAT_EQ (engine->partial_levels[(size_t) k].load(), partial.getMagnitude (0, 0, block_size))
                << c.num_partials << " partials at " << c.fundamental << " Hz: partial " << k;
        }

        for (int i = 0; i < block_size; ++i)
        {
            ASSERT_NEAR (out.getSample (0, i), expected.getSample (0, i), 1.0e-6f) << c.fundamental << " Hz, sample " << i;
            // Channel 1 must be an exact copy of channel 0.
            ASSERT_EQ (out.getSample (1, i), out.getSample (0, i)) << c.fundamental << " Hz, sample " << i;
        }
    }
}

TEST (DroneSynthEngine, InactivePartialsKeepTheirLevelsAndResumeWhereTheyStopped)
{
    auto engine = prepared_engine (8, 100.0);
    auto references = copy_partials (*engine, 100.0);

    render_blocks (*engine, 1, block_size, block_size);
    // Partial 6 plays the seventh harmonic, 700 Hz at a 100 Hz fundamental.
    const float level_of_partial_6 = engine->partial_levels[6].load();
    ASSERT_GT (level_of_partial_6, 0.0f);

    // Retuning reaches only the active partials.
    engine->num_active_partials = 4;
    engine->set_fundamental (150.0);
    // Active partial 3 retunes to 4 × 150 = 600 Hz, while inactive partial 6 keeps 7 × 100 = 700
    // Hz.
    EXPECT_EQ (engine->partials[3].oscillator.get_frequency(), 600.0f);
    EXPECT_EQ (engine->partials[6].oscillator.get_frequency(), 700.0f);

    render_blocks (*engine, 1, block_size, block_size);
    // An inactive partial is not rendered, so its stored level stays as the first block left it.
    EXPECT_EQ (engine->partial_levels[6].load(), level_of_partial_6);

    // Back at 8, partial 6 continues from where it was after the first block: its new level
    // is that of the reference's second block.
    engine->num_active_partials = 8;
    engine->set_fundamental (100.0);
    render_blocks (*engine, 1, block_size, block_size);
    const auto reference = render_blocks (*references[6], 1, 2 * block_size, block_size);
    // The reference never paused, so its second block is what partial 6 yields if its phases stood
    // still while it was inactive.
    EXPECT_FLOAT_EQ (engine->partial_levels[6].load(), reference.getMagnitude (0, block_size, block_size));
}

TEST (DroneSynthEngine, EmptyBlocksAndChannellessBuffersOnlyTouchTheLevels)
{
    auto engine = prepared_engine (4, 200.0);
    render_blocks (*engine, 1, block_size, block_size);
    ASSERT_GT (engine->partial_levels[0].load(), 0.0f);

    // Cleared first, so that only this call can have set the levels.
    for (auto& level : engine->partial_levels)
        level = 0.0f;

    juce::AudioBuffer<float> no_channels (0, block_size);
    // A buffer without channels still renders the active partials, which is why their levels come
    // back nonzero.
    engine->getNextAudioBlock (juce::AudioSourceChannelInfo (no_channels));
    for (int k = 0; k < 4; ++k)
        EXPECT_GT (engine->partial_levels[(size_t) k].load(), 0.0f) << "partial " << k;
    EXPECT_EQ (engine->partial_levels[4].load(), 0.0f) << "an inactive partial is not rendered";

    juce::AudioBuffer<float> out (2, 16);
    out.clear();
    out.setSample (0, 3, 5.0f);
    // A zero-length region writes nothing and leaves every level at the cleared 0.
    engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 0));
    EXPECT_EQ (out.getSample (0, 3), 5.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (engine->partial_levels[(size_t) k].load(), 0.0f) << "partial " << k;
}

// Two independently built engines must both stay within range, and at least one partial's level
// must differ between them.
TEST (DroneSynthEngine, DrawsItsOwnModulationDataWithinRange)
{
    DroneSynthEngine first, second;
    int identical = 0;

    for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
    {
        for (const auto* engine : { &first, &second })
        {
            const auto& partial = engine->partials[(size_t) k];
            EXPECT_GE (partial.get_mod_rate(), 0.0001f);
            EXPECT_LE (partial.get_mod_rate(), 0.2f);
            EXPECT_GE (partial.amp.load(), 0.0f);
            EXPECT_LT (partial.amp.load(), 1.0f);
        }
        identical += first.partials[(size_t) k].amp.load() == second.partials[(size_t) k].amp.load();
    }
    EXPECT_LT (identical, DroneSynthEngine::max_partials);

    // From a known seed: per partial the rate first, 0.0001 + 0.1999 u^2 Hz from a uniform u,
    // then the level.
    constexpr juce::int64 seed = 1234;
    // randomize_modulations draws from the engine's own random member, so seeding it reproduces
    // the sequence: u = 0.5 gives 0.0001 + 0.1999 × 0.25 = 0.050075 Hz, and u near 1 approaches
    // 0.2 Hz.
    first.random.setSeed (seed);
    first.randomize_modulations();

    juce::Random reference (seed);
    for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
    {
        const double u = reference.nextFloat();
        EXPECT_NEAR (first.partials[(size_t) k].get_mod_rate(), 0.0001 + 0.1999 * u * u, 1.0e-7) << "partial " << k;
        // The level is the next draw taken unchanged, which the exact comparison demands.
        EXPECT_EQ (first.partials[(size_t) k].amp.load(), reference.nextFloat()) << "partial " << k;
    }
}

TEST (DroneSynthEngine, AbsurdLevelsFromAStateNeverOverflowTheVoice)
{
    // A saved state stores levels as read; a hand-edited one may hold anything a float can.
    auto engine = prepared_engine (DroneSynthEngine::max_partials, 55.0);
    // All 32 partials are active at 55 Hz, and every level is set to the largest finite float.
    for (auto& partial : engine->partials)
        partial.amp = std::numeric_limits<float>::max();

    const auto out = render_blocks (*engine, 2, 4 * block_size, block_size);
    EXPECT_TRUE (stage_testing::all_finite (out));
}

TEST (DroneSynthEngine, BlocksLongerThanPreparedRenderAsIfSplit)
{
    DroneSynthEngine whole, split;
    // split takes whole's drawn levels and rates so both engines start identical.
    for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
    {
        split.partials[(size_t) k].amp = whole.partials[(size_t) k].amp.load();
        split.partials[(size_t) k].set_mod_rate (whole.partials[(size_t) k].get_mod_rate());
    }

    for (auto* engine : { &whole, &split })
    {
        engine->prepareToPlay (block_size, sample_rate);
        engine->num_active_partials = 32;
        engine->set_fundamental (110.0);
        // A rate change after prepare glides, so the long block crosses a glide in progress.
        for (auto& partial : engine->partials)
            partial.set_mod_rate (5.0f);
    }

    // 1027 samples: one call against four 256-sample blocks plus a 3-sample tail.
    constexpr int length = 4 * block_size + 3;
    const auto long_block = render_blocks (whole, 2, length, length);
    const auto prepared_blocks = render_blocks (split, 2, length, block_size);

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (long_block.getSample (1, i), prepared_blocks.getSample (1, i)) << "sample " << i;
}

TEST (DroneSynthEngine, IsSilentBeforeItsFirstPrepare)
{
    DroneSynthEngine engine;
    juce::AudioBuffer<float> out (2, 64);
    out.clear();
    // A nonzero sample planted on channel 1 shows that the unprepared engine clears every channel
    // of the region.
    out.setSample (1, 5, 1.0f);
    engine.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    EXPECT_EQ (out.getMagnitude (0, 64), 0.0f);
}

TEST (DroneSynthEngine, PreparedVoicesRenderWithoutAllocating)
{
    // The engine and a noise source, each behind a two-channel MixerChannelSource, are prepared
    // before counting starts.
    MixerChannelSource voice (new DroneSynthEngine(), true, 2);
    MixerChannelSource noise (new NoiseSource(), true, 2);
    voice.prepareToPlay (block_size, sample_rate);
    noise.prepareToPlay (block_size, sample_rate);
    voice.set_gain_db (-3.0f);

    juce::AudioBuffer<float> out (2, 3 * block_size);
    // The counter is created after the buffer, so only heap traffic inside the rendering loop is
    // counted.
    AllocationCounter counter;
    for (int b = 0; b < 8; ++b)
    {
        // Blocks of 256, 768 and 768 samples: the longer ones exceed the 256 the voices were
        // prepared for.
        voice.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, block_size));
        noise.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, 3 * block_size));
        voice.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    }
    EXPECT_EQ (counter.allocations(), 0u);
    EXPECT_EQ (counter.deallocations(), 0u);
}
