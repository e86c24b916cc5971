#include "processor/XmlShape.h"

#include "processor/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace
{
    bool starts_with (std::string_view text, std::string_view prefix)
    {
        return text.substr (0, prefix.size()) == prefix;
    }

    /** The blanks the parser skips between the parts of a tag. It also takes what the locale
        calls a space beyond these; the walk does not, so such a character is refused there. */
    bool is_blank (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    /** The characters of a name, as the parser's table has them for ASCII. Beyond ASCII it asks
        the locale, so no such character is taken here at all. */
    bool is_name_character (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool is_decimal_digit (char c) { return c >= '0' && c <= '9'; }

    int hex_digit_value (char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The parser reads at most this many digits of a character reference; past them it gives up
    // on the reference half-way and reads on from wherever it stopped.
    constexpr int most_hex_digits = 8;
    constexpr int most_decimal_digits = 12;

    constexpr std::uint32_t last_character = 0x10ffff;
    constexpr std::uint32_t first_surrogate = 0xd800, last_surrogate = 0xdfff;

    /** Whether a character reference names a character a proper text could hold: no zero, which
        would end the text, no surrogate and nothing beyond the last character. */
    bool is_character (std::uint64_t code)
    {
        return code != 0 && code <= last_character && (code < first_surrogate || code > last_surrogate);
    }

    /** The length of the entity at the start of text when it is one the parser expands into a
        single character; 0 otherwise. Any other name would make the parser search for the next
        ';' wherever that is, past quotes and tags, out of step with the walk. */
    size_t character_entity_length (std::string_view text)
    {
        for (const std::string_view named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (starts_with (text, named))
                return named.size();

        const bool hex = starts_with (text, "&#x");
        if (! hex && ! starts_with (text, "&#"))
            return 0;

        const auto base = hex ? 16u : 10u;
        const auto most_digits = hex ? most_hex_digits : most_decimal_digits;
        const auto first_digit = hex ? size_t (3) : size_t (2);
        std::uint64_t code = 0;
        size_t i = first_digit;

        for (; i < text.size() && i - first_digit < (size_t) most_digits; ++i)
        {
            const int digit = hex ? hex_digit_value (text[i]) : (is_decimal_digit (text[i]) ? text[i] - '0' : -1);
            if (digit < 0)
                break;
            code = code * base + (std::uint64_t) digit;
        }

        if (i == first_digit || i >= text.size() || text[i] != ';' || ! is_character (code))
            return 0;

        return i + 1;
    }

    /** One pass over the text, in the order the parser reads it. Each step returns false as soon
        as the text leaves the subset both read alike, or a limit is passed. */
    class Walk
    {
    public:
        Walk (std::string_view text_to_walk, const xml_shape::Limits& limits_to_keep)
            : text (text_to_walk), limits (limits_to_keep) {}

        std::optional<xml_shape::Shape> document()
        {
            // The XML declaration is the one processing instruction taken, and only where it
            // belongs: first, before anything else.
            if (starts_with_xml_declaration() && ! skip_past ("?>"))
                return {};

            if (! skip_blanks_and_comments() || ! starts_with_here ("<") || ! root_element())
                return {};

            // The parser stops at the end of the root: what follows is read by neither.
            return shape;
        }

    private:
        bool at_end() const { return i >= text.size(); }
        bool starts_with_here (std::string_view prefix) const { return starts_with (text.substr (i), prefix); }

        bool starts_with_xml_declaration() const
        {
            constexpr std::string_view opening { "<?xml" };
            return starts_with (text, opening) && text.size() > opening.size() && is_blank (text[opening.size()]);
        }

        /** Moves past the next terminator; false, at the end, when there is none. */
        bool skip_past (std::string_view terminator)
        {
            const auto found = text.find (terminator, i);
            i = found == std::string_view::npos ? text.size() : found + terminator.size();
            return found != std::string_view::npos;
        }

        void skip_blanks()
        {
            while (! at_end() && is_blank (text[i]))
                ++i;
        }

        /** A comment, which the parser skips to the first "-->" wherever it meets one, as here. */
        bool skip_comment()
        {
            i += std::string_view ("<!--").size();
            return skip_past ("-->");
        }

        /** What may stand before the root element. */
        bool skip_blanks_and_comments()
        {
            for (skip_blanks(); starts_with_here ("<!--"); skip_blanks())
                if (! skip_comment())
                    return false;
            return true;
        }

        /** A name, in the characters the parser takes for one. */
        bool skip_name()
        {
            const auto first = i;
            while (! at_end() && is_name_character (text[i]))
                ++i;
            return i > first;
        }

        /** A character of text or of a value: an '&' must begin an entity of one character. */
        bool skip_character()
        {
            if (text[i] != '&')
            {
                ++i;
                return true;
            }

            const auto length = character_entity_length (text.substr (i));
            i += length;
            return length > 0;
        }

        /** The root, with everything inside it, up to the tag that closes it. */
        bool root_element()
        {
            if (! start_tag())
                return false;

            while (depth > 0)
            {
                if (at_end())
                    return false;

                if (text[i] != '<')
                {
                    if (! skip_character())
                        return false;
                }
                else if (starts_with_here ("<!--"))
                {
                    if (! skip_comment())
                        return false;
                }
                else if (starts_with_here ("</"))
                {
                    // The parser takes the first '>' for the end of any closing tag.
                    if (! skip_past (">"))
                        return false;
                    --depth;
                }
                // Processing instructions, CDATA sections and document type declarations: the
                // parser loops for ever on an instruction followed by text.
                else if (starts_with_here ("<?") || starts_with_here ("<!"))
                {
                    return false;
                }
                else if (! start_tag())
                {
                    return false;
                }
            }

            return true;
        }

        /** An opening tag, read as the parser reads one: a name, then attributes of the form
            name="value" or name='value', then ">" or "/>". Anything else is refused: where the
            parser meets it, it gives up on the tag and reads on from there as text, and the walk
            would no longer know where it stands. */
        bool start_tag()
        {
            if (++shape.elements > limits.most_elements || ++depth > limits.deepest_nesting)
                return false;

            shape.depth = std::max (shape.depth, depth);

            ++i;
            if (! skip_name())
                return false;

            for (;;)
            {
                skip_blanks();
                if (at_end())
                    return false;

                if (text[i] == '>')
                {
                    ++i;
                    return true;
                }

                if (starts_with_here ("/>"))
                {
                    i += 2;
                    --depth;
                    return true;
                }

                if (! attribute())
                    return false;
            }
        }

        bool attribute()
        {
            if (! skip_name())
                return false;

            skip_blanks();
            if (at_end() || text[i] != '=')
                return false;

            ++i;
            skip_blanks();
            if (at_end() || (text[i] != '"' && text[i] != '\'') || ++shape.attributes > limits.most_attributes)
                return false;

            const char quote = text[i++];
            while (! at_end() && text[i] != quote)
                if (! skip_character())
                    return false;

            if (at_end())
                return false;

            ++i;
            return true;
        }

        const std::string_view text;
        const xml_shape::Limits limits;
        xml_shape::Shape shape { text };
        size_t i = 0;
        int depth = 0;
    };
}

namespace xml_shape
{
    std::optional<Shape> check (std::string_view bytes, const Limits& limits)
    {
        if (bytes.size() > limits.most_bytes)
            return {};

        // The parser's text ends at the first zero, so the walk's does too.
        const auto text = bytes.substr (0, std::min (bytes.find ('\0'), bytes.size()));

        if (! utf8::is_proper (text))
            return {};

        return Walk (text, limits).document();
    }
}
