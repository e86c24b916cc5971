// Renders for a fixed length of audio and prints how much faster than real time that ran:
// first the drone voices alone, on framework oscillators as the tests keep them and as the
// bank (baseline and, where the CPU has it, AVX2), then the whole instrument through its
// processor. Run it from a Release build: build/bench/orvessandre_bench

#include "engine/DroneSynthEngine.h"
#include "engine/PartialBank.h"
#include "processor/OrvessandreAudioProcessor.h"
#include "support/ReferenceEngine.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double sample_rate = 48000.0;
    constexpr int block_size = 512;
    constexpr double seconds = 10.0;
    constexpr int num_voices = 3;
    constexpr int num_blocks = (int) (seconds * sample_rate / block_size);
    constexpr double rendered_seconds = num_blocks * block_size / sample_rate;

    struct Result
    {
        double real_time_factor;
        double microseconds_per_block;
    };

    /** Each figure is the fastest of this many renders: on a machine doing other work too,
        the fastest is the one least disturbed by it. */
    constexpr int num_runs = 3;

    Result time_blocks (const std::function<void()>& render_block)
    {
        double fastest = std::numeric_limits<double>::max();

        for (int run = 0; run < num_runs; ++run)
        {
            const auto began = std::chrono::steady_clock::now();
            for (int b = 0; b < num_blocks; ++b)
                render_block();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            fastest = std::min (fastest, took.count());
        }

        return { rendered_seconds / fastest, fastest * 1.0e6 / num_blocks };
    }

    template <typename Voice>
    Result render_voices (int num_partials)
    {
        // Three voices a fifth and an octave apart, low enough that all partials sound.
        const double fundamentals[num_voices] = { 55.0, 82.5, 110.0 };

        std::vector<std::unique_ptr<Voice>> voices;
        for (int v = 0; v < num_voices; ++v)
        {
            auto voice = std::make_unique<Voice>();
            voice->prepareToPlay (block_size, sample_rate);
            voice->num_active_partials = num_partials;
            voice->set_fundamental (fundamentals[v]);
            voices.push_back (std::move (voice));
        }

        juce::AudioBuffer<float> buffer (2, block_size);
        return time_blocks ([&]
        {
            for (auto& voice : voices)
                voice->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        });
    }

    void set (OrvessandreAudioProcessor& processor, ParameterSlot slot, float value)
    {
        auto* parameter = processor.parameter_state.getParameter (processor.parameter_ids[(size_t) slot]);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The whole instrument as a host drives it; the heavy patch sounds all 32 harmonics into
        a busy delay. */
    Result render_processor (bool heavy)
    {
        OrvessandreAudioProcessor processor;
        if (heavy)
        {
            set (processor, parameter_slot::num_harmonics, 32.0f);
            set (processor, parameter_slot::delay_mix, 50.0f);
            set (processor, parameter_slot::delay_feed, 60.0f);
        }
        processor.prepareToPlay (sample_rate, block_size);

        juce::AudioBuffer<float> buffer (2, block_size);
        juce::MidiBuffer midi;
        return time_blocks ([&] { processor.processBlock (buffer, midi); });
    }
}

int main()
{
    // The processor's parameter state runs a framework timer.
    juce::ScopedJuceInitialiser_GUI juce_environment;
    juce::ScopedNoDenormals no_denormals;

    std::printf ("%.0f s at %.0f Hz in %d-sample blocks, the fastest of %d renders\n", seconds, sample_rate, block_size, num_runs);

    std::printf ("%d voices alone:\n", num_voices);
    for (int num_partials : { 16, 32 })
    {
        const double partial_samples_per_block = (double) block_size * num_voices * num_partials;
        const auto print = [&] (const char* what, const Result& result, const Result& reference)
        {
            std::printf ("  %2d partials, %-20s %7.1f x real time, %6.1f us per block, %5.2f ns per partial-sample, %4.1f x the framework's speed\n",
                         num_partials, what, result.real_time_factor, result.microseconds_per_block,
                         result.microseconds_per_block * 1.0e3 / partial_samples_per_block,
                         reference.microseconds_per_block / result.microseconds_per_block);
        };

        const auto reference = render_voices<ReferenceDroneSynthEngine> (num_partials);
        print ("framework:", reference, reference);

        partial_bank::use_avx2 (false);
        print ("bank, baseline:", render_voices<DroneSynthEngine> (num_partials), reference);

        if (partial_bank::avx2_available())
        {
            partial_bank::use_avx2 (true);
            print ("bank, AVX2:", render_voices<DroneSynthEngine> (num_partials), reference);
        }
    }

    // The processor renders with the bank as the plug-in does: AVX2 where the CPU has it.
    partial_bank::use_avx2 (true);

    std::printf ("whole processor:\n");
    for (const bool heavy : { false, true })
    {
        const auto result = render_processor (heavy);
        std::printf ("  %-34s %7.1f x real time, %6.1f us per block\n",
                     heavy ? "32 harmonics, delay 50 %/60 %:" : "default patch:",
                     result.real_time_factor, result.microseconds_per_block);
    }
    return 0;
}
