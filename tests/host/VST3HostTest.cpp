// Loads the built VST3 through the framework's own hosting and drives it as a host would.
// Usage: orvessandre_host_test <path of Orvessandre.vst3>

#include "HostedPlugin.h"
#include "support/AllocationCounter.h"
#include "support/DesktopIsolation.h"

#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{
    using hosted_plugin::sample_rate;
    using hosted_plugin::block_size;

    constexpr int num_parameters = 24;

    class VST3Host : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            instance = hosted_plugin::load (format, description);
            ASSERT_NE (instance, nullptr);
        }

        juce::AudioProcessorParameter* parameter (const juce::String& name)
        {
            return hosted_plugin::parameter (*instance, name);
        }

        /** Renders a number of blocks and returns the loudest sample; fails on a non-number. */
        float render (int num_blocks, juce::MidiBuffer first_block_midi = {})
        {
            juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(),
                                                       instance->getTotalNumOutputChannels()),
                                             block_size);
            float peak = 0.0f;

            for (int block = 0; block < num_blocks; ++block)
            {
                buffer.clear();
                juce::MidiBuffer midi;
                if (block == 0)
                    midi = first_block_midi;

                instance->processBlock (buffer, midi);

                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    for (int i = 0; i < block_size; ++i)
                    {
                        const float sample = buffer.getSample (channel, i);
                        EXPECT_TRUE (std::isfinite (sample));
                        peak = std::max (peak, std::abs (sample));
                    }
            }

            return peak;
        }

        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };
}

TEST_F (VST3Host, SeesTheInstrumentItsParametersAndBuses)
{
    EXPECT_EQ (description.name, "Orvessandre");
    EXPECT_EQ (description.manufacturerName, "Brosquel");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (instance->getName(), "Orvessandre");

    // The instrument's 24, then the bypass switch that every VST3 must export and that the
    // framework's wrapper adds for a plug-in without one of its own.
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), num_parameters + 1);
    EXPECT_EQ (parameters[num_parameters], instance->getBypassParameter());
    EXPECT_EQ (parameters[0]->getName (100), "Harmonics");
    EXPECT_EQ (parameters[1]->getName (100), "Note 1");
    EXPECT_EQ (parameters[num_parameters - 1]->getName (100), "Output Level");
    EXPECT_EQ (parameters[1]->getCurrentValueAsText(), "C3");

    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    ASSERT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_TRUE (instance->acceptsMidi());
}

TEST_F (VST3Host, PlaysAMidiNote)
{
    auto* key_tracking = parameter ("Key Tracking");
    ASSERT_NE (key_tracking, nullptr);
    key_tracking->setValueNotifyingHost (1.0f);

    instance->prepareToPlay (sample_rate, block_size);

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);

    // Half a second: past the fade-in of the output stage.
    const float peak = render ((int) (0.5 * sample_rate / block_size), note);
    EXPECT_GT (peak, 1.0e-3f);
    EXPECT_LT (peak, 2.0f);

    instance->releaseResources();
}

TEST_F (VST3Host, ProcessesWithoutTouchingTheHeapOnceWarmedUp)
{
    // Counted around the host's process call, so this covers the framework's wrapper as well as
    // the instrument: everything the audio thread runs for a block.
    auto* drive = parameter ("Drive");
    ASSERT_NE (drive, nullptr);

    instance->prepareToPlay (sample_rate, block_size);

    constexpr int warm_up_blocks = 8;
    constexpr int counted_blocks = 64;
    constexpr int notes_in_cycle = 12;
    constexpr int lowest_note = 48;
    constexpr int drive_steps = 10;

    juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                     block_size);
    juce::MidiBuffer midi;
    std::size_t allocations = 0, releases = 0;

    // Hosts send blocks of any length up to the one they announced, and the wrapper checks each
    // against what its buffers hold.
    constexpr int lengths[] = { block_size, 1, block_size / 2 + 1, block_size - 1 };

    for (int block = 0; block < warm_up_blocks + counted_blocks; ++block)
    {
        const int length = lengths[(size_t) block % std::size (lengths)];
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length);

        // Every block brings notes and a parameter change, as a played and automated track does.
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, lowest_note + block % notes_in_cycle, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, lowest_note + (block + notes_in_cycle / 2) % notes_in_cycle),
                       length / 2);
        drive->setValue ((float) (block % drive_steps) / (float) drive_steps);
        buffer.clear();

        const AllocationCounter counter;
        instance->processBlock (part, midi);

        if (block >= warm_up_blocks)
        {
            allocations += counter.allocations();
            releases += counter.deallocations();
        }
    }

    EXPECT_EQ (allocations, 0u) << "over " << counted_blocks << " blocks";
    EXPECT_EQ (releases, 0u) << "over " << counted_blocks << " blocks";

    instance->releaseResources();
}

TEST_F (VST3Host, IsSilentWhenTheHostBypassesIt)
{
    // The framework's wrapper calls its bypassed processing here; by default that passes the
    // input through, which an instrument must not.
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    instance->prepareToPlay (sample_rate, block_size);

    juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                     block_size);
    for (int block = 0; block < 4; ++block)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, block_size);

        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, block_size), 0.0f) << "block " << block;
    }

    instance->releaseResources();
}

TEST_F (VST3Host, RoundTripsItsStateThroughTheHost)
{
    auto* drive = parameter ("Drive");
    auto* scale = parameter ("Scale");
    ASSERT_NE (drive, nullptr);
    ASSERT_NE (scale, nullptr);

    drive->setValueNotifyingHost (0.5f);
    scale->setValueNotifyingHost (1.0f);
    const auto drive_text = drive->getCurrentValueAsText();
    EXPECT_EQ (scale->getCurrentValueAsText(), "GNOSSIENNES");

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    drive->setValueNotifyingHost (0.0f);
    scale->setValueNotifyingHost (0.0f);
    EXPECT_EQ (scale->getCurrentValueAsText(), "CHROMATIC");

    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (drive->getCurrentValueAsText(), drive_text);
    EXPECT_EQ (scale->getCurrentValueAsText(), "GNOSSIENNES");

    // A second save after the restore gives the same state.
    juce::MemoryBlock again;
    instance->getStateInformation (again);
    EXPECT_EQ (again, state);
}

int main (int argc, char** argv)
{
    desktop_isolation::leave_the_desktop_alone();
    juce::ScopedJuceInitialiser_GUI juce_environment;
    testing::InitGoogleTest (&argc, argv);

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <path of Orvessandre.vst3>\n", argv[0]);
        return 2;
    }

    hosted_plugin::bundle_path = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();

    // The plug-in's editors keep their preferences under the XDG config folder: a throwaway one
    // keeps the user's own settings out of reach.
    const juce::TemporaryFile config_home;
    config_home.getFile().createDirectory();
    setenv ("XDG_CONFIG_HOME", config_home.getFile().getFullPathName().toRawUTF8(), 1);

    const int result = RUN_ALL_TESTS();
    config_home.getFile().deleteRecursively();
    return result;
}
