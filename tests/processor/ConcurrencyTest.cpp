#include "editor/FooterComponent.h"
#include "editor/RandomizerComponent.h"
#include "editor/VisualizerComponent.h"
#include "processor/ProcessorFixture.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <thread>

namespace
{
    constexpr int control_iterations = 3000;
    constexpr int small_block = 128;
    constexpr int paint_every = 10;
    constexpr int preset_iterations = 100;
    constexpr int presets_in_turn = 4;

    /** The host's audio thread: renders a held note block after block until it is stopped.
        Each block goes through the processor's callback lock and is silence while processing
        is suspended, as the format wrappers render. */
    class HostAudioThread
    {
    public:
        explicit HostAudioThread (OrvessandreAudioProcessor& processor)
            : thread ([this, &processor] { render (processor); })
        {
        }

        ~HostAudioThread() { stop(); }

        void stop()
        {
            stopping = true;
            if (thread.joinable())
                thread.join();
        }

        std::atomic<bool> output_finite { true };
        std::atomic<int> blocks_rendered { 0 };

    private:
        void render (OrvessandreAudioProcessor& processor)
        {
            juce::AudioBuffer<float> buffer (2, small_block);
            juce::MidiBuffer notes;
            notes.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);

            while (! stopping.load())
            {
                {
                    const juce::ScopedLock callback (processor.getCallbackLock());

                    if (processor.isSuspended())
                        buffer.clear();
                    else
                        processor.processBlock (buffer, notes);
                }

                if (! stage_testing::all_finite (buffer))
                    output_finite = false;
                ++blocks_rendered;
                std::this_thread::yield();
            }
        }

        std::atomic<bool> stopping { false };
        std::thread thread;
    };
}

// The host renders on its audio thread while its own thread restores state and automates,
// the randomizer re-rolls modulations and the visualizer paints the partial levels. Run under
// ThreadSanitizer in a separate build, where any unguarded exchange is reported.
TEST (Concurrency, RenderingWhileStateIsRestoredRandomizedAndRead)
{
    OrvessandreAudioProcessor processor;
    ProcessorFixture::set (processor, parameter_slot::num_harmonics, 32);
    ProcessorFixture::set (processor, parameter_slot::key_tracking, 1);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    processor.prepareToPlay (ProcessorFixture::sample_rate, small_block);

    HostAudioThread audio_thread (processor);

    auto* cutoff = processor.parameter_state.getParameter ("filter_cut");
    float level_sum = 0.0f;

    RandomizerComponent randomizer (processor);
    VisualizerComponent visualizer (processor);
    visualizer.setSize (297, 173);
    juce::Image picture (juce::Image::ARGB, visualizer.getWidth(), visualizer.getHeight(), true);

    for (int i = 0; i < control_iterations; ++i)
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.drone_engines[(size_t) i % processor.drone_engines.size()]->randomize_modulations();
        randomizer.harmonics_button.onClick();
        cutoff->setValueNotifyingHost ((float) (i % 100) / 100.0f);

        for (auto* engine : processor.drone_engines)
            for (auto& level : engine->partial_levels)
                level_sum += level.load();

        if (i % paint_every == 0)
        {
            juce::Graphics g (picture);
            visualizer.paintEntireComponent (g, true);
        }

        if (i % 100 == 0)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
    }

    audio_thread.stop();

    EXPECT_GT (audio_thread.blocks_rendered.load(), 0);
    EXPECT_TRUE (audio_thread.output_finite.load());
    EXPECT_TRUE (std::isfinite (level_sum));
}

// The user saves and loads presets on the message thread while the host renders; a load
// suspends processing around the swap.
TEST (Concurrency, RenderingWhilePresetsAreSavedAndLoaded)
{
    TemporaryFolder presets;
    OrvessandreAudioProcessor processor;
    processor.presets_directory = presets.folder;
    ProcessorFixture::set (processor, parameter_slot::num_harmonics, 32);
    ProcessorFixture::set (processor, parameter_slot::key_tracking, 1);

    FooterComponent footer (processor);
    footer.confirm_overwrite = [] (const juce::File&) { return true; };    // each save replaces an older one
    processor.prepareToPlay (ProcessorFixture::sample_rate, small_block);

    HostAudioThread audio_thread (processor);

    auto* cutoff = processor.parameter_state.getParameter ("filter_cut");

    for (int i = 0; i < preset_iterations; ++i)
    {
        const auto name = "Preset " + juce::String (i % presets_in_turn);
        cutoff->setValueNotifyingHost ((float) (i % 100) / 100.0f);
        processor.drone_engines[(size_t) i % processor.drone_engines.size()]->randomize_modulations();

        footer.save_preset_to (presets.folder.getChildFile (name));
        footer.load_preset (footer.preset_file ("Preset " + juce::String ((i * 3) % presets_in_turn)));
    }

    audio_thread.stop();

    EXPECT_EQ (footer.preset_names.size(), presets_in_turn);
    EXPECT_GT (audio_thread.blocks_rendered.load(), 0);
    EXPECT_TRUE (audio_thread.output_finite.load());
}
