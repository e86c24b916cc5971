// Holds the shape walk to what the framework's parser reads. Every text the walk takes must
// parse, in both the ways the instrument hands text to the parser, into exactly the elements,
// attributes and depth the walk counted; any disagreement aborts, whether or not the parser
// would have gone astray on it. No processor is built, so inputs run by the thousand a second.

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

    void expect_read_as_walked (std::unique_ptr<juce::XmlElement> xml, const xml_shape::Shape& shape, const char* how)
    {
        if (xml == nullptr)
            fail (juce::String ("the parser refused, ") + how + ", a text the walk took");

        const auto parsed = parsed_shape::of (*xml);
        if (! parsed_shape::same_counts (parsed, shape))
            fail (juce::String ("the parser read ") + parsed_shape::describe (parsed) + ", " + how + "; the walk counted "
                  + parsed_shape::describe (shape));
    }

    bool inside (const xml_shape::Shape& shape, const xml_shape::Limits& limits)
    {
        return shape.elements <= limits.most_elements && shape.attributes <= limits.most_attributes
               && shape.depth <= limits.deepest_nesting;
    }

    /** The framework's file reader, as the preferences file is read: the raw bytes, zero and all,
        decoded by the parser itself with no string built first. */
    struct BytesSource : juce::InputSource
    {
        explicit BytesSource (std::string_view file_bytes) : bytes (file_bytes) {}

        juce::InputStream* createInputStream() override { return new juce::MemoryInputStream (bytes.data(), bytes.size(), false); }
        juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
        juce::int64 hashCode() const override { return 0; }

        const std::string_view bytes;
    };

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

    // As states and presets are read: a string of the text up to its zero.
    expect_read_as_walked (juce::parseXML (juce::String::fromUTF8 (shape->text.data(), (int) shape->text.size())), *shape,
                           "from a string");

    // As the preferences file is read: the whole file.
    juce::XmlDocument document { juce::String() };
    document.setInputSource (new BytesSource (bytes));
    expect_read_as_walked (document.getDocumentElement(), *shape, "as a file");

    return 0;
}
