#include "processor/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    /** Whether bytes are proper UTF-8, read by the bits alone: each sequence as long as its lead
        byte's leading ones say, continuation bytes 10xxxxxx, and the character they carry written
        as short as it allows, no surrogate and nothing beyond U+10FFFF. An independent reading
        of the rule, by arithmetic instead of ranges of bytes. */
    bool decodes_properly (const std::vector<std::uint8_t>& bytes)
    {
        for (size_t i = 0; i < bytes.size();)
        {
            const auto lead = bytes[i];
            const int length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;

            if (length == 0 || bytes.size() - i < (size_t) length)
                return false;

            std::uint32_t code = length == 1 ? lead : (std::uint32_t) (lead & (0x7f >> length));

            for (int k = 1; k < length; ++k)
            {
                const auto byte = bytes[i + (size_t) k];
                if ((byte & 0xc0) != 0x80)
                    return false;
                code = (code << 6) | (byte & 0x3fu);
            }

            const std::uint32_t shortest_from[] { 0, 0, 0x80, 0x800, 0x10000 };
            if (code < shortest_from[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;

            i += (size_t) length;
        }

        return true;
    }

    ::testing::AssertionResult judged_alike (const std::vector<std::uint8_t>& bytes)
    {
        if (utf8::is_proper (std::string (bytes.begin(), bytes.end())) == decodes_properly (bytes))
            return ::testing::AssertionSuccess();

        auto failure = ::testing::AssertionFailure() << "judged otherwise:";
        for (auto byte : bytes)
            failure << " " << std::hex << (int) byte;
        return failure;
    }
}

// Every pair of bytes, each followed by tails at the edges of the continuation range: the check
// agrees with the arithmetic on all of them.
TEST (Utf8, EverySequenceIsProperExactlyWhenItsBitsSaySo)
{
    const std::uint8_t tail_bytes[] { 0x41, 0x80, 0xbf, 0xc3 };

    for (int lead = 0; lead < 256; ++lead)
        for (int second = 0; second < 256; ++second)
        {
            const std::vector<std::uint8_t> two { (std::uint8_t) lead, (std::uint8_t) second };
            ASSERT_TRUE (judged_alike (two));

            for (auto third : tail_bytes)
            {
                auto three = two;
                three.push_back (third);
                ASSERT_TRUE (judged_alike (three));

                for (auto fourth : tail_bytes)
                {
                    auto four = three;
                    four.push_back (fourth);
                    ASSERT_TRUE (judged_alike (four));
                }
            }
        }
}

TEST (Utf8, TheEdgesOfEachForm)
{
    const struct
    {
        const char* what;
        std::string bytes;
        bool proper;
    } cases[] {
        { "nothing", "", true },
        { "ASCII, a zero among it", std::string ("a\0b", 3), true },
        { "the first and last of two bytes", "\xc2\x80\xdf\xbf", true },
        { "the first and last of three bytes", "\xe0\xa0\x80\xef\xbf\xbf", true },
        { "around the surrogates", "\xed\x9f\xbf\xee\x80\x80", true },
        { "the first and last of four bytes", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", true },
        { "'<' in two bytes", "\xc0\xbc", false },
        { "'<' in three bytes", "\xe0\x80\xbc", false },
        { "'<' in four bytes", "\xf0\x80\x80\xbc", false },
        { "the last overlong of three bytes", "\xe0\x9f\xbf", false },
        { "the last overlong of four bytes", "\xf0\x8f\xbf\xbf", false },
        { "the first surrogate", "\xed\xa0\x80", false },
        { "the last surrogate", "\xed\xbf\xbf", false },
        { "just beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a lead byte of nothing proper", "\xf5\x80\x80\x80", false },
        { "cut off at the end", "ab\xe2\x82", false },
        { "cut off by ASCII", "\xe2\x82" "a", false },
        { "a continuation byte alone", "a\x80", false },
        { "a byte that is never UTF-8", "\xff", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (utf8::is_proper (c.bytes), c.proper) << c.what;
}
