#include "editor/RandomizerComponent.h"
#include "editor/VisualizerComponent.h"
#include "processor/ProcessorFixture.h"

#include <atomic>
#include <thread>

namespace
{
    constexpr int control_iterations = 3000;
    constexpr int small_block = 128;
    constexpr int paint_every = 10;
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

    std::atomic<bool> stop { false };
    std::atomic<bool> output_finite { true };
    std::atomic<int> blocks_rendered { 0 };

    std::thread audio_thread ([&]
    {
        juce::AudioBuffer<float> buffer (2, small_block);
        juce::MidiBuffer notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);

        while (! stop.load())
        {
            processor.processBlock (buffer, notes);
            if (! stage_testing::all_finite (buffer))
                output_finite = false;
            ++blocks_rendered;
        }
    });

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

    stop = true;
    audio_thread.join();

    EXPECT_GT (blocks_rendered.load(), 0);
    EXPECT_TRUE (output_finite.load());
    EXPECT_TRUE (std::isfinite (level_sum));
}
