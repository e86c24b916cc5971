#include "processor/WrappedState.h"

#include "processor/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    // The framework's base-64: its own alphabet, six bits a character, low bits first.
    constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    constexpr size_t bits_per_character = 6;
    constexpr size_t bits_per_byte = 8;

    // More digits than the largest block has can only be damage; fewer keep the size from
    // overflowing while it is read.
    constexpr size_t most_size_digits = 9;

    using wrapped_state::private_data_mark;
    using wrapped_state::int64_bytes;
    using wrapped_state::most_private_bytes;

    bool is_digit (char c) { return c >= '0' && c <= '9'; }

    /** The characters that encode a block of the given size: every bit, the last character
        filled up with zeros. */
    size_t characters_for (size_t block_bytes)
    {
        return (block_bytes * bits_per_byte + bits_per_character - 1) / bits_per_character;
    }

    /** The wrapper's private data is one tree with one property. These bounds leave room for a
        little more and keep the framework's tree reader, which recurses once per level and
        believes every count, far from harm. */
    constexpr int most_levels = 4;
    constexpr int most_trees = 16;
    constexpr int most_properties = 64;

    // The markers the framework writes before each value in its binary form, and the bytes each
    // value takes with its marker.
    enum ValueMarker : std::uint8_t
    {
        int_marker = 1,
        true_marker = 2,
        false_marker = 3,
        double_marker = 4,
        string_marker = 5,
        int64_marker = 6
    };

    constexpr int marker_bytes = 1;
    constexpr int int_value_bytes = marker_bytes + 4;
    constexpr int eight_byte_value_bytes = marker_bytes + 8;

    /** One pass over a tree in the framework's binary form, in the order its reader reads it,
        taking only what that reader reads in step with the bytes. */
    class PrivateDataWalk
    {
    public:
        PrivateDataWalk (const std::uint8_t* first_byte, size_t num_bytes) : bytes (first_byte), size (num_bytes) {}

        bool whole_tree() { return tree (1) && i == size; }

    private:
        size_t left() const { return size - i; }

        /** A count or size, as the framework writes one: a byte saying how many bytes follow,
            then those, low first. The writer never writes one below zero, nor more than four
            bytes; the reader would read on out of step. */
        bool compressed_int (int& value)
        {
            if (left() < 1)
                return false;

            const auto length = bytes[i++];
            if (length > 4 || left() < length)
                return false;

            std::uint32_t number = 0;
            for (int b = 0; b < length; ++b)
                number |= (std::uint32_t) bytes[i++] << (8 * b);

            if (number > (std::uint32_t) std::numeric_limits<int>::max())
                return false;

            value = (int) number;
            return true;
        }

        /** A name or text ending in a zero: the reader reads on to one wherever it is. */
        bool text (bool may_be_empty)
        {
            const auto* start = bytes + i;
            const auto* end = static_cast<const std::uint8_t*> (std::memchr (start, 0, left()));
            if (end == nullptr || (end == start && ! may_be_empty))
                return false;

            const std::string_view characters (reinterpret_cast<const char*> (start), (size_t) (end - start));
            i += characters.size() + 1;
            return utf8::is_proper (characters);
        }

        bool skip (size_t count)
        {
            if (left() < count)
                return false;
            i += count;
            return true;
        }

        /** A property's value: its size, then a marker and what the marker says. Lists are
            refused, as the reader believes a list's count, and so are blocks of bytes, which the
            reader allocates at the size it is told and compares unsafely when empty; the
            wrapper writes neither. */
        bool value()
        {
            int value_bytes = 0;
            if (! compressed_int (value_bytes))
                return false;

            if (value_bytes == 0)
                return true;

            if (left() < (size_t) marker_bytes)
                return false;

            switch (bytes[i++])
            {
                case true_marker:
                case false_marker:  return value_bytes == marker_bytes;
                case int_marker:    return value_bytes == int_value_bytes && skip (int_value_bytes - marker_bytes);
                case double_marker:
                case int64_marker:  return value_bytes == eight_byte_value_bytes && skip (eight_byte_value_bytes - marker_bytes);
                case string_marker:
                {
                    const std::string_view characters (reinterpret_cast<const char*> (bytes + i),
                                                       std::min (left(), (size_t) value_bytes - marker_bytes));
                    return skip ((size_t) value_bytes - marker_bytes) && utf8::is_proper (characters);
                }
                default:            return false;
            }
        }

        bool tree (int level)
        {
            if (level > most_levels || ++trees > most_trees || ! text (false))
                return false;

            int count = 0;
            if (! compressed_int (count) || count > most_properties - properties)
                return false;

            properties += count;

            for (int p = 0; p < count; ++p)
                if (! text (false) || ! value())
                    return false;

            if (! compressed_int (count) || count > most_trees)
                return false;

            for (int c = 0; c < count; ++c)
                if (! tree (level + 1))
                    return false;

            return true;
        }

        const std::uint8_t* const bytes;
        const size_t size;
        size_t i = 0;
        int trees = 0;
        int properties = 0;
    };
}

namespace wrapped_state
{
    std::optional<juce::MemoryBlock> decode_state_string (std::string_view text)
    {
        text = text.substr (0, text.find ('\0'));

        const auto dot = text.find ('.');
        if (dot == std::string_view::npos || dot == 0 || dot > most_size_digits)
            return {};

        size_t block_bytes = 0;
        for (const char digit : text.substr (0, dot))
        {
            if (! is_digit (digit))
                return {};
            block_bytes = block_bytes * 10 + (size_t) (digit - '0');
        }

        const auto characters = text.substr (dot + 1);
        if (block_bytes > most_state_block_bytes || characters.size() != characters_for (block_bytes))
            return {};

        juce::MemoryBlock block (block_bytes, true);
        auto* out = static_cast<std::uint8_t*> (block.getData());
        const size_t block_bits = block_bytes * bits_per_byte;
        size_t bit = 0;

        for (const char c : characters)
        {
            const auto value = alphabet.find (c);
            if (value == std::string_view::npos)
                return {};

            for (size_t b = 0; b < bits_per_character && bit < block_bits; ++b, ++bit)
                if ((value >> b) & 1)
                    out[bit / bits_per_byte] |= (std::uint8_t) (1u << (bit % bits_per_byte));
        }

        return block;
    }

    std::optional<Parts> split (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);
        const auto mark = private_data_mark.size();

        // The wrapper looks for its mark where the private data's size would stand before it.
        if (bytes == nullptr || size < mark + int64_bytes
            || std::string_view (bytes + size - mark, mark) != private_data_mark)
            return Parts { bytes == nullptr ? 0 : size, nullptr, 0 };

        const auto private_bytes = (juce::uint64) juce::ByteOrder::littleEndianInt64 (bytes + size - mark - int64_bytes);
        const auto framing = mark + 2 * int64_bytes;

        if (size < framing || private_bytes > size - framing)
            return {};

        const auto state_bytes = size - framing - (size_t) private_bytes;
        return Parts { state_bytes, bytes + state_bytes + int64_bytes, (size_t) private_bytes };
    }

    juce::ValueTree read_private_data (const void* data, size_t size)
    {
        if (data == nullptr || size > most_private_bytes
            || ! PrivateDataWalk (static_cast<const std::uint8_t*> (data), size).whole_tree())
            return {};

        return juce::ValueTree::readFromData (data, size);
    }
}
