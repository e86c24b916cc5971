/*
 * Checks what a freshly built OrvessandreAudioProcessor reports and builds. That covers its fixed
 * answers to the host, the graph of voices, sub tone, noise and effect stages with its ownership,
 * the buses and layouts it accepts under each wrapper type, and all 24 parameters with their
 * ranges and texts. Most tests use the fixture's processor unprepared, so they see construction
 * state only. The wrapper test builds its own processors, because the wrapper type must be set
 * before construction.
 */
#include "processor/ProcessorFixture.h"

#include "engine/MixerChannelSource.h"
#include "engine/NoiseSource.h"

using ProcessorConstruction = ProcessorFixture;

TEST_F (ProcessorConstruction, FixedAnswersToTheHost)
{
    EXPECT_EQ (processor.getName(), "Orvessandre");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // With a single program, the name is empty both for index 0 and for an out-of-range index such
    // as 7.
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");

    // Switching to program 3 and renaming program 0 leave no visible trace, since only program 0
    // exists and its name stays empty.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");

    // createEditor hands back a raw pointer; the unique_ptr deletes the editor when the test ends.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (editor, nullptr);
}

TEST_F (ProcessorConstruction, BuildsTheGraphAndItsStartingValues)
{
    EXPECT_EQ (processor.drone_engines.size(), 3u);
    // ASSERT rather than EXPECT, because the checks below index channels 0 to 4 directly.
    ASSERT_EQ (processor.mixer_channels.size(), 5u);

    // Voices first, each channel owning its voice, then the sub tone and the noise.
    for (size_t voice = 0; voice < 3; ++voice)
        EXPECT_EQ (processor.mixer_channels[voice]->input.get(), processor.drone_engines[voice]);
    // Channel 3 holds the tone generator, compared by pointer.
    EXPECT_EQ (processor.mixer_channels[3]->input.get(), processor.tone_generator);

    // Every channel already at -6 dB before the first block.
    for (auto* channel : processor.mixer_channels)
        EXPECT_NEAR (channel->gain.getGainLinear(), 0.5011872f, 1.0e-6f);

    // The noise channel has no named member, so its source is identified by its type alone.
    EXPECT_NE (dynamic_cast<NoiseSource*> (processor.mixer_channels[4]->input.get()), nullptr);

    // Top down, each stage pulls and owns the next: master, reverb, delay, distortion, filter,
    // and under the filter the mixer of the five channels.
    EXPECT_EQ (processor.drone_master->input.get(), processor.reverb_source);
    EXPECT_EQ (processor.delay_source->input.get(), processor.drone_distortion);
    EXPECT_EQ (processor.drone_distortion->input.get(), processor.drone_filter);
    // The filter's input is an unnamed juce::MixerAudioSource, so it too is checked by type only.
    EXPECT_NE (dynamic_cast<juce::MixerAudioSource*> (processor.drone_filter->input.get()), nullptr);

    // willDeleteObject true means each stage owns its input, so destroying a stage frees
    // everything beneath it in the chain.
    for (auto* channel : processor.mixer_channels)
        EXPECT_TRUE (channel->input.willDeleteObject());
    EXPECT_TRUE (processor.drone_master->input.willDeleteObject());
    EXPECT_TRUE (processor.delay_source->input.willDeleteObject());
    EXPECT_TRUE (processor.drone_distortion->input.willDeleteObject());
    EXPECT_TRUE (processor.drone_filter->input.willDeleteObject());

    // 14 scales match the scale_root range 0 to 13 checked in the parameter test below.
    EXPECT_EQ (processor.scales.size(), 14u);
    EXPECT_EQ (processor.current_scale, 0);
    EXPECT_EQ (processor.last_midi_note, 0);
    EXPECT_EQ (processor.preset_extension, "opst");
    EXPECT_EQ (processor.current_preset_name, "Init");
    EXPECT_EQ (processor.parameter_state.state.getType().toString(), "Orvessandre");
}

