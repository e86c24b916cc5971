#pragma once

#include <string_view>

/** The check that XML text from outside goes through before the framework's parser sees it:
    the parser recurses once per nesting level, slows with the square of the attribute count and
    expands declared entities without bound, so the text's shape is walked and bounded first. */
namespace xml_shape
{
    /** Whether the text stays inside the element, attribute and nesting limits and holds
        nothing the parser could read differently from the walk (see the definition). */
    bool has_safe_shape (std::string_view text);
}
