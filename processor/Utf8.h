#pragma once

#include <string_view>

namespace utf8
{
    /** Whether the bytes are UTF-8 in its one proper form: each character in the shortest
        sequence that encodes it, none of them a surrogate or beyond U+10FFFF, no sequence cut
        off and no continuation byte on its own.

        The framework's decoder is lenient: it takes the overlong "C0 BC" for '<', and keeps
        bytes that are no UTF-8 as characters of its own. A check that reads bytes then sees
        other text than the code that reads the decoded characters. Only in the proper form does
        every ASCII character stand for itself and every other byte belong to a character beyond
        ASCII, so that both read the same. */
    bool is_proper (std::string_view bytes);
}
