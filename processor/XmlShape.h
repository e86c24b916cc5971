#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

/** The one way XML text from outside reaches the framework's parser: host states, preset files
    and the preferences file all go through check() first.

    Why: the framework's parser trusts its input. It recurses once per nesting level on the
    caller's stack, slows with the square of the attribute count, expands declared entities into
    each other without bound, and goes round for ever on a processing instruction followed by
    text. It seeks the end of a value anew for each entity it appends there, so a value made of
    entities costs the square of its length: some 0.1 s for 256 KB of "x&lt;", the most the
    byte limit lets through. It decodes UTF-8 leniently, so bytes can stand for markup that a
    byte-wise check never sees. And where it meets a tag it cannot read whole (a stray quote, a
    value without quotes), it gives up on the tag and reads on from there as text, out of step
    with anything that read the tag otherwise.

    The contract: check() takes a text only when the parser, handed that text as a string, will
    read exactly what the walk read (the same elements, attributes and depth) and nothing else,
    so the limits the walk enforced bound the parser too. The instrument hands the parser only
    such strings. The framework's own reading of a file or stream is another reader, which this
    does not cover: it reads the whole stream first, however long, decodes it by a UTF-16 byte
    order mark where it finds one, and reads the file anew each time; a caller that lets it
    read a file sees to that itself. The walk takes a strict subset of XML, in the parser's own
    grammar:

    - the text ends at its first zero byte, as it does for the parser;
    - it is UTF-8 in its one proper form (see utf8::is_proper), so every '<', '"' or '&' the
      parser decodes is that byte in the text;
    - an XML declaration only at the very start; then blanks and comments; then the root
      element, where a parse of the text ends: neither it nor the walk (but for the UTF-8)
      reads what follows;
    - tags of ASCII names and attributes name="value" or name='value', blanks allowed around
      the '='; every element closed; markup beyond that is refused: processing instructions,
      document type declarations, CDATA sections, anything else inside a tag;
    - entities only &amp; &quot; &apos; &lt; &gt; and character references (&#n; &#xh;) to a
      character, written in as many digits as the parser reads;
    - at most the given bytes, elements, attributes (all elements together) and nesting levels.

    What the instrument writes is always inside: one element per line or all on one line, with
    the framework's own escapes. */
namespace xml_shape
{
    /** How much a document of one kind may hold; each kind sets its own. */
    struct Limits
    {
        size_t most_bytes;
        int most_elements;
        int most_attributes;
        int deepest_nesting;
    };

    // A state as this instrument writes it is some 8.5 KB: thirty elements two deep with about
    // 240 attributes. These limits leave ample room for hand-edited files and keep the parser
    // far from what hurts it: it descends once per nesting level on the caller's stack, and the
    // framework pools attribute names in a sorted table, so restoring costs the square of their
    // number.
    constexpr Limits state_limits { 256 * 1024, 1024, 4096, 16 };

    /** A text the walk took, and what it found there. */
    struct Shape
    {
        /** The bytes up to the first zero: what the parser is to be handed, and all it reads. */
        std::string_view text;

        int elements = 0;     // tags opened, the root included
        int attributes = 0;   // in all elements together
        int depth = 0;        // the deepest nesting; the root alone is 1
    };

    /** The shape of bytes from outside, or nothing when they may not reach the parser: more
        bytes than the limits allow (counted before the first zero too), or any of what the
        contract above refuses. */
    std::optional<Shape> check (std::string_view bytes, const Limits& limits);
}
