#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <iomanip>
#include <sstream>
#include <string>

/*  Sources and render helpers for driving sound stages directly in tests. */
namespace stage_testing
{
    /** Puts out one value on every channel, and counts how often it is prepared and pulled. */
    class ConstantSource : public juce::AudioSource
    {
    public:
        explicit ConstantSource (float level) : value (level) {}

        void prepareToPlay (int, double) override { ++prepares; }
        void releaseResources() override {}

        void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
        {
            ++pulls;
            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (info.buffer->getWritePointer (channel, info.startSample),
                                                   value, info.numSamples);
        }

        float value;
        int prepares = 0;
        int pulls = 0;
    };

    /** Pulls num_samples from source in consecutive blocks of at most block_size, each into
        its own region of one buffer, so the result reads as one continuous signal. */
    inline juce::AudioBuffer<float> render_blocks (juce::AudioSource& source, int num_channels,
                                                   int num_samples, int block_size)
    {
        juce::AudioBuffer<float> buffer (num_channels, num_samples);
        buffer.clear();

        for (int start = 0; start < num_samples; start += block_size)
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, start,
                                                                    std::min (block_size, num_samples - start)));
        return buffer;
    }

    /** Renders single samples, starting with the block that takes up a new setting, until
        the smoother that is_gliding asks about has arrived; returns how many samples that
        took (1 when there was nothing to glide). Gives up after limit samples. */
    template <typename IsGliding>
    int samples_to_settle (juce::AudioSource& source, int num_channels, IsGliding&& is_gliding, int limit)
    {
        juce::AudioBuffer<float> buffer (num_channels, 1);
        int count = 0;

        do
        {
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
            ++count;
        }
        while (is_gliding() && count < limit);

        return count;
    }

    /** How many samples the gain of a stage whose chain holds one at Stage::gain_index takes
        to reach the level set on the stage, from the next block on. */
    template <typename Stage>
    int gain_glide_samples (Stage& stage)
    {
        auto& gain = stage.chain.template get<Stage::gain_index>();
        return samples_to_settle (stage, 2, [&gain] { return gain.isSmoothing(); }, 1 << 20);
    }

    inline bool all_finite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;
        return true;
    }

    /** Largest magnitude over samples [start, start + num_samples) of every channel. */
    inline float peak (const juce::AudioBuffer<float>& buffer, int start, int num_samples)
    {
        float largest = 0.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            largest = std::max (largest, buffer.getMagnitude (channel, start, num_samples));
        return largest;
    }

    inline bool channels_equal (const juce::AudioBuffer<float>& a, int channel_a,
                                const juce::AudioBuffer<float>& b, int channel_b,
                                int start, int num_samples)
    {
        for (int i = start; i < start + num_samples; ++i)
            if (a.getSample (channel_a, i) != b.getSample (channel_b, i))
                return false;
        return true;
    }

    inline std::uint32_t bits_of (float x)
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &x, sizeof bits);
        return bits;
    }

    /** Where two buffers of the same shape first differ in any bit, with the largest
        difference anywhere; empty when they are the same bit for bit. */
    inline std::string first_difference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        std::ostringstream first;
        double largest = 0.0;

        for (int channel = 0; channel < actual.getNumChannels(); ++channel)
            for (int i = 0; i < actual.getNumSamples(); ++i)
            {
                const float a = actual.getSample (channel, i), e = expected.getSample (channel, i);
                largest = std::max (largest, std::abs ((double) a - (double) e));
                if (first.tellp() == 0 && bits_of (a) != bits_of (e))
                    first << "channel " << channel << ", sample " << i << ": " << std::setprecision (9) << a
                          << " instead of " << e;
            }

        if (first.tellp() != 0)
            first << " (largest difference " << largest << ")";
        return first.str();
    }

    /** Where a stage's shaper, run over a block of inputs from silence to far beyond full
        scale (tiny, huge, infinite and signed zeros included), first differs in any bit from
        the framework's shaper calling curve through a plain function pointer; empty when
        the two agree on every sample. */
    template <typename Shaper>
    std::string shaper_difference (const Shaper& shaper, float (*curve) (float))
    {
        constexpr int num_samples = 8192;
        constexpr float widest = 60.0f;
        const float specials[] = { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0e30f, -1.0e30f,
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

        juce::AudioBuffer<float> shaped (2, num_samples);
        juce::Random random (5);
        for (int i = 0; i < num_samples; ++i)
        {
            shaped.setSample (0, i, -widest + 2.0f * widest * (float) i / (float) num_samples);
            shaped.setSample (1, i, i < (int) std::size (specials) ? specials[i] : (random.nextFloat() - 0.5f) * 4.0f);
        }

        juce::AudioBuffer<float> expected (shaped);
        juce::dsp::AudioBlock<float> shaped_block (shaped), expected_block (expected);
        shaper.process (juce::dsp::ProcessContextReplacing<float> (shaped_block));
        juce::dsp::WaveShaper<float> { curve }.process (juce::dsp::ProcessContextReplacing<float> (expected_block));

        return first_difference (shaped, expected);
    }
}
