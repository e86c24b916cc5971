// Holds the readers of what the plug-in formats take from a host around the instrument's state
// to the framework's own readers. Each input is read as an LV2 state string, as a VST3 state
// block with the wrapper's trailer, and as the wrapper's private data on its own. Whatever the
// readers take, the framework's reader must read alike and in step; any disagreement aborts.
// No processor is built, so inputs run by the thousand a second.

#include "processor/WrappedState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "\nwrapped state check failed: %s\n", what);
        std::abort();
    }

    /** A string the reader takes decodes, in the framework's own decoder, to the same block. */
    void check_state_string (std::string_view text)
    {
        const auto block = wrapped_state::decode_state_string (text);
        if (! block)
            return;

        if (block->getSize() > wrapped_state::most_state_block_bytes)
            fail ("a state string decoded to more than a state may be");

        // What the reader takes is ASCII up to the first zero, so the framework's string of it
        // holds exactly those characters.
        const auto taken = text.substr (0, text.find ('\0'));
        juce::MemoryBlock theirs;
        if (! theirs.fromBase64Encoding (juce::String (taken.data(), taken.size())) || theirs.getSize() != block->getSize()
            || (block->getSize() > 0 && std::memcmp (theirs.getData(), block->getData(), block->getSize()) != 0))
            fail ("the framework decodes a taken state string otherwise");
    }

    /** A tree the reader takes, the framework's reader reads valid and ends exactly at the end. */
    void check_private_data (const char* bytes, size_t size)
    {
        if (! wrapped_state::read_private_data (bytes, size).isValid())
            return;

        juce::MemoryInputStream in (bytes, size, false);
        if (! juce::ValueTree::readFromStream (in).isValid())
            fail ("the framework's reader refused private data that was taken");
        if (in.getPosition() != (juce::int64) size)
            fail ("the framework's reader stopped elsewhere than the taken private data ends");
    }

    /** The parts of a block the splitter takes lie inside it, in the wrapper's order. */
    void check_split (const char* bytes, size_t size)
    {
        const auto parts = wrapped_state::split (bytes, size);
        if (! parts)
            return;

        // A block without the wrapper's mark is all state.
        if (parts->private_data == nullptr)
        {
            if (parts->state_bytes != size || parts->private_bytes != 0)
                fail ("a block without the wrapper's trailer was not all state");
            return;
        }

        // [state] [int64 zero] [private data] [its size as an int64] [mark], exactly the block.
        constexpr size_t framing = 8 + 8 + 15;
        if (size < framing || parts->state_bytes > size - framing
            || parts->private_bytes != size - framing - parts->state_bytes
            || parts->private_data != bytes + parts->state_bytes + 8)
            fail ("the split does not take the block apart as the wrapper put it together");

        if (parts->private_bytes > 0)
            check_private_data (parts->private_data, parts->private_bytes);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);

    check_state_string ({ bytes, size });
    check_split (bytes, size);
    check_private_data (bytes, size);
    return 0;
}