TEST_F (ProcessorConstruction, CreatesThePresetsFolder)
{
    // Built from the user application data directory, so the full path differs by platform and
    // user.
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Audio/Presets/Brosquel/Orvessandre");
    EXPECT_EQ (processor.presets_directory, expected);
    // The constructor must create the folder on disk, not only store the path.
    EXPECT_TRUE (expected.isDirectory());
}

TEST_F (ProcessorConstruction, OneStereoInputAndOneStereoOutputBus)
{
    // ASSERT so that getBus (…, 0) below is never called on a missing bus.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST_F (ProcessorConstruction, AcceptsOnlyTheDeclaredLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set input, output;
        bool supported;
    };

    // The output must be stereo, while the input may be stereo, mono or disabled. Any other set on
    // either side, 5.1 and quadraphonic included, is refused.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::mono(), false },
        { Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::stereo(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        // Each layout holds exactly one input and one output bus, matching the processor's bus
        // counts.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        // The streamed descriptions name the failing pair in the test output.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " in, " << c.output.getDescription() << " out";
    }
}

// The input is never heard. Where a host would route through it or mute it, the instrument
// comes with its input off; the VST3 keeps both buses.
TEST (ProcessorBuses, InputStartsDisabledInTheStandaloneAndTheLv2)
{
    using Wrapper = juce::AudioProcessor::WrapperType;

    const struct
    {
        Wrapper wrapper;
        bool input_enabled;
    } cases[] {
        { juce::AudioProcessor::wrapperType_Undefined, true },
        { juce::AudioProcessor::wrapperType_VST3, true },
        { juce::AudioProcessor::wrapperType_Standalone, false },
        { juce::AudioProcessor::wrapperType_LV2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (c.wrapper));

        // As the format wrappers create it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        OrvessandreAudioProcessor processor;
        // setTypeOfNextNewPlugin is static and applies to every processor created afterwards. It
        // is reset right after construction so later processors, here and in other tests, are
        // built as Undefined.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        ASSERT_EQ (processor.getBusCount (true), 1);
        EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (processor.getBus (true, 0)->isEnabled(), c.input_enabled);
        // A disabled input bus contributes no channels, so the total is 2 when the input is
        // enabled and 0 otherwise.
        EXPECT_EQ (processor.getTotalNumInputChannels(), c.input_enabled ? 2 : 0);
        EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

        // The LV2 wrapper switches every bus on before it describes the ports.
        if (c.wrapper == juce::AudioProcessor::wrapperType_LV2)
        {
            // Even with every bus switched on, the processor still reports no input channels,
            // while its two output channels stay.
            processor.enableAllBuses();
            EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
            EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
        }
    }
}

