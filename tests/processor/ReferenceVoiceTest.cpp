/*
 * Compares the processor sample for sample against a twin whose three voices are replaced by
 * ReferenceVoice sources. Each ReferenceVoice keeps the twin's own DroneSynthEngine, so the
 * processor goes on setting it. It copies that engine's partial count, amplitudes, modulation
 * rates and frequencies into a ReferenceDroneSynthEngine and renders that instead. Both processors
 * start from the same modulation data and receive the same parameters, randomizations and MIDI.
 */
#include "processor/ProcessorFixture.h"

#include "support/ReferenceEngine.h"

namespace
{
    namespace slot = parameter_slot;

    /** Stands in a mixer channel for a processor's voice: the processor keeps setting the
        voice as usual, and this renders a framework-oscillator voice with those settings
        instead (count, harmonic frequencies, levels and modulation rates). */
    class ReferenceVoice : public juce::AudioSource
    {
    public:
        // Takes ownership of the engine it is handed, through voice.
        explicit ReferenceVoice (DroneSynthEngine* voice_set_by_processor) : voice (voice_set_by_processor) {}

        void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override
        {
            // The engine is prepared first so that the settings copied from it are the ones it
            // holds after preparing; the reference is prepared once those are in place.
            voice->prepareToPlay (samplesPerBlockExpected, sampleRate);
            take_settings();
            reference.prepareToPlay (samplesPerBlockExpected, sampleRate);
        }

        void releaseResources() override {}

        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            // Settings are copied on every block, so parameter changes and new modulation data
            // made between blocks reach the reference before it renders.
            take_settings();
            reference.getNextAudioBlock (info);
        }

    private:
        void take_settings()
        {
            reference.num_active_partials = voice->num_active_partials;

            for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
            {
                const auto& partial = voice->partials[(size_t) k];
                auto& copy = reference.partials[(size_t) k];
                copy.amp = partial.amp.load();
                copy.set_mod_rate (partial.get_mod_rate());

                // Frequencies are copied only for active partials, while amplitudes and rates are
                // copied for all max_partials.
                if (k < voice->num_active_partials)
                    copy.oscillator.setFrequency (partial.oscillator.get_frequency(), true);
            }
        }

        std::unique_ptr<DroneSynthEngine> voice;
        ReferenceDroneSynthEngine reference;
    };

    void use_reference_voices (OrvessandreAudioProcessor& processor)
    {
        for (size_t v = 0; v < processor.drone_engines.size(); ++v)
        {
            auto& channel = *processor.mixer_channels[v];
            // release gives up ownership without deleting, so the engine survives. set then hands
            // it to a ReferenceVoice that owns it, while drone_engines[v] still points at it.
            // Calling set without release would delete the engine the processor keeps using.
            channel.input.release();
            channel.input.set (new ReferenceVoice (processor.drone_engines[v]), true);
        }
    }

    void copy_modulation_data (const OrvessandreAudioProcessor& from, OrvessandreAudioProcessor& to)
    {
        for (size_t v = 0; v < from.drone_engines.size(); ++v)
            for (size_t k = 0; k < (size_t) DroneSynthEngine::max_partials; ++k)
            {
                const auto& partial = from.drone_engines[v]->partials[k];
                to.drone_engines[v]->partials[k].amp = partial.amp.load();
                to.drone_engines[v]->partials[k].set_mod_rate (partial.get_mod_rate());
            }
    }
}

using ReferenceVoices = ProcessorFixture;

// The whole instrument, once with its voices and once with framework-oscillator voices in
// their place, through patch changes, new modulation data (which glides), notes, a host block
// longer than prepared and a second prepare.
TEST_F (ReferenceVoices, TheProcessorSoundsTheSameBitForBit)
{
    OrvessandreAudioProcessor with_reference;
    // A separately constructed processor holds its own modulation data, so the data is copied
    // before the voices are swapped.
    copy_modulation_data (processor, with_reference);
    use_reference_voices (with_reference);

    struct Step
    {
        Settings settings;
        int note;
        bool randomize;
        int block_length;
        int num_blocks;
    };

    // Block lengths vary around the prepared 512: 700 is longer than prepared and 33 shorter, and
    // the second pass prepares with 256.
    const Step steps[] = {
        { {}, 45, false, block_size, 20 },
        { { { slot::num_harmonics, 32.0f }, { slot::delay_mix, 50.0f }, { slot::delay_feed, 60.0f } }, 57, false, 700, 10 },
        { { { slot::num_harmonics, 5.0f }, { slot::key_tracking, 1.0f } }, 100, true, 33, 40 },
        { { { slot::num_harmonics, 24.0f }, { slot::drive, 20.0f } }, 96, true, block_size, 20 },
    };

    for (bool prepare_again : { false, true })
    {
        processor.prepareToPlay (sample_rate, prepare_again ? block_size / 2 : block_size);
        with_reference.prepareToPlay (sample_rate, prepare_again ? block_size / 2 : block_size);

        for (size_t s = 0; s < std::size (steps); ++s)
        {
            const auto& step = steps[s];
            set (processor, step.settings);
            set (with_reference, step.settings);

            if (step.randomize)
            {
                for (auto* engine : processor.drone_engines)
                    engine->randomize_modulations();
                // After randomizing, the new data is copied so both processors glide toward the
                // same values.
                copy_modulation_data (processor, with_reference);
            }

            for (int b = 0; b < step.num_blocks; ++b)
            {
                const auto notes = midi ({ juce::MidiMessage::noteOn (1, step.note, (juce::uint8) 100) });
                const auto out = render (processor, step.block_length, notes);
                const auto expected = render (with_reference, step.block_length, notes);

                // The reference must not be silent, or the equality check would pass trivially.
                ASSERT_GT (stage_testing::peak (expected, 0, step.block_length), 0.0f) << "step " << s;
                // first_difference returns an empty string when the two buffers match.
                ASSERT_EQ (stage_testing::first_difference (out, expected), "")
                    << (prepare_again ? "prepared again, " : "") << "step " << s << ", block " << b;
            }
        }
    }
}
