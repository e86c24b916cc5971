// Holds the shape walk to what the framework's parser reads. Every text the walk takes must
// parse, as the instrument hands text to the parser, into exactly the elements, attributes and
// depth the walk counted; any disagreement aborts, whether or not the parser would have gone
// astray on it. Of a properties file the check takes, each value must also survive the parse
// the framework gives it again when it saves. No processor is built, so inputs run by the
// thousand a second.
//
// The instrument hands the parser only a string of the text the walk took, for host states,
// preset files and the preferences file alike: the framework never reads one of those files
// itself (see CheckedPropertiesFile), so its own reading of files in pieces is not held here.

#include "outsidefiles/CheckedPropertiesFile.h"
#include "processor/XmlShape.h"
#include "tests/support/ParsedShape.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
    [[noreturn]] void fail (const juce::String& what)
    {
        std::fprintf (stderr, "\nshape check failed: %s\n", what.toRawUTF8());
        std::abort();
    }

    // Limits small enough for short inputs to reach each of them.
    constexpr xml_shape::Limits small_limits { xml_shape::state_limits.most_bytes, 4, 8, 3 };

    void expect_read_as_walked (std::unique_ptr<juce::XmlElement> xml, const xml_shape::Shape& shape)
    {
        if (xml == nullptr)
            fail ("the parser refused a text the walk took");

        const auto parsed = parsed_shape::of (*xml);
        if (! parsed_shape::same_counts (parsed, shape))
            fail (juce::String ("the parser read ") + parsed_shape::describe (parsed) + "; the walk counted "
                  + parsed_shape::describe (shape));
    }

    bool inside (const xml_shape::Shape& shape, const xml_shape::Limits& limits)
    {
        return shape.elements <= limits.most_elements && shape.attributes <= limits.most_attributes
               && shape.depth <= limits.deepest_nesting;
    }

    /** The text the walk hands on must decode to proper characters that encode back to exactly
        its bytes: otherwise the parser reads other characters than the walk did. The framework
        keeps the bytes as they are in its string; decoding them to UTF-32 and encoding that
        again gives the characters' own form. */
    void expect_proper_text (std::string_view text)
    {
        const auto string = juce::String::fromUTF8 (text.data(), (int) text.size());
        const auto decoded = string.toUTF32();      // held by string

        for (auto p = decoded; ! p.isEmpty();)
        {
            const auto c = (uint32_t) p.getAndAdvance();
            if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                fail ("the walk took a text holding the character " + juce::String::toHexString ((juce::int64) c));
        }

        if (std::string_view (juce::String (decoded).toRawUTF8()) != text)
            fail ("the walk took a text whose characters are written otherwise");
    }

    /** Of a properties file the check takes, the framework parses every value once more as it
        saves, held as text or as an element: each must come back at once (a parser that goes
        astray on one ends the run in a timeout). */
    void parse_values_as_saving_does (std::string_view bytes)
    {
        const auto document = CheckedPropertiesFile::properties_document (bytes, small_limits);
        if (document == nullptr)
            return;

        const auto values = CheckedPropertiesFile::values_in (*document);
        for (const auto& value : values.getAllValues())
            juce::parseXML (value);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);

    const auto shape = xml_shape::check (bytes, xml_shape::state_limits);
    const auto small_shape = xml_shape::check (bytes, small_limits);

    if (small_shape && ! shape)
        fail ("larger limits refused what smaller ones took");

    if (! shape)
        return 0;

    if (! inside (*shape, xml_shape::state_limits))
        fail ("the walk took " + parsed_shape::describe (*shape) + ", beyond its limits");

    if (small_shape && ! (parsed_shape::same_counts (*small_shape, *shape) && inside (*small_shape, small_limits)))
        fail ("under smaller limits the walk counted " + parsed_shape::describe (*small_shape));

    expect_proper_text (shape->text);

    // A string of the text up to its zero.
    expect_read_as_walked (juce::parseXML (juce::String::fromUTF8 (shape->text.data(), (int) shape->text.size())), *shape);

    parse_values_as_saving_does (bytes);
    return 0;
}