// What hosts, saved states and the editor rely on: host order, IDs, names, labels, ranges with
// their steps and skews, defaults and the text shown for the default.
TEST_F (ProcessorConstruction, ParametersInHostOrderWithTheirSlotsDefaultsAndTexts)
{
    struct Row
    {
        int slot;
        const char* id;
        const char* name;
        const char* label;
        float start, end, interval, skew, default_value;
        const char* default_text;
    };

    // Rows are in host order, the order of getParameters(), and slot is the index into
    // parameter_ids and parameter_values; the two orders differ. For example, host index 0 is
    // num_harmonics in slot 23, and host index 1 is note_0 in slot 0.
    const Row rows[] {
        { 23, "num_harmonics", "Harmonics",        "",   4,   32,    1,      1,   16,    "16.00" },
        { 0,  "note_0",        "Note 1",           "",   24,  84,    1,      1,   48,    "C3" },
        { 6,  "level_0",       "Level 1",          "dB", -70, 0,     0.001f, 1.5, -6,    "-6.000 dB" },
        { 1,  "note_1",        "Note 2",           "",   -24, 24,    1,      1,   0,     "0" },
        { 7,  "level_1",       "Level 2",          "dB", -70, 0,     0.001f, 1.5, -6,    "-6.000 dB" },
        { 2,  "note_2",        "Note 3",           "",   -24, 24,    1,      1,   0,     "0" },
        { 8,  "level_2",       "Level 3",          "dB", -70, 0,     0.001f, 1.5, -6,    "-6.000 dB" },
        { 3,  "key_tracking",  "Key Tracking",     "",   0,   1,     1,      1,   0,     "0.00" },
        { 4,  "scale",         "Scale Root",       "",   0,   11,    1,      1,   0,     "C" },
        { 5,  "scale_root",    "Scale",            "",   0,   13,    1,      1,   0,     "CHROMATIC" },
        { 9,  "sub_level",     "Sub Level",        "dB", -70, 0,     0.001f, 1.5, -12,   "-12.000 dB" },
        { 10, "noise_level",   "Noise Level",      "dB", -70, 0,     0.001f, 1.5, -70,   "-70.000 dB" },
        { 11, "filter_type",   "Filter Type",      "",   0,   1,     1,      1,   0,     "0.00" },
        { 12, "filter_cut",    "Filter Cutoff",    "Hz", 40,  18000, 1,      0.5, 11000, "11000 Hz" },
        { 13, "filter_res",    "Filter Resonance", "%",  0,   100,   0.1f,   1,   0,     "0 %" },
        { 14, "drive",         "Drive",            "dB", 0,   24,    0.001f, 1.5, 0,     "0.000 dB" },
        { 15, "delay_time",    "Delay Time",       "Ms", 1,   1000,  1,      0.5, 250,   "250 Ms" },
        { 16, "delay_feed",    "Delay Feedback",   "%",  0,   100,   0.1f,   1,   0,     "0 %" },
        { 17, "delay_damp",    "Delay Damping",    "Hz", 100, 18000, 1,      0.5, 11000, "11000 Hz" },
        { 18, "delay_mix",     "Delay Mix",        "%",  0,   100,   0.1f,   1,   0,     "0 %" },
        { 19, "reverb_size",   "Reverb Size",      "",   0,   100,   1,      1,   80,    "80 %" },
        { 20, "reverb_damp",   "Reverb Damp",      "",   0,   100,   1,      1,   70,    "70 %" },
        { 21, "reverb_mix",    "Reverb Mix",       "",   0,   100,   1,      1,   50,    "50 %" },
        { 22, "output_level",  "Output Level",     "dB", -70, 6,     0.001f, 1.5, -6,    "-6.000 dB" },
    };

    const auto& parameters = processor.getParameters();
    // These ASSERTs guard the indexing by host index and by slot below.
    ASSERT_EQ (parameters.size(), 24);
    ASSERT_EQ (processor.parameter_ids.size(), 24u);
    ASSERT_EQ (processor.parameter_values.size(), 24u);

    for (int index = 0; index < 24; ++index)
    {
        const auto& row = rows[index];
        // The cast gives nullptr for a parameter that is not ranged; the ASSERT stops the test
        // before it is dereferenced.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        // A maximum length of 100 keeps getName from shortening any of these names.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (parameter->getNormalisableRange().start, row.start);
        EXPECT_EQ (parameter->getNormalisableRange().end, row.end);
        EXPECT_EQ (parameter->getNormalisableRange().interval, row.interval);
        // Frequency and time ranges use skew 0.5 and level ranges 1.5; the rest are linear.
        EXPECT_EQ (parameter->getNormalisableRange().skew, row.skew);
        EXPECT_FALSE (parameter->getNormalisableRange().symmetricSkew);
        // The text comes from each parameter's own value-to-text function. note_0 at 48 shows as
        // C3, an octave below 60, which the parameter test names C4.
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.default_text);
        EXPECT_TRUE (parameter->isAutomatable());
        // Even ranges stepped in whole units are not reported as discrete or boolean.
        EXPECT_FALSE (parameter->isDiscrete());
        EXPECT_FALSE (parameter->isBoolean());

        EXPECT_EQ (processor.parameter_ids[(size_t) row.slot], row.id);
        // The slot's pointer must be the very atomic the parameter state holds, so reading
        // parameter_values sees every host change.
        EXPECT_EQ (processor.parameter_values[(size_t) row.slot], processor.parameter_state.getRawParameterValue (row.id));
        // The framework derives the live value from the normalised default, so a skewed range
        // may land a rounding step away.
        EXPECT_FLOAT_EQ (processor.parameter_values[(size_t) row.slot]->load(), row.default_value);
    }
}
