#include "processor/ProcessorFixture.h"

#include "engine/DelayAudioSource.h"
#include "engine/MixerChannelSource.h"
#include "engine/SampleRates.h"
#include "support/AllocationCounter.h"
#include "support/SmallStack.h"

#include <limits>

namespace
{
    namespace slot = parameter_slot;

    constexpr int no_note = -1;

    // Long enough for several cycles of note 0 (8.18 Hz), and of the sub tone under it.
    constexpr double voice_seconds = 0.5;
    constexpr double sub_seconds = 1.0;

    // A short block: enough to take the settings in.
    constexpr int settings_block = 64;

    struct PitchCase
    {
        const char* what;
        ProcessorFixture::Settings settings;
        int midi_note;
        std::array<int, 3> expected;
    };
}

using AudioBlock = ProcessorFixture;

// Each voice is rendered on its own after a block, and its pitch measured from the sound.
TEST_F (AudioBlock, VoicePitchesFollowNotesOffsetsKeyTrackingAndScales)
{
    const PitchCase cases[] {
        { "defaults", {}, no_note, { 48, 48, 48 } },
        { "offsets from voice 1", { { slot::note_0, 60 }, { slot::note_1, 7 }, { slot::note_2, -12 } }, no_note, { 60, 67, 48 } },
        { "key tracking before any note-on plays note 0", { { slot::key_tracking, 1 } }, no_note, { 0, 0, 0 } },
        { "key tracking plays the note-on", { { slot::key_tracking, 1 }, { slot::note_1, 12 } }, 69, { 69, 81, 69 } },
        { "without key tracking the note-on is not played", { { slot::note_0, 50 } }, 69, { 50, 50, 50 } },
        { "major snaps down", { { slot::scale_root, 1 }, { slot::note_0, 48 }, { slot::note_1, 1 } }, no_note, { 48, 48, 48 } },
        { "offsets apply to the snapped note", { { slot::scale_root, 1 }, { slot::note_0, 49 }, { slot::note_1, 3 } }, no_note, { 48, 50, 48 } },
        { "the key moves the scale", { { slot::scale_root, 1 }, { slot::scale, 2 }, { slot::note_0, 63 }, { slot::note_1, 1 }, { slot::note_2, 7 } }, no_note, { 63, 63, 70 } },
        { "clamped to 127 before snapping", { { slot::key_tracking, 1 }, { slot::scale_root, 11 }, { slot::note_1, 24 }, { slot::note_2, -24 } }, 120, { 120, 124, 96 } },
        { "clamped to 0 before snapping", { { slot::key_tracking, 1 }, { slot::note_1, -24 } }, 10, { 10, 0, 10 } },
        { "clamped to 0 after snapping", { { slot::key_tracking, 1 }, { slot::scale_root, 11 }, { slot::scale, 11 } }, no_note, { 0, 0, 0 } },
        { "the top note stays in any key of the chromatic scale", { { slot::key_tracking, 1 }, { slot::scale, 5 } }, 127, { 127, 127, 127 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        OrvessandreAudioProcessor p;
        isolate_fundamentals (p);
        p.prepareToPlay (sample_rate, block_size);
        set (p, c.settings);

        juce::MidiBuffer notes;
        if (c.midi_note != no_note)
            notes.addEvent (juce::MidiMessage::noteOn (1, c.midi_note, (juce::uint8) 100), 0);
        render (p, settings_block, notes);

        for (size_t voice = 0; voice < 3; ++voice)
            EXPECT_NEAR (rendered_note (*p.drone_engines[voice], voice_seconds), c.expected[voice], 0.02) << "voice " << voice + 1;

        // The sub tone sits an octave under voice 1, whatever voices 2 and 3 play.
        EXPECT_NEAR (rendered_note (*p.tone_generator, sub_seconds), c.expected[0] - 12, 0.02) << "sub tone";
    }
}

TEST_F (AudioBlock, TheLastSoundingNoteOnOfABlockOnAnyChannelIsHeld)
{
    using M = juce::MidiMessage;

    struct Case
    {
        const char* what;
        juce::MidiBuffer events;
        int expected;
    };

    const auto sysex_data = std::vector<juce::uint8> (40, 0x11);

    const Case cases[] {
        { "later note-on wins, note-off ignored", midi ({ M::noteOn (1, 60, (juce::uint8) 90), M::noteOn (1, 64, (juce::uint8) 90), M::noteOff (1, 64) }), 64 },
        { "velocity 0 is ignored", midi ({ M::noteOn (1, 60, (juce::uint8) 90), M::noteOn (1, 72, (juce::uint8) 0) }), 60 },
        { "channel 16 counts", midi ({ M::noteOn (16, 72, (juce::uint8) 1) }), 72 },
        { "other messages change nothing", midi ({ M::controllerEvent (1, 7, 100), M::pitchWheel (1, 9000), M::aftertouchChange (1, 50, 60),
                                                   M::createSysExMessage (sysex_data.data(), (int) sysex_data.size()), M::noteOff (1, 50) }), 40 },
        { "an empty block keeps the note", {}, 40 },
    };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (sample_rate, block_size);
        render (processor, settings_block, midi ({ M::noteOn (1, 40, (juce::uint8) 100) }));
        ASSERT_EQ (processor.last_midi_note, 40);

        auto events = c.events;
        render (processor, settings_block, events);
        EXPECT_EQ (processor.last_midi_note, c.expected) << c.what;

        // The host's MIDI is read, never changed.
        EXPECT_EQ (events.getNumEvents(), c.events.getNumEvents());
    }

    processor.prepareToPlay (sample_rate, block_size);
    EXPECT_EQ (processor.last_midi_note, 0);
}

TEST_F (AudioBlock, SwitchingKeyTrackingOnPlaysTheLastNoteReceived)
{
    isolate_fundamentals (processor);
    processor.prepareToPlay (sample_rate, block_size);

    render (processor, settings_block, midi ({ juce::MidiMessage::noteOn (3, 57, (juce::uint8) 100) }));
    EXPECT_NEAR (rendered_note (*processor.drone_engines[0], voice_seconds), 48, 0.02);

    set (processor, slot::key_tracking, 1);
    render (processor, settings_block);
    EXPECT_NEAR (rendered_note (*processor.drone_engines[0], voice_seconds), 57, 0.02);
}

TEST_F (AudioBlock, HarmonicCountSetsHowManyPartialsSound)
{
    for (const auto& [harmonics, expected] : { std::pair { 4.0f, 4 }, std::pair { 32.0f, 32 }, std::pair { 16.0f, 16 } })
    {
        OrvessandreAudioProcessor p;
        p.prepareToPlay (sample_rate, block_size);
        set (p, slot::num_harmonics, harmonics);
        render (p, block_size);

        for (auto* engine : p.drone_engines)
        {
            EXPECT_EQ (engine->num_active_partials, expected);

            // Partials that have just joined play their harmonic in the very block they join.
            const float fundamental = engine->partials[0].oscillator.get_frequency();
            for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
            {
                EXPECT_EQ (engine->partial_levels[(size_t) k].load() > 0.0f, k < expected) << "partial " << k;
                if (k < expected)
                {
                    EXPECT_FLOAT_EQ (engine->partials[(size_t) k].oscillator.get_frequency(), fundamental * (float) (k + 1))
                        << "partial " << k;
                }
            }
        }
    }
}

TEST_F (AudioBlock, LevelsAndPercentagesReachTheStages)
{
    processor.prepareToPlay (sample_rate, block_size);
    set (processor, { { slot::level_0, -10 }, { slot::level_1, -20 }, { slot::level_2, -30 }, { slot::sub_level, -40 },
                      { slot::noise_level, -50 }, { slot::delay_mix, 50 }, { slot::delay_feed, 60 },
                      { slot::reverb_size, 30 }, { slot::reverb_damp, 20 }, { slot::reverb_mix, 40 }, { slot::output_level, 3 },
                      { slot::drive, 12 }, { slot::filter_type, 1 }, { slot::delay_time, 500 },
                      { slot::filter_cut, 2000 }, { slot::filter_res, 40 }, { slot::delay_damp, 5000 } });
    render (processor, block_size);

    const float levels[] { -10, -20, -30, -40, -50 };
    for (size_t channel = 0; channel < 5; ++channel)
        EXPECT_NEAR (processor.mixer_channels[channel]->gain.getGainDecibels(), levels[channel], 1.0e-3f);

    EXPECT_EQ (processor.drone_filter->current_type, 1);
    EXPECT_FLOAT_EQ (processor.drone_filter->cutoff_hz, 2000.0f);
    EXPECT_FLOAT_EQ (processor.drone_filter->resonance, 0.4f);

    const auto damping = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (sample_rate, 5000.0f);
    const auto* k = processor.delay_source->delay_line.feedback_filters.front().coefficients->getRawCoefficients();
    EXPECT_FLOAT_EQ (k[0], damping[0] / damping[2]);
    EXPECT_FLOAT_EQ (k[2], damping[3] / damping[2]);

    // The sub tone is a full-scale sine; its channel sets the level.
    juce::AudioBuffer<float> sub (1, (int) (sub_seconds * sample_rate));
    processor.tone_generator->getNextAudioBlock (juce::AudioSourceChannelInfo (sub));
    EXPECT_NEAR (sub.getMagnitude (0, 0, sub.getNumSamples()), 1.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (processor.delay_source->delay_line.delay_samples.getTargetValue(), (float) (0.5 * sample_rate));
    EXPECT_FLOAT_EQ (processor.delay_source->mix.getTargetValue(), 0.5f);
    EXPECT_FLOAT_EQ (processor.delay_source->delay_line.feedback, 0.6f);

    const auto reverb = processor.reverb_source->getParameters();
    EXPECT_FLOAT_EQ (reverb.roomSize, 0.3f);
    EXPECT_FLOAT_EQ (reverb.damping, 0.2f);
    EXPECT_FLOAT_EQ (reverb.wetLevel, 0.4f);
    EXPECT_FLOAT_EQ (reverb.dryLevel, 0.6f);
    EXPECT_FLOAT_EQ (reverb.width, 0.5f);
    EXPECT_FLOAT_EQ (reverb.freezeMode, 0.0f);

    EXPECT_FLOAT_EQ (processor.drone_distortion->drive_db, 12.0f);
    EXPECT_FLOAT_EQ (processor.drone_master->gain_db, 3.0f);
}

TEST_F (AudioBlock, BeforePrepareTheOutputIsSilent)
{
    juce::AudioBuffer<float> buffer (2, 300);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.7f, 300);

    juce::MidiBuffer notes;
    processor.processBlock (buffer, notes);

    EXPECT_EQ (stage_testing::peak (buffer, 0, 300), 0.0f);

    // The settings that block handed to the unprepared stages leave nothing behind once the
    // host prepares: the drone sounds, and only with numbers.
    processor.prepareToPlay (sample_rate, block_size);
    float loudest = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        const auto out = render (processor, block_size);
        ASSERT_TRUE (stage_testing::all_finite (out));
        loudest = std::max (loudest, stage_testing::peak (out, 0, block_size));
    }
    EXPECT_GT (loudest, 0.0f);
}

