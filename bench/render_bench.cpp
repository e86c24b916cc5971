// Renders the drone voices for a fixed length of audio and prints how much faster than real
// time that ran. Run it from a Release build: build/bench/orvessandre_bench

#include "engine/DroneSynthEngine.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    constexpr double sample_rate = 48000.0;
    constexpr int block_size = 512;
    constexpr double seconds = 10.0;
    constexpr int num_voices = 3;

    struct Result
    {
        double real_time_factor;
        double nanoseconds_per_partial_sample;
    };

    Result render_voices (int num_partials)
    {
        // Three voices a fifth and an octave apart, low enough that all partials sound.
        const double fundamentals[num_voices] = { 55.0, 82.5, 110.0 };

        std::vector<std::unique_ptr<DroneSynthEngine>> voices;
        for (int v = 0; v < num_voices; ++v)
        {
            auto voice = std::make_unique<DroneSynthEngine>();
            voice->prepareToPlay (block_size, sample_rate);
            voice->num_active_partials = num_partials;
            voice->set_fundamental (fundamentals[v]);
            voices.push_back (std::move (voice));
        }

        juce::AudioBuffer<float> buffer (2, block_size);
        const auto num_blocks = (int) (seconds * sample_rate / block_size);

        const auto began = std::chrono::steady_clock::now();
        for (int b = 0; b < num_blocks; ++b)
            for (auto& voice : voices)
                voice->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;

        const double rendered_seconds = num_blocks * block_size / sample_rate;
        const double partial_samples = (double) num_blocks * block_size * num_voices * num_partials;
        return { rendered_seconds / took.count(), took.count() * 1.0e9 / partial_samples };
    }
}

int main()
{
    juce::ScopedNoDenormals no_denormals;

    std::printf ("%d voices, %.0f s at %.0f Hz in %d-sample blocks\n", num_voices, seconds, sample_rate, block_size);
    for (int num_partials : { 16, 32 })
    {
        const auto result = render_voices (num_partials);
        std::printf ("  %2d partials: %7.1f x real time, %5.2f ns per partial-sample\n",
                     num_partials, result.real_time_factor, result.nanoseconds_per_partial_sample);
    }
    return 0;
}
