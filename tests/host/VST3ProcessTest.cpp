// The built VST3's audio processor driven directly, as a host drives it, with the numbers a host
// announces and sends: setupProcessing, setActive, setProcessing and process with the test's own
// buffers. The framework's hosting keeps to numbers it chose itself; these rows do not.

#include "HostedPlugin.h"
#include "support/AllocationCounter.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using namespace Steinberg;

    constexpr double rate = hosted_plugin::sample_rate;
    constexpr int32 announced = hosted_plugin::block_size;

    // Past the fade-in of the output stage, the drone is heard.
    constexpr double fade_in_seconds = 0.5;
    constexpr float audible = 1.0e-3f;
    constexpr float too_loud = 2.0f;

    /** The host's buffers for blocks of one length: stereo in and out, each channel between
        guard samples that the plug-in must leave as they are. Outputs start as NaN, so a sample
        the plug-in did not write shows as not finite. */
    class HostBuffers
    {
    public:
        explicit HostBuffers (int32 num_samples) : length (num_samples)
        {
            const auto stored = (size_t) std::max (num_samples, 0) + 2 * guard;

            for (auto* channels : { &inputs, &outputs })
                for (auto& channel : *channels)
                    channel.assign (stored, guard_value);

            for (int c = 0; c < num_channels; ++c)
            {
                input_pointers[(size_t) c] = inputs[(size_t) c].data() + guard;
                output_pointers[(size_t) c] = outputs[(size_t) c].data() + guard;
            }

            input_bus.numChannels = output_bus.numChannels = num_channels;
            input_bus.channelBuffers32 = input_pointers.data();
            output_bus.channelBuffers32 = output_pointers.data();
        }

        /** Silence in, NaN out, guards around both. */
        void refill()
        {
            for (int c = 0; c < num_channels; ++c)
                for (int32 i = 0; i < length; ++i)
                {
                    input_pointers[(size_t) c][i] = 0.0f;
                    output_pointers[(size_t) c][i] = std::numeric_limits<float>::quiet_NaN();
                }

            input_bus.silenceFlags = output_bus.silenceFlags = 0;
        }

        bool guards_intact() const
        {
            for (const auto* channels : { &inputs, &outputs })
                for (const auto& channel : *channels)
                    for (size_t i = 0; i < guard; ++i)
                        if (channel[i] != guard_value || channel[channel.size() - 1 - i] != guard_value)
                            return false;
            return true;
        }

        bool outputs_finite() const { return every_output_sample ([] (float x) { return std::isfinite (x); }); }

        /** The loudest output sample from sample `from` to the end of the block. */
        float peak_from (int32 from) const
        {
            float peak = 0.0f;
            for (const auto* channel : output_pointers)
                for (int32 i = std::max (from, 0); i < length; ++i)
                    peak = std::max (peak, std::abs (channel[i]));
            return peak;
        }

        bool outputs_untouched() const { return every_output_sample ([] (float x) { return std::isnan (x); }); }

        static constexpr int num_channels = 2;
        const int32 length;
        Vst::AudioBusBuffers input_bus, output_bus;

    private:
        template <typename Test>
        bool every_output_sample (Test&& test) const
        {
            for (const auto* channel : output_pointers)
                for (int32 i = 0; i < length; ++i)
                    if (! test (channel[i]))
                        return false;
            return true;
        }

        static constexpr size_t guard = 64;
        static constexpr float guard_value = 12345.0f;

        std::array<std::vector<float>, num_channels> inputs, outputs;
        std::array<float*, num_channels> input_pointers {}, output_pointers {};
    };

    /** The plug-in's component and audio processor, called as a host calls them. */
    class DirectHost
    {
    public:
        explicit DirectHost (Vst::IComponent& c) : component (c)
        {
            void* object = nullptr;
            if (component.queryInterface (Vst::IAudioProcessor::iid, &object) == kResultOk)
                processor = static_cast<Vst::IAudioProcessor*> (object);
        }

        ~DirectHost()
        {
            if (processor != nullptr)
                processor->release();
        }

        DirectHost (const DirectHost&) = delete;
        DirectHost& operator= (const DirectHost&) = delete;

        Vst::IAudioProcessor* audio_processor() const { return processor; }

        tresult set_up (double sample_rate, int32 largest_block)
        {
            Vst::ProcessSetup setup {};
            setup.processMode = Vst::kRealtime;
            setup.symbolicSampleSize = Vst::kSample32;
            setup.maxSamplesPerBlock = largest_block;
            setup.sampleRate = sample_rate;
            return processor->setupProcessing (setup);
        }

        /** Switches every bus on, as the framework's hosting does, then starts processing. */
        void start()
        {
            for (const auto type : { Vst::kAudio, Vst::kEvent })
                for (const auto direction : { Vst::kInput, Vst::kOutput })
                    for (int32 bus = 0; bus < component.getBusCount (type, direction); ++bus)
                        EXPECT_EQ (component.activateBus (type, direction, bus, true), kResultTrue);

            EXPECT_EQ (component.setActive (true), kResultOk);
            EXPECT_EQ (processor->setProcessing (true), kResultTrue);
        }

        void stop()
        {
            EXPECT_EQ (processor->setProcessing (false), kResultTrue);
            EXPECT_EQ (component.setActive (false), kResultOk);
        }

        /** One block through process, with the host's buffers refilled first. */
        tresult play (HostBuffers& buffers, int32 num_samples)
        {
            buffers.refill();
            return play_as_they_are (buffers, num_samples);
        }

        tresult play_as_they_are (HostBuffers& buffers, int32 num_samples)
        {
            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = num_samples;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &buffers.input_bus;
            data.outputs = &buffers.output_bus;
            return processor->process (data);
        }

        /** Plays blocks of the buffers' length for as long as the fade-in lasts. */
        void play_through_fade_in (HostBuffers& buffers)
        {
            const auto blocks = (int) std::ceil (fade_in_seconds * rate / buffers.length);
            for (int block = 0; block < blocks; ++block)
                ASSERT_EQ (play (buffers, buffers.length), kResultTrue);
        }

    private:
        Vst::IComponent& component;
        Vst::IAudioProcessor* processor = nullptr;
    };

    class VST3HostNumbers : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            instance = hosted_plugin::load (format, description);
            ASSERT_NE (instance, nullptr);
            auto* component = hosted_plugin::component_of (*instance);
            ASSERT_NE (component, nullptr);
            host = std::make_unique<DirectHost> (*component);
            ASSERT_NE (host->audio_processor(), nullptr);
        }

        void TearDown() override { host.reset(); }

        /** Set up at 48 kHz with 512 announced, started, and played past the fade-in, then one
            more block that must be heard to its end. */
        void expect_plays_normally()
        {
            ASSERT_EQ (host->set_up (rate, announced), kResultTrue);
            host->start();

            HostBuffers buffers (announced);
            host->play_through_fade_in (buffers);
            ASSERT_EQ (host->play (buffers, announced), kResultTrue);
            EXPECT_TRUE (buffers.outputs_finite());
            EXPECT_GT (buffers.peak_from (announced / 2), audible);
            EXPECT_LT (buffers.peak_from (0), too_loud);
            EXPECT_TRUE (buffers.guards_intact());

            host->stop();
        }

        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<DirectHost> host;
    };
}