// The same instrument, one rendering in prepared-size blocks and one given the same audio as a
// single long host block, must sound the same.
TEST_F (AudioBlock, ALongHostBlockRendersLikePreparedBlocks)
{
    constexpr int pieces = 5;

    OrvessandreAudioProcessor twin;
    prepare_with_twin (twin);

    juce::AudioBuffer<float> expected (2, pieces * block_size);
    for (int piece = 0; piece < pieces; ++piece)
    {
        const auto part = render (processor, block_size);
        for (int channel = 0; channel < 2; ++channel)
            expected.copyFrom (channel, piece * block_size, part, channel, 0, block_size);
    }

    const auto whole = render (twin, pieces * block_size);

    EXPECT_GT (stage_testing::peak (expected, 0, pieces * block_size), 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (stage_testing::channels_equal (whole, channel, expected, channel, 0, pieces * block_size)) << "channel " << channel;
}

TEST_F (AudioBlock, InputAudioIsNeverHeard)
{
    // A mono input under the stereo output: the second channel has no input and is cleared;
    // the first carries loud input that the chain must overwrite.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));

    OrvessandreAudioProcessor twin;
    prepare_with_twin (twin);

    juce::AudioBuffer<float> loud (2, block_size);
    juce::FloatVectorOperations::fill (loud.getWritePointer (0), 100.0f, block_size);
    juce::FloatVectorOperations::fill (loud.getWritePointer (1), -100.0f, block_size);
    juce::MidiBuffer none;
    processor.processBlock (loud, none);

    const auto quiet = render (twin, block_size);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (stage_testing::channels_equal (loud, channel, quiet, channel, 0, block_size)) << "channel " << channel;

    // Bypassed by the host, an instrument is silent rather than passing its input through.
    juce::FloatVectorOperations::fill (loud.getWritePointer (0), 100.0f, block_size);
    processor.processBlockBypassed (loud, none);
    EXPECT_EQ (stage_testing::peak (loud, 0, block_size), 0.0f);
}

// A host may announce a huge block and render on a thread with a modest stack; the chain is
// prepared for no more than its own largest piece, and the rest comes in pieces.
TEST_F (AudioBlock, AHugeAnnouncedBlockRendersOnASmallStack)
{
    constexpr int huge_block = 131072;
    constexpr size_t host_thread_stack = 512 * 1024;

    juce::AudioBuffer<float> out;
    small_stack::run (host_thread_stack, [&]
    {
        processor.prepareToPlay (sample_rate, huge_block);
        out = render (processor, huge_block);
    });

    EXPECT_TRUE (stage_testing::all_finite (out));
    EXPECT_GT (stage_testing::peak (out, huge_block - block_size, block_size), 0.0f);
}

// The rates and sizes a host announces come from outside, like any other number it sends.
TEST_F (AudioBlock, AtARateNoStageIsSoundAtNothingIsPreparedAndTheInstrumentStaysSilent)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // Each just outside the range, or far from it.
    const double unusable[] { 0.0, -48000.0, nan, infinity, -infinity, 1.0e300, 1.0, 100.0, 190.0,
                              sample_rates::lowest - 0.01, sample_rates::highest + 1.0 };

    set (processor, { { slot::delay_mix, 50 }, { slot::noise_level, -20 } });

    for (const double rate : unusable)
    {
        SCOPED_TRACE (rate);
        processor.prepareToPlay (sample_rate, block_size);
        render (processor, block_size);

        {
            AllocationCounter counter;
            processor.prepareToPlay (rate, block_size);
            EXPECT_EQ (counter.allocations(), 0u);
        }

        for (int block = 0; block < 50; ++block)
            ASSERT_EQ (stage_testing::peak (render (processor, block_size), 0, block_size), 0.0f);

        // Prepared again at a rate it plays at, it plays.
        processor.prepareToPlay (sample_rate, block_size);
        const auto out = render (processor, 4 * block_size);
        EXPECT_TRUE (stage_testing::all_finite (out));
        EXPECT_GT (stage_testing::peak (out, 0, 4 * block_size), 0.0f);
    }
}

