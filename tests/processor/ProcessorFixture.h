#pragma once

#include "processor/OrvessandreAudioProcessor.h"
#include "engine/DroneSynthEngine.h"
#include "support/Measure.h"
#include "support/StageTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

/** A processor driven the way a host drives it, with helpers to set parameters through the
    framework and to listen to what the engines make. */
class ProcessorFixture : public ::testing::Test
{
public:
    static constexpr double sample_rate = 48000.0;
    static constexpr int block_size = 512;

    using Settings = std::vector<std::pair<ParameterSlot, float>>;

    static void set (OrvessandreAudioProcessor& processor, ParameterSlot slot, float value)
    {
        auto* parameter = processor.parameter_state.getParameter (processor.parameter_ids[(size_t) slot]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    static void set (OrvessandreAudioProcessor& processor, const Settings& settings)
    {
        for (const auto& [slot, value] : settings)
            set (processor, slot, value);
    }

    static float value (const OrvessandreAudioProcessor& processor, ParameterSlot slot)
    {
        return processor.parameter_values[(size_t) slot]->load();
    }

    /** One host block of the given length, with the given MIDI. */
    static juce::AudioBuffer<float> render (OrvessandreAudioProcessor& processor, int num_samples,
                                            juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, num_samples);
        buffer.clear();
        processor.processBlock (buffer, midi);
        return buffer;
    }

    static juce::MidiBuffer midi (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer buffer;
        int position = 0;
        for (const auto& message : messages)
            buffer.addEvent (message, position++);
        return buffer;
    }

    /** Makes each voice a plain sine at its fundamental: only partial 0 sounds, and its level
        hardly drifts. Before prepareToPlay, so the slow rate applies at once. */
    static void isolate_fundamentals (OrvessandreAudioProcessor& processor)
    {
        for (auto* engine : processor.drone_engines)
            for (size_t k = 0; k < engine->partials.size(); ++k)
            {
                auto& partial = engine->partials[k];
                partial.amp = k == 0 ? 1.0f : 0.0f;
                partial.set_mod_rate (partial.mod_rate_range.start);
            }
    }

    /** Renders a source on its own for a while and names the note it plays. */
    static double rendered_note (juce::AudioSource& source, double seconds)
    {
        const int num_samples = (int) (seconds * sample_rate);
        juce::AudioBuffer<float> buffer (1, num_samples);
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        return measure::note_of (measure::zero_crossing_frequency (buffer.getReadPointer (0), num_samples, sample_rate));
    }

    /** Every partial's amplitude and modulation rate, engine by engine. */
    static std::vector<float> modulation_data (const OrvessandreAudioProcessor& processor)
    {
        std::vector<float> data;
        for (const auto* engine : processor.drone_engines)
            for (const auto& partial : engine->partials)
            {
                data.push_back (partial.amp.load());
                data.push_back (partial.get_mod_rate());
            }
        return data;
    }

    static std::array<float, num_parameters> parameter_snapshot (const OrvessandreAudioProcessor& processor)
    {
        std::array<float, num_parameters> values {};
        for (int s = 0; s < num_parameters; ++s)
            values[(size_t) s] = value (processor, (ParameterSlot) s);
        return values;
    }

    /** What the instrument saves, it must always load again: the processor's saved state,
        restored into a new processor, gives the same parameters and modulation data. */
    static void expect_saved_state_reloads (OrvessandreAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);

        OrvessandreAudioProcessor reloaded;
        reloaded.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (parameter_snapshot (reloaded), parameter_snapshot (processor));
        EXPECT_EQ (modulation_data (reloaded), modulation_data (processor));
    }

protected:
    /** Gives twin this fixture's state, modulation data included, and prepares both, so that
        the two render alike sample for sample. */
    void prepare_with_twin (OrvessandreAudioProcessor& twin)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        twin.setStateInformation (state.getData(), (int) state.getSize());

        processor.prepareToPlay (sample_rate, block_size);
        twin.prepareToPlay (sample_rate, block_size);
    }

    OrvessandreAudioProcessor processor;
};
