// States handed to the built VST3's component through a host stream of the test's own, as a host
// restoring a project hands them: read in pieces, and with the trailer the framework's wrapper
// appends to the instrument's block damaged in the ways that once took the host down with it.

#include "HostedPlugin.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

namespace
{
    using namespace Steinberg;
    using Clock = std::chrono::steady_clock;

    // A refusal is made by looking at sizes and counts, never by reading on or allocating what
    // they say; a second leaves room for a slow machine and a sanitizer build.
    constexpr auto prompt = std::chrono::seconds (1);

    constexpr int32 whole = std::numeric_limits<int32>::max();

    /** A host's stream over a block that hands out at most a piece of it per read, as some hosts'
        streams do. It tells its size, which is what sends the wrapper down its memory-stream
        path, the one that reads in a loop. */
    class PiecewiseStream final : public MemoryStream, public ISizeableStream
    {
    public:
        PiecewiseStream (const juce::MemoryBlock& bytes, int32 largest_piece) : largest (largest_piece)
        {
            MemoryStream::write (const_cast<void*> (bytes.getData()), (int32) bytes.getSize(), nullptr);
            MemoryStream::seek (0, kIBSeekSet, nullptr);
        }

        tresult PLUGIN_API read (void* buffer, int32 num_bytes, int32* num_read) override
        {
            return MemoryStream::read (buffer, std::min (num_bytes, largest), num_read);
        }

        tresult PLUGIN_API getStreamSize (int64& size) override
        {
            size = getSize();
            return kResultOk;
        }

        tresult PLUGIN_API setStreamSize (int64 size) override
        {
            setSize (size);
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            QUERY_INTERFACE (iid, object, ISizeableStream::iid, ISizeableStream)
            return MemoryStream::queryInterface (iid, object);
        }

        uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
        uint32 PLUGIN_API release() override { return MemoryStream::release(); }

    private:
        const int32 largest;
    };

    // The wrapper's trailer, written here as the wrapper writes it: [int64 0] [private data, a
    // tree in the framework's binary form] [uint64 its size] [the mark].
    constexpr const char* private_data_mark = "JUCEPrivateData";
    const size_t mark_bytes = std::strlen (private_data_mark);
    constexpr size_t size_bytes = sizeof (juce::int64);

    /** The bytes, then a private-data size as the trailer gives it, then the mark. */
    juce::MemoryBlock ending_in (const juce::MemoryBlock& bytes, juce::uint64 claimed_private_bytes)
    {
        juce::MemoryOutputStream out;
        out << bytes;
        out.writeInt64 ((juce::int64) claimed_private_bytes);
        out << private_data_mark;
        return out.getMemoryBlock();
    }

    juce::MemoryBlock with_trailer (const juce::MemoryBlock& state, const juce::MemoryBlock& private_data)
    {
        juce::MemoryOutputStream out;
        out << state;
        out.writeInt64 (0);
        out << private_data;
        return ending_in (out.getMemoryBlock(), private_data.getSize());
    }

    /** A block the wrapper saved, taken apart. */
    struct WrappedBlock
    {
        juce::MemoryBlock instrument, private_data;
    };

    WrappedBlock taken_apart (const juce::MemoryBlock& saved)
    {
        const auto* bytes = static_cast<const char*> (saved.getData());
        const auto private_bytes = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + saved.getSize() - mark_bytes - size_bytes);
        const auto instrument_bytes = saved.getSize() - mark_bytes - 2 * size_bytes - private_bytes;
        return { { bytes, instrument_bytes }, { bytes + instrument_bytes + size_bytes, private_bytes } };
    }

    /** Private data as the framework's tree writer lays it out: the type, then the counts. */
    juce::MemoryBlock private_tree (int properties, int children)
    {
        juce::MemoryOutputStream out;
        out.writeString (private_data_mark);
        out.writeCompressedInt (properties);
        out.writeCompressedInt (children);
        return out.getMemoryBlock();
    }

    /** A chain of trees, one inside the other, five bytes a level in the wrapper's own type. */
    juce::MemoryBlock nested_trees (int levels)
    {
        juce::MemoryOutputStream out;
        for (int level = 1; level <= levels; ++level)
            out << private_tree (0, level < levels ? 1 : 0);
        return out.getMemoryBlock();
    }

    class VST3HostState : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            instance = hosted_plugin::load (format, description);
            ASSERT_NE (instance, nullptr);
            component = hosted_plugin::component_of (*instance);
            ASSERT_NE (component, nullptr);
            drive = hosted_plugin::parameter (*instance, "Drive");
            ASSERT_NE (drive, nullptr);
        }

        /** The component's state as the host keeps it in a project; the host hands over the
            parameter changes still on their way first. */
        juce::MemoryBlock saved()
        {
            juce::MemoryBlock host_state, block;
            instance->getStateInformation (host_state);

            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (host_state.getData(), (int) host_state.getSize()))
                if (const auto* part = xml->getChildByName ("IComponent"))
                    block.fromBase64Encoding (part->getAllSubText());

            return block;
        }

        /** Hands the component a block through a host stream, as a host restoring a project. */
        tresult load (const juce::MemoryBlock& block, int32 largest_piece = whole)
        {
            const auto stream = owned (new PiecewiseStream (block, largest_piece));
            const auto start = Clock::now();
            const auto result = component->setState (stream);
            EXPECT_LT (Clock::now() - start, prompt);
            return result;
        }

        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        Vst::IComponent* component = nullptr;
        juce::AudioProcessorParameter* drive = nullptr;
    };
}

