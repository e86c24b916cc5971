#include "processor/XmlShape.h"

namespace
{
    bool starts_with (std::string_view text, std::string_view prefix)
    {
        return text.substr (0, prefix.size()) == prefix;
    }

    /** The blanks the parser skips between the parts of a tag. */
    bool is_blank (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

    bool is_name_character (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** Whether text opens with the XML declaration: "<?xml" and a blank. */
    bool starts_with_xml_declaration (std::string_view text)
    {
        constexpr std::string_view opening { "<?xml" };
        return starts_with (text, opening) && text.size() > opening.size()
               && is_blank (text[opening.size()]);
    }

    /** Whether an '&' at the start of text begins one of the entities the parser expands into a
        single character. Any other name would make it search for the next ';' wherever that is,
        past quotes and tags, out of step with the walk below. */
    bool is_character_entity (std::string_view text)
    {
        for (const std::string_view named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (starts_with (text, named))
                return true;

        const bool hex = starts_with (text, "&#x");
        size_t i = hex ? 3 : 2;
        if (! hex && ! starts_with (text, "&#"))
            return false;

        const auto is_digit = [hex] (char c)
        {
            return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        };

        const auto first_digit = i;
        while (i < text.size() && is_digit (text[i]))
            ++i;

        return i > first_digit && i < text.size() && text[i] == ';';
    }
}

namespace xml_shape
{
    /** Walks the text as the parser will and says whether it stays inside the given limits.
        Stricter than the parser, so that the two never disagree on where a tag ends: tags the
        parser would not read whole (markup, stray quotes or unquoted values inside them), CDATA
        sections, document type declarations (whose entities the parser expands each into the
        next without bound), processing instructions other than a leading XML declaration and
        entities other than single characters are refused. */
    bool has_safe_shape (std::string_view text, const Limits& limits)
    {
        const auto [most_elements, most_attributes, deepest_nesting] = limits;
        int depth = 0, elements = 0, attributes = 0;
        size_t i = 0;

        const auto skip_past = [&] (std::string_view terminator)
        {
            const auto found = text.find (terminator, i);
            i = found == std::string_view::npos ? text.size() : found + terminator.size();
            return found != std::string_view::npos;
        };

        const auto entity_is_safe = [&] { return text[i] != '&' || is_character_entity (text.substr (i)); };

        const auto skip_blanks = [&]
        {
            while (i < text.size() && is_blank (text[i]))
                ++i;
        };

        // A tag or attribute name, in the characters the parser takes for one. Letters beyond
        // ASCII count for it as the locale says, so they are not taken here at all.
        const auto skip_name = [&]
        {
            const auto first = i;
            while (i < text.size() && is_name_character (text[i]))
                ++i;
            return i > first;
        };

        // The XML declaration, which files start with, is the one processing instruction taken,
        // and only where it belongs: first, before anything else.
        if (starts_with_xml_declaration (text) && ! skip_past ("?>"))
            return false;

        while (i < text.size())
        {
            const auto rest = text.substr (i);

            if (rest[0] != '<')
            {
                if (! entity_is_safe())
                    return false;
                ++i;
                continue;
            }

            if (starts_with (rest, "<!--"))
            {
                i += 4;
                if (! skip_past ("-->"))
                    return false;
                continue;
            }

            // Processing instructions other than the declaration, and document type
            // declarations: the parser loops for ever on an instruction followed by text.
            if (starts_with (rest, "<?") || starts_with (rest, "<!"))
                return false;

            if (starts_with (rest, "</"))
            {
                if (--depth < 0 || ! skip_past (">"))
                    return false;
                continue;
            }

            // An opening tag, read as the parser reads one: a name, then attributes of the form
            // name="value" or name='value', then ">" or "/>". Anything else is refused: where the
            // parser meets it, it gives up on the tag and reads on from there as text, and the
            // walk would no longer know where it stands.
            if (++elements > most_elements || ++depth > deepest_nesting)
                return false;

            ++i;
            if (! skip_name())
                return false;

            for (;;)
            {
                skip_blanks();
                if (i >= text.size())
                    return false;

                if (text[i] == '>')
                {
                    ++i;
                    break;
                }

                if (starts_with (text.substr (i), "/>"))
                {
                    i += 2;
                    --depth;
                    break;
                }

                if (! skip_name())
                    return false;

                skip_blanks();
                if (i >= text.size() || text[i] != '=')
                    return false;

                ++i;
                skip_blanks();
                if (i >= text.size() || (text[i] != '"' && text[i] != '\'') || ++attributes > most_attributes)
                    return false;

                const char quote = text[i];
                for (++i; i < text.size() && text[i] != quote; ++i)
                    if (! entity_is_safe())
                        return false;

                if (i >= text.size())
                    return false;
                ++i;
            }
        }

        return true;
    }
}
