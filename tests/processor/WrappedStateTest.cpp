/*
 * Tests three readers of saved plugin state: the decoder of the framework's base-64 state strings,
 * the splitter that finds the trailer the VST3 wrapper appends to a state block, and the reader of
 * the private ValueTree inside that trailer. Valid inputs are made with the framework's own
 * writers, so results are compared with what the framework itself writes or reads. Each malformed
 * input must be refused. Each refusal is also timed against a fixed limit.
 */
#include "processor/WrappedState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace
{
    using Clock = std::chrono::steady_clock;

    // Every refusal is decided by looking, never by reading on or allocating what a size says.
    constexpr auto prompt = std::chrono::milliseconds (100);

    // Appends one byte per int, taken from the first byte of that int's storage; every value given
    // here is below 256, so on a little-endian machine that byte is the value itself.
    juce::MemoryBlock block_of (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock block;
        for (const int b : bytes)
            block.append (&b, 1);
        return block;
    }

    // Byte i holds i * 37 + 11 cut to a char: 11, 48, 85, 122 and so on. Since 37 is odd, each run
    // of 256 bytes holds every byte value once, so the encoders meet every bit pattern.
    juce::MemoryBlock counting_block (size_t size)
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) (i * 37 + 11);
        return block;
    }

    // Shorthand for the decoder under test; an empty optional means it refused the text.
    std::optional<juce::MemoryBlock> decoded (const std::string& text) { return wrapped_state::decode_state_string (text); }

    /** The framework's own comparison hands memcmp a null pointer for empty blocks. */
    std::string bytes_in (const juce::MemoryBlock& block)
    {
        // Copying into a std::string lets EXPECT_EQ compare and print the bytes, and the data
        // pointer of an empty block is never read.
        return block.isEmpty() ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    TEST (WrappedStateString, DecodesWhatTheFrameworkEncodesAsTheFrameworkDoes)
    {
        // Sizes 0 to 7 cover each way the last base-64 character can be part-filled, since 8 bits
        // times the size, taken modulo 6, cycles through 0, 2 and 4. Sizes 64 and 8505 check
        // longer runs.
        for (const size_t size : std::initializer_list<size_t> { 0, 1, 2, 3, 4, 5, 6, 7, 64, 8505 })
        {
            SCOPED_TRACE (size);
            const auto block = counting_block (size);
            // The framework's encoding, in the form "<size>.<characters>" that the refusal cases
            // below imitate.
            const auto text = block.toBase64Encoding().toStdString();

            const auto ours = decoded (text);
            ASSERT_TRUE (ours.has_value()) << text;
            EXPECT_EQ (bytes_in (*ours), bytes_in (block));

            // Decoding the same text with the framework's reader checks agreement with it, not
            // only the round trip.
            juce::MemoryBlock theirs;
            ASSERT_TRUE (theirs.fromBase64Encoding (text));
            EXPECT_EQ (bytes_in (*ours), bytes_in (theirs));
        }

        // The largest block read, and the string ending at its zero as the framework's does.
        const auto largest = counting_block (wrapped_state::most_state_block_bytes);
        // .value() throws if the largest block is refused, which fails the test at this line.
        EXPECT_EQ (bytes_in (decoded (largest.toBase64Encoding().toStdString()).value()), bytes_in (largest));
        // The explicit length of 11 keeps the zero and the junk after it inside the string.
        EXPECT_EQ (decoded (std::string ("3.ABCD\0junk", 11)), decoded ("3.ABCD"));

        // Bits the last character carries past the block's end are dropped, as the framework
        // drops them: here all eight of the block's are set, and four more past it.
        EXPECT_EQ (bytes_in (decoded ("1.++").value()), "\xff");
    }

    TEST (WrappedStateString, RefusesWhatTheFrameworkNeverWritesBeforeAllocatingAnything)
    {
        // One byte past the largest size the decoder reads.
        const auto too_large = wrapped_state::most_state_block_bytes + 1;

        // A size of n bytes needs (8n + 5) / 6 characters, rounded up. Size 3 needs 4, as in
        // "3.ABCD". Size 4 needs 6, so "4.AAAA" is short. Size 2 needs 3, so "2.AAAA" is long. The
        // oversized case writes exactly the count its size needs, so only the size can refuse it.
        const struct
        {
            const char* what;
            std::string text;
        } cases[] = {
            { "a negative size", "-1.AAAA" },
            { "a size whose int wraps", "99999999999999.AAAA" },
            { "a size the text cannot hold", "4.AAAA" },
            { "a size of ten digits", "0000000003.ABCD" },
            { "more characters than the size needs", "2.AAAA" },
            { "one block larger than any state", std::to_string (too_large) + "."
                                                     + std::string ((too_large * 8 + 5) / 6, 'A') },
            { "no dot", "AAAA" },
            { "no size", ".AAAA" },
            { "a sign", "+3.ABCD" },
            { "a blank before the size", " 3.ABCD" },
            { "a character outside the alphabet", "3.AB/D" },
            { "a line end", "3.ABCD\n" },
            { "nothing", "" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // The clock is read around the decode alone, so a refusal that scans or allocates by
            // the stated size fails on time even when its result is right.
            const auto start = Clock::now();
            EXPECT_FALSE (decoded (c.text).has_value());
            EXPECT_LT (Clock::now() - start, prompt);
        }
    }

    /** A state block with the trailer the VST3 wrapper appends, as the wrapper writes it. */
    juce::MemoryBlock wrapped (const juce::MemoryBlock& state, const juce::ValueTree& private_data)
    {
        // Writes the state, an eight-byte zero, the tree's bytes, an eight-byte count of those
        // bytes, and then the mark text at the very end.
        juce::MemoryOutputStream out;
        out.write (state.getData(), state.getSize());
        out.writeInt64 (0);
        // Taking the size before the tree makes the count written after it exactly the tree's own
        // bytes.
        const auto before = out.getDataSize();
        private_data.writeToStream (out);
        out.writeInt64 ((juce::int64) (out.getDataSize() - before));
        out << "JUCEPrivateData";
        return out.getMemoryBlock();
    }

    // A private-data tree of the type the mark names, with a single Bypass property.
    juce::ValueTree bypass_tree (bool on)
    {
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", on, nullptr);
        return tree;
    }

    TEST (WrappedStateSplit, FindsTheStateAndThePrivateDataTheWrapperAppended)
    {
        const auto state = counting_block (100);
        const auto block = wrapped (state, bypass_tree (true));

        // split reports how many leading bytes are state, where the private data starts and how
        // long it is.
        const auto parts = wrapped_state::split (block.getData(), block.getSize());
        ASSERT_TRUE (parts.has_value());
        EXPECT_EQ (parts->state_bytes, state.getSize());
        // The leading state_bytes bytes are the original state, unchanged.
        EXPECT_EQ (juce::MemoryBlock (block.getData(), parts->state_bytes), state);

        const auto tree = wrapped_state::read_private_data (parts->private_data, parts->private_bytes);
        EXPECT_TRUE (tree.isEquivalentTo (bypass_tree (true)));

        // A block without the mark is all state, whatever it ends in.
        const auto plain = wrapped_state::split (state.getData(), state.getSize());
        ASSERT_TRUE (plain.has_value());
        EXPECT_EQ (plain->state_bytes, state.getSize());
        EXPECT_EQ (plain->private_bytes, 0u);
    }

    TEST (WrappedStateSplit, RefusesAPrivateDataSizeThatDoesNotFitInTheBlock)
    {
        const std::string mark = "JUCEPrivateData";
        // Writes state_bytes bytes of 'a', then the given size as a raw eight-byte value, then the
        // mark. No tree follows, so the size alone decides whether split can place the private
        // data.
        const auto block_with_size = [&mark] (size_t state_bytes, juce::uint64 private_size)
        {
            juce::MemoryOutputStream out;
            for (size_t i = 0; i < state_bytes; ++i)
                out.writeByte ('a');
            out.writeInt64 ((juce::int64) private_size);
            out << mark.c_str();
            return out.getMemoryBlock();
        };

        // 40 bytes, a size of 2^40 + 2^12 (bytes 00 10 00 00 00 01 00 00), the mark: 63 bytes that crashed the wrapper.
        const auto crashing = block_with_size (40, 0x0000010000001000ull);
        // The 63 bytes are 40 of state, 8 of size and 15 of mark, so the mark is written without a
        // terminating zero.
        ASSERT_EQ (crashing.getSize(), 63u);
        EXPECT_FALSE (wrapped_state::split (crashing.getData(), crashing.getSize()).has_value());

        // Only the size and the mark, 8 + 15 bytes, are passed, so nothing at all lies before the
        // size.
        EXPECT_FALSE (wrapped_state::split (block_with_size (0, 0).getData(), 8 + mark.size()).has_value())
            << "no room for the zero before the private data";
        // A size of 2^64 - 1 behind eight bytes: added to any offset in 64 bits, it wraps around
        // to a small number.
        EXPECT_FALSE (wrapped_state::split (block_with_size (8, ~0ull).getData(), 16 + mark.size()).has_value());

        // Exactly fitting: no state at all, eight bytes of zero, then two bytes of private data.
        const auto fitting = block_with_size (10, 2);
        // The ten bytes before the size split as 8 + 2, so the private data is the last two and
        // starts at offset 8.
        const auto parts = wrapped_state::split (fitting.getData(), fitting.getSize());
        ASSERT_TRUE (parts.has_value());
        EXPECT_EQ (parts->state_bytes, 0u);
        EXPECT_EQ (parts->private_bytes, 2u);
        EXPECT_EQ (parts->private_data, static_cast<const char*> (fitting.getData()) + 8);

        // A size of 3 needs 8 + 3 = 11 bytes before it, one more than the ten that are there.
        const auto one_over = block_with_size (10, 3);
        EXPECT_FALSE (wrapped_state::split (one_over.getData(), one_over.getSize()).has_value());
    }

    // The framework's own serialised form of a tree, which is the form read_private_data is given.
    juce::MemoryBlock bytes_of (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    TEST (WrappedStatePrivateData, ReadsSmallTreesInTheFrameworksForm)
    {
        // Properties of several stored kinds (bool, int, 64-bit int, double and text beyond
        // ASCII), plus one child tree.
        juce::ValueTree tree ("JUCEPrivateData");
        tree.setProperty ("Bypass", false, nullptr);
        tree.setProperty ("int", 7, nullptr);
        tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
        tree.setProperty ("double", 0.25, nullptr);
        tree.setProperty ("text", juce::String::fromUTF8 ("gr\xc3\xbc\xc3\x9f"), nullptr);
        tree.appendChild (bypass_tree (true), nullptr);

        const auto bytes = bytes_of (tree);
        EXPECT_TRUE (wrapped_state::read_private_data (bytes.getData(), bytes.getSize()).isEquivalentTo (tree));
    }

    TEST (WrappedStatePrivateData, RefusesTreesTheReaderWouldBelieveToItsHarm)
    {
        // Writes the type name that every hand-built tree below starts with.
        const auto type = [] (juce::MemoryOutputStream& out) { out.writeString ("JUCEPrivateData"); };
        const auto written = [] (const std::function<void (juce::MemoryOutputStream&)>& write)
        {
            juce::MemoryOutputStream out;
            write (out);
            return out.getMemoryBlock();
        };

        // Builds trees nested levels deep. Each level has the type, no properties and one child;
        // the innermost has no child.
        const auto nested = [&type] (int levels)
        {
            juce::MemoryOutputStream out;
            for (int level = 1; level <= levels; ++level)
            {
                type (out);
                out.writeCompressedInt (0);
                out.writeCompressedInt (level < levels ? 1 : 0);
            }
            return out.getMemoryBlock();
        };

        // A valid tree's bytes, from which the cut-off case and the trailing-byte case are made.
        const auto own = bytes_of (bypass_tree (true));
        auto with_trailing_byte = own;
        with_trailing_byte.append ("x", 1);

        const struct
        {
            const char* what;
            juce::MemoryBlock bytes;
        } cases[] = {
            { "a thousand levels, five bytes each", nested (1000) },
            { "five levels", nested (5) },
            { "2^31 - 1 children", written ([&] (auto& out) { type (out); out.writeCompressedInt (0); out.writeCompressedInt (0x7fffffff); }) },
            { "2^31 - 1 properties", written ([&] (auto& out) { type (out); out.writeCompressedInt (0x7fffffff); }) },
            { "a negative count", written ([&] (auto& out) { type (out); out.writeCompressedInt (-1); }) },
            { "a count of five bytes", block_of ({ 'T', 0, 5, 1, 0, 0, 0, 0, 0 }) },
            { "a block value of 2^31 - 1 bytes", written ([&] (auto& out) { type (out); out.writeCompressedInt (1); out.writeString ("b");
                                                                             out.writeCompressedInt (0x7fffffff); out.writeByte (8); out.writeCompressedInt (0); }) },
            { "two empty block values of one name", written ([&] (auto& out) { type (out); out.writeCompressedInt (2);
                                                                                for (int i = 0; i < 2; ++i) { out.writeString ("b"); out.writeCompressedInt (1); out.writeByte (8); }
                                                                                out.writeCompressedInt (0); }) },
            { "a list of 2^31 - 1 values", written ([&] (auto& out) { type (out); out.writeCompressedInt (1); out.writeString ("l");
                                                                       out.writeCompressedInt (5); out.writeByte (7); out.writeCompressedInt (0x7fffffff); out.writeCompressedInt (0); }) },
            { "an int value of three bytes", written ([&] (auto& out) { type (out); out.writeCompressedInt (1); out.writeString ("i");
                                                                         out.writeCompressedInt (3); out.writeByte (1); out.writeShort (1); out.writeCompressedInt (0); }) },
            { "an unknown marker", written ([&] (auto& out) { type (out); out.writeCompressedInt (1); out.writeString ("u");
                                                               out.writeCompressedInt (1); out.writeByte (9); out.writeCompressedInt (0); }) },
            { "a name that never ends", block_of ({ 'J', 'U', 'C', 'E' }) },
            { "an empty type", block_of ({ 0, 0, 0 }) },
            { "an empty property name", written ([&] (auto& out) { type (out); out.writeCompressedInt (1); out.writeString ("");
                                                                    out.writeCompressedInt (1); out.writeByte (2); out.writeCompressedInt (0); }) },
            { "an overlong character in a name", block_of ({ 'a', 0xc0, 0xbc, 0, 0, 0 }) },
            { "cut off", juce::MemoryBlock (own.getData(), own.getSize() - 1) },
            { "a byte after the tree", with_trailing_byte },
            { "nothing", {} },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Each refusal is timed on its own, so a reader that believed a huge count fails here
            // even when it returns an invalid tree.
            const auto start = Clock::now();
            EXPECT_FALSE (wrapped_state::read_private_data (c.bytes.getData(), c.bytes.getSize()).isValid());
            EXPECT_LT (Clock::now() - start, prompt);
        }

        EXPECT_TRUE (wrapped_state::read_private_data (nested (4).getData(), nested (4).getSize()).isValid())
            << "four levels are read; the case of five shows the bound";
    }
}
