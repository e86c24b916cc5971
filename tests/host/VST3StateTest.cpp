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
#include <string>
#include <string_view>

namespace
{
    using namespace Steinberg;
    using Clock = std::chrono::steady_clock;

    // A refusal is made by looking at sizes and counts, never by reading on or allocating what
    // they say; a second leaves room for a slow machine and a sanitizer build.
    constexpr auto prompt = std::chrono::seconds (1);

    constexpr int32 whole = std::numeric_limits<int32>::max();

    // A stream the wrapper reads with bounds is asked for little more than the largest block it
    // takes (about 260 KB: the instrument's largest state and the wrapper's largest trailer).
    constexpr int64 most_bytes_asked = 512 * 1024;

    /** Whether a host's stream tells its size (ISizeableStream), which sends the wrapper down its
        memory-stream path, the one that allocates what the size says and reads in a loop;
        without it, the wrapper reads in blocks until the stream ends. */
    enum class Size { told, untold };

    /** A host's stream, which may tell its size, its true one or one it claims, and counts the
        bytes the wrapper asks it for. */
    class HostStream : public MemoryStream, public ISizeableStream
    {
    public:
        HostStream (Size size, int64 claimed_size) : tells_size (size == Size::told), claimed (claimed_size) {}

        tresult PLUGIN_API getStreamSize (int64& size) override
        {
            size = claimed >= 0 ? claimed : getSize();
            return kResultOk;
        }

        tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            if (tells_size)
                QUERY_INTERFACE (iid, object, ISizeableStream::iid, ISizeableStream)
            return MemoryStream::queryInterface (iid, object);
        }

        uint32 PLUGIN_API addRef() override { return MemoryStream::addRef(); }
        uint32 PLUGIN_API release() override { return MemoryStream::release(); }

        int64 asked = 0;

    private:
        const bool tells_size;
        const int64 claimed;
    };

    /** A host's stream over a block that hands out at most a piece of it per read, as some hosts'
        streams do. */
    class PiecewiseStream final : public HostStream
    {
    public:
        PiecewiseStream (const juce::MemoryBlock& bytes, int32 largest_piece, Size size = Size::told,
                         int64 claimed_size = -1)
            : HostStream (size, claimed_size), largest (largest_piece)
        {
            MemoryStream::write (const_cast<void*> (bytes.getData()), (int32) bytes.getSize(), nullptr);
            MemoryStream::seek (0, kIBSeekSet, nullptr);
        }

        tresult PLUGIN_API read (void* buffer, int32 num_bytes, int32* num_read) override
        {
            asked += std::max (num_bytes, 0);
            return MemoryStream::read (buffer, std::min (num_bytes, largest), num_read);
        }

    private:
        const int32 largest;
    };

    /** A host's stream that never ends: every read is answered in full. It may claim a size.
        Past 256 MB it ends all the same, so a wrapper that reads on fails the row rather than
        taking the machine's memory. */
    class EndlessStream final : public HostStream
    {
    public:
        EndlessStream (Size size, int64 claimed_size) : HostStream (size, claimed_size) {}

        tresult PLUGIN_API read (void* buffer, int32 num_bytes, int32* num_read) override
        {
            constexpr int64 safety_end = 256 * 1024 * 1024;
            const auto handed = (int32) std::clamp<int64> (std::min<int64> (num_bytes, safety_end - asked), 0, num_bytes);
            asked += std::max (num_bytes, 0);

            if (handed > 0)
                std::memset (buffer, 'a', (size_t) handed);
            if (num_read != nullptr)
                *num_read = handed;
            return kResultOk;
        }

        tresult PLUGIN_API seek (int64, int32, int64* result) override
        {
            if (result != nullptr)
                *result = 0;
            return kResultTrue;
        }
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
    juce::MemoryBlock private_tree (int properties, int children, const char* type = private_data_mark)
    {
        juce::MemoryOutputStream out;
        out.writeString (type);
        out.writeCompressedInt (properties);
        out.writeCompressedInt (children);
        return out.getMemoryBlock();
    }

    /** A chain of trees, one inside the other: nineteen bytes a level in the wrapper's own type,
        five in a type of one letter. */
    juce::MemoryBlock nested_trees (int levels, const char* type = private_data_mark)
    {
        juce::MemoryOutputStream out;
        for (int level = 1; level <= levels; ++level)
            out << private_tree (0, level < levels ? 1 : 0, type);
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
        tresult load (const juce::MemoryBlock& block, int32 largest_piece = whole, Size size = Size::told)
        {
            return load_from (owned (new PiecewiseStream (block, largest_piece, size)));
        }

        tresult load_from (IBStream* stream)
        {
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
        { "private data nested deeper than the framework's reader has stack for, in a block the wrapper takes",
          with_trailer (instrument, nested_trees (45000, "a")), instrument_loaded, kResultTrue },
        { "private data nested 100000 deep, making the block longer than any the wrapper takes",
          with_trailer (instrument, nested_trees (100000)), unchanged, kResultFalse },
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

TEST_F (VST3HostState, TheHostIsToldWhetherTheInstrumentTookTheState)
{
    // As in the rows above: the instance has a setting and the bypass other than the state's.
    drive->setValueNotifyingHost (0.5f);
    const auto changed = saved();
    drive->setValueNotifyingHost (0.0f);
    instance->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto before = saved();

    const auto parts = taken_apart (changed);

    // The instrument's own document, its last closing tag broken, behind the wrapper's intact
    // trailer: the trailer's bypass must not load without the state it came with.
    auto damaged = parts.instrument;
    const std::string_view bytes (static_cast<const char*> (damaged.getData()), damaged.getSize());
    const auto last_closing_tag = bytes.rfind ("</");
    ASSERT_NE (last_closing_tag, std::string_view::npos);
    damaged[last_closing_tag + 1] = '!';

    const std::string no_state = "Forty-eight bytes of text and no state in them.\n";
    ASSERT_EQ (no_state.size(), 48u);

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
        tresult told;
        const juce::MemoryBlock& expected;
    } cases[] = {
        { "text that is no state", juce::MemoryBlock (no_state.data(), no_state.size()), kResultFalse, before },
        { "the instrument's document damaged", with_trailer (damaged, parts.private_data), kResultFalse, before },
        { "the instrument's own state", changed, kResultTrue, changed },
    };

    for (const auto size : { Size::told, Size::untold })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << (size == Size::told ? ", sized stream" : ", stream without a size"));
            ASSERT_EQ (load (before), kResultTrue);
            ASSERT_EQ (saved(), before);

            EXPECT_EQ (load (c.block, whole, size), c.told);
            EXPECT_EQ (saved(), c.expected);
        }
}

