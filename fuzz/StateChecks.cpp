#include "fuzz/StateChecks.h"

#include "engine/DroneSynthEngine.h"
#include "tests/support/DesktopIsolation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor's timers and the editor's components need the framework's message thread
    // and GUI environment; no display, whatever the desktop. It is never shut down: the fuzzer
    // ends the process with exit(), and a shutdown among the static destructors would come
    // after the framework's own list of what to delete at shutdown, made later, was destroyed.
    // What the framework keeps stays reachable from its globals, so the leak check at exit
    // passes it by.
    desktop_isolation::leave_the_desktop_alone();
    juce::initialiseJuce_GUI();
    return 0;
}

namespace state_checks
{
    namespace
    {
        constexpr double sample_rate = 48000.0;

        // Short blocks, so each input costs little; enough of them for the smoothers to move.
        constexpr int block_size = 64;
        constexpr int blocks_rendered = 4;

        bool inside (float value, float start, float end)
        {
            return std::isfinite (value) && value >= start && value <= end;
        }
    }

    std::unique_ptr<OrvessandreAudioProcessor> make_prepared_processor()
    {
        auto processor = std::make_unique<OrvessandreAudioProcessor>();
        processor->prepareToPlay (sample_rate, block_size);
        return processor;
    }

    Values values_of (const OrvessandreAudioProcessor& processor)
    {
        Values values;

        for (size_t slot = 0; slot < values.parameters.size(); ++slot)
            values.parameters[slot] = processor.parameter_values[slot]->load();

        for (const auto* engine : processor.drone_engines)
            for (const auto& partial : engine->partials)
            {
                values.modulation_data.push_back (partial.amp.load());
                values.modulation_data.push_back (partial.get_mod_rate());
            }

        return values;
    }

    void check_values_and_sound (OrvessandreAudioProcessor& processor)
    {
        for (const auto& definition : parameter_definitions)
        {
            const float value = processor.parameter_values[(size_t) definition.slot]->load();
            if (! inside (value, definition.start, definition.end))
                fail (juce::String ("parameter ") + definition.id + " is " + juce::String (value, 9));
        }

        for (size_t e = 0; e < processor.drone_engines.size(); ++e)
            for (size_t k = 0; k < processor.drone_engines[e]->partials.size(); ++k)
            {
                const auto& partial = processor.drone_engines[e]->partials[k];
                const auto where = " of voice " + juce::String (e) + ", partial " + juce::String (k) + " is ";

                if (! inside (partial.amp.load(), 0.0f, 1.0f))
                    fail ("the amplitude" + where + juce::String (partial.amp.load(), 9));

                if (! inside (partial.get_mod_rate(), partial.mod_rate_range.start, partial.mod_rate_range.end))
                    fail ("the modulation rate" + where + juce::String (partial.get_mod_rate(), 9));
            }

        juce::AudioBuffer<float> buffer (OrvessandreAudioProcessor::stage_channels, block_size);

        for (int b = 0; b < blocks_rendered; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);

            buffer.clear();
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < block_size; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        fail ("block " + juce::String (b) + " renders " + juce::String (buffer.getSample (channel, i))
                              + " on channel " + juce::String (channel));
        }
    }

    void check_same_values (const Values& expected, const Values& actual, const char* what)
    {
        for (const auto& definition : parameter_definitions)
        {
            const auto slot = (size_t) definition.slot;
            if (expected.parameters[slot] != actual.parameters[slot])
                fail (juce::String (what) + ": parameter " + definition.id + " was " + juce::String (expected.parameters[slot], 9)
                      + ", is " + juce::String (actual.parameters[slot], 9));
        }

        for (size_t i = 0; i < expected.modulation_data.size(); ++i)
            if (expected.modulation_data[i] != actual.modulation_data[i])
                fail (juce::String (what) + ": modulation value " + juce::String (i) + " was "
                      + juce::String (expected.modulation_data[i], 9) + ", is " + juce::String (actual.modulation_data[i], 9));
    }

    void fail (const juce::String& what)
    {
        std::fprintf (stderr, "\nstate check failed: %s\n", what.toRawUTF8());
        std::abort();
    }
}
