/*
 * Tests xml_shape::check, which walks XML text under a set of limits. It returns the element,
 * attribute and depth counts with the text it took, or nothing when it refuses. Each taken text is
 * parsed again with juce::parseXML, and the parsed tree must show the same counts. This shows the
 * walk only takes what the framework parser reads the same way. One test covers which syntax is
 * taken; the other pushes each limit by one.
 */
#include "processor/XmlShape.h"
#include "support/ParsedShape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
    // The counts the walk is expected to report for a text it takes.
    struct Counts
    {
        int elements, attributes, depth;
    };

    struct Case
    {
        const char* what;
        std::string text;
        std::optional<Counts> taken;     // nothing: refused
    };

    // Small enough for short texts to reach each limit.
    constexpr xml_shape::Limits small { 64, 3, 3, 2 };

    void expect_judged (const Case& c, const xml_shape::Limits& limits)
    {
        SCOPED_TRACE (c.what);
        const auto shape = xml_shape::check (c.text, limits);
        // ASSERT rather than EXPECT, because the lines after dereference both optionals.
        ASSERT_EQ (shape.has_value(), c.taken.has_value());

        if (! shape)
            return;

        EXPECT_EQ (shape->elements, c.taken->elements);
        EXPECT_EQ (shape->attributes, c.taken->attributes);
        EXPECT_EQ (shape->depth, c.taken->depth);

        // What the walk took, the parser reads the same.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (shape->text.data(), (int) shape->text.size()));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (parsed_shape::same_counts (parsed_shape::of (*xml), *shape)) << parsed_shape::describe (parsed_shape::of (*xml));
    }
}

// Every case runs under the limits used for saved state.
TEST (XmlShape, TakesTheSubsetBothReadAlikeAndNothingElse)
{
    const Case cases[] {
        // Taken, as the instrument and the framework write documents, and as people edit them.
        { "one element", "<a/>", Counts { 1, 0, 1 } },
        { "a declaration, lines and indentation",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<a>\n  <b c=\"1\" d='2'/>\n  <b><e/></b>\n</a>\n", Counts { 4, 2, 3 } },
        { "comments around and inside the root", "<!-- x --> <a><!-- <b> --></a> <!-- y -->", Counts { 1, 0, 1 } },
        { "blanks around '='", "<a b = \"1\" c\t=\n'2'/>", Counts { 1, 2, 1 } },
        { "markup characters inside values and text", "<a b=\"<c/>\" d='\"'>x > y</a>", Counts { 1, 2, 1 } },
        { "characters beyond ASCII in values and text", "<a b=\"\xc3\xa9\">\xf0\x9d\x84\x9e</a>", Counts { 1, 1, 1 } },
        { "the framework's escapes", "<a b=\"&amp;&quot;&apos;&lt;&gt;&#10;&#233;\">&#x1F600;</a>", Counts { 1, 1, 1 } },
        { "references at the parser's digit counts and the last character",
          "<a b=\"&#000000000065;&#x00000041;&#x10FFFF;&#1114111;\"/>", Counts { 1, 1, 1 } },
        { "the text ends at the first zero", std::string ("<a/>\0<", 6), Counts { 1, 0, 1 } },
        { "what follows the root is read by neither", "<a/> x <b><?c?>y", Counts { 1, 0, 1 } },

        // Refused: what is no single element, and what the parser would read otherwise.
        { "nothing", "", std::nullopt },
        { "only a comment", "<!-- a -->", std::nullopt },
        { "text before the root", "x<a/>", std::nullopt },
        { "an unclosed root", "<a><b/>", std::nullopt },
        { "a zero before the root is closed", std::string ("<a>\0</a>", 8), std::nullopt },
        { "a declaration after a blank", " <?xml version=\"1.0\"?><a/>", std::nullopt },
        { "an instruction", "<a><?b?>x</a>", std::nullopt },
        { "a document type", "<!DOCTYPE a><a/>", std::nullopt },
        { "a CDATA section", "<a><![CDATA[x]]></a>", std::nullopt },
        { "a comment left open", "<a><!-- </a>", std::nullopt },
        { "a value left open", "<a b=\"/>", std::nullopt },
        { "a tag left open", "<a", std::nullopt },
        { "an unquoted value", "<a b=x/>", std::nullopt },
        { "an unquoted value before '>'", "<a b=x></a>", std::nullopt },
        { "a control character where a blank may stand", "<a\x01" "b=\"1\"/>", std::nullopt },
        { "a stray quote", "<a \"b\"/>", std::nullopt },
        { "a name beyond ASCII", "<a b\xc3\xa9=\"1\"/>", std::nullopt },
        { "a blank after '<'", "< a/>", std::nullopt },
        { "a closing tag left open", "<a></a", std::nullopt },
        { "an entity of a name", "<a>&b;</a>", std::nullopt },
        { "an entity without ';'", "<a>&amp</a>", std::nullopt },
        { "a reference to nothing", "<a b=\"&#0;\"/>", std::nullopt },
        { "a reference to a surrogate", "<a b=\"&#xD800;\"/>", std::nullopt },
        { "a reference beyond the last character", "<a b=\"&#x110000;\"/>", std::nullopt },
        { "a reference of more hex digits than the parser reads", "<a b=\"&#x000000041;\"/>", std::nullopt },
        { "a reference of more decimal digits than the parser reads", "<a b=\"&#0000000000065;\"/>", std::nullopt },
        { "a reference without digits", "<a b=\"&#x;\"/>", std::nullopt },
        { "an overlong '<'", "<a>\xc0\xbc?b?>x</a>", std::nullopt },
        { "an overlong '\"' in a value", "<a b=\"\xe0\x80\xa2/>\"/>", std::nullopt },
        { "a surrogate in a value", "<a b=\"\xed\xa0\x80\"/>", std::nullopt },
    };

    for (const auto& c : cases)
        expect_judged (c, xml_shape::state_limits);
}

TEST (XmlShape, EachLimitTakesItsOwnCountAndNoMore)
{
    // Two elements, three attributes and depth two, kept under most_bytes so blanks can pad it up
    // to the limit.
    const std::string at_every_limit = "<a b='' c=''><d e=''/></a>";
    ASSERT_LT (at_every_limit.size(), small.most_bytes);

    // Padding after the root up to exactly most_bytes is still taken. One byte more is refused,
    // even a zero that ends the text, so the size counts every byte of the string. Sibling
    // elements each close before the next opens, so three of them stay at depth two.
    const Case cases[] {
        { "at every limit", at_every_limit, Counts { 2, 3, 2 } },
        { "at the size limit", at_every_limit + std::string (small.most_bytes - at_every_limit.size(), ' '), Counts { 2, 3, 2 } },
        { "a byte over the size limit, past a zero",
          at_every_limit + '\0' + std::string (small.most_bytes - at_every_limit.size(), ' '), std::nullopt },
        { "an element over", "<a b='' c=''><d e=''/><f/><g/></a>", std::nullopt },
        { "an attribute over", "<a b='' c=''><d e='' f=''/></a>", std::nullopt },
        { "a level over", "<a><d><e/></d></a>", std::nullopt },
        { "closed elements give their depth back", "<a><d/><d></d></a>", Counts { 3, 0, 2 } },
    };

    for (const auto& c : cases)
        expect_judged (c, small);
}