TEST_F (VST3HostState, AHostStreamIsReadNoFurtherThanTheLargestStateBlock)
{
    drive->setValueNotifyingHost (0.5f);
    const auto changed = saved();
    drive->setValueNotifyingHost (0.0f);
    const auto before = saved();

    constexpr int64 gigabyte = 1024 * 1024 * 1024;

    // Streams that never end are refused, having been asked for little more than the largest
    // block; one that claims a size is not believed beyond that either.
    const struct
    {
        const char* what;
        Size size;
        int64 claimed;
    } endless[] = {
        { "without a size", Size::untold, 0 },
        { "claiming 100 MB less a byte", Size::told, 100 * 1024 * 1024 - 1 },
        { "claiming 1.5 GB", Size::told, 3 * gigabyte / 2 },
    };

    for (const auto& c : endless)
    {
        SCOPED_TRACE (testing::Message() << "a stream that never ends, " << c.what);
        const auto stream = owned (new EndlessStream (c.size, c.claimed));
        EXPECT_EQ (load_from (stream), kResultFalse);
        EXPECT_LE (stream->asked, most_bytes_asked);
        EXPECT_EQ (saved(), before);
    }

    // Some hosts claim junk sizes: the instrument's state behind one still loads, read with
    // the same bound.
    for (const int64 claimed : { int64 (50 * 1024 * 1024), 3 * gigabyte / 2 })
    {
        SCOPED_TRACE (testing::Message() << "the instrument's state in a stream claiming " << claimed << " bytes");
        ASSERT_EQ (load (before), kResultTrue);

        const auto stream = owned (new PiecewiseStream (changed, whole, Size::told, claimed));
        EXPECT_EQ (load_from (stream), kResultTrue);
        EXPECT_LE (stream->asked, most_bytes_asked);
        EXPECT_EQ (saved(), changed);
    }
}
