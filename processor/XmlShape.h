#pragma once

#include <string_view>

/** The check that XML text from outside goes through before the framework's parser sees it:
    the parser recurses once per nesting level, slows with the square of the attribute count and
    expands declared entities without bound, so the text's shape is walked and bounded first. */
namespace xml_shape
{
    /** How much a document of one kind may hold; each kind sets its own. */
    struct Limits
    {
        int most_elements;
        int most_attributes;
        int deepest_nesting;
    };

    // A state as this instrument writes it is some 8.5 KB: thirty elements two deep with about
    // 240 attributes. These limits leave ample room for hand-edited files and keep the parser
    // far from what hurts it: it descends once per nesting level on the caller's stack, and the
    // framework pools attribute names in a sorted table, so restoring costs the square of their
    // number.
    constexpr Limits state_limits { 1024, 4096, 16 };

    /** Whether the text stays inside the limits and holds nothing the parser could read
        differently from the walk (see the definition). */
    bool has_safe_shape (std::string_view text, const Limits& limits);
}