// At the lowest rate the reverb's shortest all-pass still holds a sample; at the highest, and
// at the rates where the high-passes' rounded poles sat on the unit circle (96 kHz) or outside
// it (176.4 kHz), those filters settle. Each patch pushes a stage to its end.
TEST_F (AudioBlock, AtTheEdgesOfItsRatesAndWhereRoundingBitEveryStageIsSound)
{
    const Settings patches[] {
        { { slot::note_0, 84 }, { slot::note_1, 24 }, { slot::num_harmonics, 32 }, { slot::filter_cut, 18000 },
          { slot::filter_res, 100 }, { slot::drive, 24 }, { slot::output_level, 6 } },
        { { slot::filter_type, 1 }, { slot::filter_cut, 40 }, { slot::filter_res, 100 }, { slot::noise_level, 0 } },
        { { slot::delay_time, 1000 }, { slot::delay_feed, 100 }, { slot::delay_damp, 18000 }, { slot::delay_mix, 100 },
          { slot::reverb_size, 100 }, { slot::reverb_mix, 100 } },
        { { slot::delay_time, 1 }, { slot::delay_feed, 100 }, { slot::delay_damp, 100 }, { slot::delay_mix, 100 } },
    };

    for (const double rate : { sample_rates::lowest, 96000.0, 176400.0, sample_rates::highest })
        for (const auto& patch : patches)
        {
            SCOPED_TRACE (rate);
            OrvessandreAudioProcessor p;
            set (p, patch);
            p.prepareToPlay (rate, block_size);

            // A second and a half, however many samples that is: the longest delay sounds too.
            const int blocks = (int) (1.5 * rate / block_size) + 1;
            float loudest = 0.0f;
            for (int block = 0; block < blocks; ++block)
            {
                const auto out = render (p, block_size);
                ASSERT_TRUE (stage_testing::all_finite (out));
                loudest = std::max (loudest, stage_testing::peak (out, 0, block_size));
            }

            EXPECT_GT (loudest, 0.0f);
            EXPECT_LT (loudest, 10.0f);
        }
}