TEST_F (VST3HostNumbers, BlocksLongerThanAnnouncedArePlayedWhole)
{
    // Hosts have sent blocks longer than the largest they announced. Each is played to its last
    // sample, nothing is written outside any buffer, and once the wrapper has grown to a length,
    // blocks up to it allocate nothing again.
    for (const int32 longer : { 1024, 4096, 48000 })
    {
        SCOPED_TRACE (longer);
        ASSERT_EQ (host->set_up (rate, announced), kResultTrue);
        host->start();

        HostBuffers usual (announced);
        host->play_through_fade_in (usual);

        HostBuffers long_block (longer);
        constexpr int long_blocks = 3;

        for (int block = 0; block < long_blocks; ++block)
        {
            SCOPED_TRACE (block);
            long_block.refill();
            const AllocationCounter counter;
            ASSERT_EQ (host->play_as_they_are (long_block, longer), kResultTrue);

            // The first grows the wrapper's buffers; the ones after it find them grown.
            if (block > 0)
            {
                EXPECT_EQ (counter.allocations(), 0u);
                EXPECT_EQ (counter.deallocations(), 0u);
            }

            EXPECT_TRUE (long_block.guards_intact());
            EXPECT_TRUE (long_block.outputs_finite());
            EXPECT_GT (long_block.peak_from (longer - announced), audible) << "the end of the block is heard";
            EXPECT_LT (long_block.peak_from (0), too_loud);
        }

        // Back to the announced length: no allocation, and still heard.
        usual.refill();
        const AllocationCounter counter;
        ASSERT_EQ (host->play_as_they_are (usual, announced), kResultTrue);
        EXPECT_EQ (counter.allocations(), 0u);
        EXPECT_EQ (counter.deallocations(), 0u);
        EXPECT_GT (usual.peak_from (0), audible);

        host->stop();
    }
}