TEST_F (VST3HostState, AStateReadInPiecesLoadsAsWhenReadWhole)
{
    drive->setValueNotifyingHost (0.5f);
    const auto changed = saved();
    drive->setValueNotifyingHost (0.0f);
    const auto defaults = saved();
    ASSERT_NE (changed, defaults);

    // From pieces as large as hosts hand out to pieces far smaller than the state.
    for (const int32 piece : { whole, 4096, 1000, 64 })
    {
        SCOPED_TRACE (piece);
        ASSERT_EQ (load (defaults), kResultTrue);
        ASSERT_EQ (saved(), defaults);

        EXPECT_EQ (load (changed, piece), kResultTrue);
        EXPECT_EQ (saved(), changed);
    }
}

TEST_F (VST3HostState, ADamagedTrailerIsRefusedPromptlyAndLeavesWhatItCannotVouchFor)
{
    // The state the damaged blocks carry has a setting changed and the bypass off; the instance
    // they are handed to has neither, so whatever of them gets through shows.
    drive->setValueNotifyingHost (0.5f);
    const auto changed = saved();
    drive->setValueNotifyingHost (0.0f);
    instance->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto before = saved();

    const auto changed_parts = taken_apart (changed);
    const auto before_parts = taken_apart (before);
    ASSERT_EQ (with_trailer (changed_parts.instrument, changed_parts.private_data), changed)
        << "the test writes the trailer as the wrapper does";
    ASSERT_NE (changed_parts.instrument, before_parts.instrument);
    ASSERT_NE (changed_parts.private_data, before_parts.private_data);

    // Refused whole: nothing in a block whose private-data size does not fit can be told apart.
    // Private data alone refused: the instrument's part beside it, which the instrument checks
    // itself, loads, and the bypass stays as it was.
    const auto& unchanged = before;
    const auto instrument_loaded = with_trailer (changed_parts.instrument, before_parts.private_data);

    const auto& instrument = changed_parts.instrument;
    constexpr int most_count = std::numeric_limits<int>::max();

    // The size in the 63 bytes that crashed the host: 2^40 + 2^12.
    constexpr juce::uint64 size_far_outside = 0x0000010000001000ull;

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
        const juce::MemoryBlock& expected;
        tresult told;
    } cases[] = {
        { "63 bytes whose private-data size reaches 2^40 bytes before the block",
          ending_in (juce::MemoryBlock (std::string (40, 'a').data(), 40), size_far_outside), unchanged, kResultFalse },
        { "the wrapper's own private data, with no room before it for the zero that precedes it",
          ending_in (changed_parts.private_data, changed_parts.private_data.getSize()), unchanged, kResultFalse },
        { "private data nested deeper than the framework's reader has stack for",
          with_trailer (instrument, nested_trees (100000)), instrument_loaded, kResultTrue },
        { "private data of 2^31 - 1 children", with_trailer (instrument, private_tree (0, most_count)), instrument_loaded, kResultTrue },
        { "private data of 2^31 - 1 properties", with_trailer (instrument, private_tree (most_count, 0)), instrument_loaded, kResultTrue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (load (before), kResultTrue);
        ASSERT_EQ (saved(), before);

        // A block refused whole is reported to the host as a failure.
        EXPECT_EQ (load (c.block), c.told);
        EXPECT_EQ (saved(), c.expected);
    }
}