// A largest block of nothing, below nothing or beyond any buffer says nothing of the blocks to
// come; the chain renders in pieces whatever it is told.
TEST_F (AudioBlock, ANonsenseLargestBlockStillPlaysEveryBlockWhole)
{
    for (const int announced : { 0, -8, std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (announced);
        OrvessandreAudioProcessor p;
        p.prepareToPlay (sample_rate, announced);

        for (const int length : { 64, 4096, 48000 })
        {
            const auto out = render (p, length);
            EXPECT_TRUE (stage_testing::all_finite (out));
            EXPECT_GT (stage_testing::peak (out, length - 64, 64), 0.0f) << length;
        }
    }
}

TEST_F (AudioBlock, AnyValueAHostSendsReachesTheEngineFiniteAndInRange)
{
    processor.prepareToPlay (sample_rate, block_size);

    const float wild[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };

    for (const float value : wild)
    {
        // Through the host's parameter interface...
        for (auto* parameter : processor.getParameters())
            parameter->setValue (value);
        // ... and written straight into the live values.
        for (auto* live : processor.parameter_values)
            live->store (value);

        for (int s = 0; s < num_parameters; ++s)
        {
            const auto& definition = parameter_definition ((ParameterSlot) s);
            const float seen = processor.parameter_value ((ParameterSlot) s);
            EXPECT_TRUE (std::isfinite (seen));
            EXPECT_GE (seen, definition.start);
            EXPECT_LE (seen, definition.end);
        }

        for (int block = 0; block < 20; ++block)
        {
            const auto out = render (processor, block_size);
            ASSERT_TRUE (stage_testing::all_finite (out)) << value;
            ASSERT_LT (stage_testing::peak (out, 0, block_size), 10.0f) << value;
        }
    }
}

TEST_F (AudioBlock, ProcessBlockAllocatesNothing)
{
    set (processor, { { slot::num_harmonics, 32 }, { slot::delay_mix, 50 }, { slot::delay_feed, 60 }, { slot::noise_level, -20 } });
    processor.prepareToPlay (sample_rate, block_size);

    const auto sysex_data = std::vector<juce::uint8> (64, 0x22);
    auto events = midi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                          juce::MidiMessage::createSysExMessage (sysex_data.data(), (int) sysex_data.size()),
                          juce::MidiMessage::noteOff (1, 60) });

    // Shorter, equal and longer than prepared, and odd sizes in between.
    std::vector<juce::AudioBuffer<float>> buffers;
    for (const int length : { 1, 100, block_size, block_size + 1, 3 * block_size + 17 })
        buffers.emplace_back (2, length);


    AllocationCounter counter;
    for (int round = 0; round < 3; ++round)
        for (auto& buffer : buffers)
            processor.processBlock (buffer, events);

    EXPECT_EQ (counter.allocations(), 0u);
}