TEST_F (VST3HostNumbers, ANegativeBlockIsRefusedUntouched)
{
    ASSERT_EQ (host->set_up (rate, announced), kResultTrue);
    host->start();

    HostBuffers buffers (announced);
    for (const int32 negative : { -1, -announced, std::numeric_limits<int32>::min() })
    {
        SCOPED_TRACE (negative);
        buffers.refill();
        EXPECT_EQ (host->play_as_they_are (buffers, negative), kInvalidArgument);
        EXPECT_TRUE (buffers.outputs_untouched());
        EXPECT_TRUE (buffers.guards_intact());
    }

    // And the blocks after it play.
    host->play_through_fade_in (buffers);
    ASSERT_EQ (host->play (buffers, announced), kResultTrue);
    EXPECT_GT (buffers.peak_from (0), audible);

    host->stop();
}

TEST_F (VST3HostNumbers, UnusableSetupsAreSurvivedAndTheInstrumentPlaysAfterThem)
{
    constexpr int blocks = 50;
    constexpr int32 block_length = 64;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    const struct
    {
        double sample_rate;
        int32 largest_block;
    } setups[] = {
        // Rates no stage of the chain is sound at: the processor prepares nothing and is silent.
        { 0.0, announced }, { -48000.0, announced }, { nan, announced }, { infinity, announced },
        { 1.0e300, announced }, { 1.0, announced }, { 100.0, announced }, { 190.0, announced },
        // Largest blocks that say nothing, or far more than any host fills: the wrapper
        // prepares for a bounded number, and plays.
        { rate, -8 }, { rate, 0 }, { rate, std::numeric_limits<int32>::max() },
    };

    for (const auto& setup : setups)
    {
        SCOPED_TRACE (testing::Message() << setup.sample_rate << " Hz, largest block " << setup.largest_block);

        // Taken: what the wrapper cannot use it bounds, what the processor cannot use it refuses
        // to prepare for.
        EXPECT_EQ (host->set_up (setup.sample_rate, setup.largest_block), kResultTrue);
        host->start();

        // No tail in samples, whatever the rate: the drone stops when the host stops it.
        EXPECT_EQ (host->audio_processor()->getTailSamples(), Vst::kNoTail);

        HostBuffers buffers (block_length);
        for (int block = 0; block < blocks; ++block)
        {
            ASSERT_EQ (host->play (buffers, block_length), kResultTrue) << "block " << block;
            ASSERT_TRUE (buffers.outputs_finite()) << "block " << block;
            ASSERT_TRUE (buffers.guards_intact()) << "block " << block;
            ASSERT_LT (buffers.peak_from (0), too_loud) << "block " << block;
        }

        host->stop();
        expect_plays_normally();
    }
}
