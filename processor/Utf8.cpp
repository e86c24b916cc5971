#include "processor/Utf8.h"

namespace
{
    constexpr unsigned char continuation_low = 0x80, continuation_high = 0xbf;

    bool is_continuation (unsigned char byte) { return byte >= continuation_low && byte <= continuation_high; }

    /** How many bytes follow a lead byte, and the range the first of them must lie in: the
        narrower ranges after E0, ED, F0 and F4 are what rule out overlong forms, surrogates and
        characters beyond U+10FFFF. Lead bytes C0, C1 and F5 to FF begin nothing proper. */
    struct Sequence
    {
        int following;
        unsigned char second_low, second_high;
    };

    constexpr Sequence no_sequence { -1, 0, 0 };

    constexpr Sequence sequence_after (unsigned char lead)
    {
        if (lead < 0x80)  return { 0, 0, 0 };
        if (lead < 0xc2)  return no_sequence;
        if (lead < 0xe0)  return { 1, continuation_low, continuation_high };
        if (lead == 0xe0) return { 2, 0xa0, continuation_high };
        if (lead == 0xed) return { 2, continuation_low, 0x9f };
        if (lead < 0xf0)  return { 2, continuation_low, continuation_high };
        if (lead == 0xf0) return { 3, 0x90, continuation_high };
        if (lead < 0xf4)  return { 3, continuation_low, continuation_high };
        if (lead == 0xf4) return { 3, continuation_low, 0x8f };
        return no_sequence;
    }
}

namespace utf8
{
    bool is_proper (std::string_view bytes)
    {
        for (size_t i = 0; i < bytes.size();)
        {
            const auto [following, second_low, second_high] = sequence_after ((unsigned char) bytes[i++]);

            if (following < 0 || bytes.size() - i < (size_t) following)
                return false;

            for (int k = 0; k < following; ++k, ++i)
            {
                const auto byte = (unsigned char) bytes[i];
                const bool inside = k == 0 ? byte >= second_low && byte <= second_high : is_continuation (byte);
                if (! inside)
                    return false;
            }
        }

        return true;
    }
}
