#pragma once

#include "processor/OrvessandreAudioProcessor.h"
#include "processor/Parameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** State documents from outside, as a host's state block or a preset file carries them: texts
    the instrument must refuse or clean, with what restoring each may change. The host-state
    and preset tests share the table, since both go through the same guarded reader. */
namespace state_documents
{
    /** A parameter child for note_0, whose unskewed whole-number range restores exactly. */
    inline juce::String note_param (const char* value)
    {
        return juce::String (R"(<PARAM id="note_0" value=")") + value + "\"/>";
    }

    /** Modulation data for the first partial of the first voice. */
    inline juce::String first_partial_data (const char* amp, const char* rate)
    {
        return juce::String (R"(<modulations_0 partial_amp_0=")") + amp + R"(" partial_mod_rate_0=")" + rate + "\"/>";
    }

    inline juce::String wrap (const juce::String& children)
    {
        return "<Orvessandre>" + children + "</Orvessandre>";
    }

    inline juce::MemoryBlock bytes (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** A note_0 setting of 72, padded with a comment to exactly num_bytes of text. */
    inline juce::String note_72_padded_to (size_t num_bytes)
    {
        const auto text = wrap (note_param ("72"));
        const auto padding = (int) num_bytes - text.length() - (int) std::strlen ("<!---->");
        return "<!--" + juce::String::repeatedString (" ", padding) + "-->" + text;
    }

    /** How long taking or refusing a hostile document may last. A reader that goes astray on
        one (a parse without bound, a search per attribute) takes seconds; when all is well each
        takes milliseconds, but over 100 ms in the sanitizer build on a loaded machine, so the
        bound leaves room for a slow CI machine. A hang is the per-test timeout's to catch. */
    constexpr std::chrono::milliseconds quick { 1000 };

    struct Case
    {
        const char* what;
        juce::MemoryBlock text;
        bool accepted = false;                                      // taken at all, cleaned
        std::optional<float> note = {};                             // note_0 afterwards, when not 60
        std::optional<std::pair<float, float>> first_partial = {};  // amplitude and rate afterwards
    };

    /** Each restored over note_0 = 60. The root tag's letter case counts on one path and not
        on the other, so it is left to each path's own tests. */
    inline std::vector<Case> hostile_cases()
    {
        // Far deeper than the parser's recursion could take on any thread's stack.
        constexpr int deep = 100000;
        const auto nested = juce::String::repeatedString ("<a>", deep) + note_param ("72")
                          + juce::String::repeatedString ("</a>", deep);

        // Nested within every other limit: the parser would descend once per level, and a few
        // hundred levels overflow a small host thread's stack.
        constexpr int too_deep = 300;
        const auto deep_nest = juce::String::repeatedString ("<a>", too_deep) + juce::String::repeatedString ("</a>", too_deep);

        // Each attribute name costs a search in the framework's pool of names.
        juce::String many_attributes ("<x");
        for (int i = 0; i < 5000; ++i)
            many_attributes << " a" << i << "=\"\"";
        many_attributes << "/>";

        const auto padding = "<!--" + juce::String::repeatedString (" ", 300 * 1024) + "-->";

        const unsigned char not_utf8[] { 0xc3, 0x28, 0xff, 0xfe };
        auto broken_text = bytes (wrap (note_param ("72")));
        broken_text.copyFrom (not_utf8, 14, sizeof (not_utf8));

        constexpr auto size_limit = OrvessandreAudioProcessor::max_state_document_bytes;

        // The attribute limit counts every attribute: these and note_0's two make 4,096.
        juce::String thousands_of_foreign_attributes ("<y");
        for (int i = 0; i < 4094; ++i)
            thousands_of_foreign_attributes << " a" << i << "=\"\"";
        thousands_of_foreign_attributes << "/>";

        // The element limit counts the root: 1,023 elements under it are the most taken.
        const auto params_before_the_last = [] (int count)
        {
            return juce::String::repeatedString (note_param ("30"), count) + note_param ("72");
        };

        auto up_to_a_zero = bytes (wrap (note_param ("72")));
        up_to_a_zero.append ("\0<unclosed", 10);

        // The framework's decoder reads these overlong forms as '<'; a check of the bytes reads text.
        const auto hidden_lt = [] (const char* overlong_lt, const std::string& after)
        {
            const auto text = std::string ("<Orvessandre>") + overlong_lt + after + "</Orvessandre>";
            return juce::MemoryBlock (text.data(), text.size());
        };
        std::string overlong_nesting;
        for (int i = 0; i < 61440; ++i)     // some 240 KB, inside the size limit
            overlong_nesting += "\xc0\xbc" "a>";

        juce::String foreign_root_attributes ("<Orvessandre");
        for (int i = 0; i < 4094; ++i)
            foreign_root_attributes << " a" << i << "=\"\"";
        foreign_root_attributes << ">" << note_param ("72") << "</Orvessandre>";

        return {
            { "no XML", bytes ("just words") },
            { "other root", bytes ("<Other>" + note_param ("72") + "</Other>") },
            { "not UTF-8", broken_text },
            { "a document type declaration", bytes (R"(<!DOCTYPE Orvessandre [<!ENTITY high "72">]>)" + wrap (note_param ("&high;"))) },
            { "elements nested thousands deep", bytes (wrap (nested)) },
            { "elements nested hundreds deep", bytes (wrap (note_param ("72") + deep_nest)) },
            { "thousands of attributes", bytes (wrap (note_param ("72") + many_attributes)) },
            { "more text than any state", bytes (wrap (note_param ("72") + padding)) },
            { "an entity the parser would look up", bytes (wrap (note_param ("7&two;2"))) },
            { "a CDATA section", bytes (wrap (note_param ("72") + "<![CDATA[<a>]]>")) },
            { "no modulations child", bytes (wrap (note_param ("60"))), true },
            { "modulations child without properties", bytes (wrap (note_param ("60") + "<modulations_0/>")), true },
            { "words for numbers", bytes (wrap (note_param ("loud") + first_partial_data ("half", "slow"))), true },
            { "not-a-number and infinity", bytes (wrap (note_param ("nan") + first_partial_data ("nan", "inf"))), true },
            { "hex and trailing junk", bytes (wrap (note_param ("0x10") + first_partial_data ("0.5x", "1e"))), true },
            { "huge numbers clamp to the top", bytes (wrap (note_param ("1e300") + first_partial_data ("1e300", "1e30"))),
              true, 84.0f, { { 1.0f, 0.2f } } },
            { "negative numbers clamp to the bottom", bytes (wrap (note_param ("-1e30") + first_partial_data ("-3", "-1"))),
              true, 24.0f, { { 0.0f, 0.0001f } } },
            { "in range is taken as it is", bytes (wrap (note_param ("60") + first_partial_data ("0.125", "0.0625"))),
              true, {}, { { 0.125f, 0.0625f } } },

            // The parser goes round for ever on a processing instruction followed by text; the
            // XML declaration is the only one taken, and only first.
            { "an instruction followed by text", bytes ("<Orvessandre><?a?>x</Orvessandre>") },
            { "an instruction among the parameters", bytes (wrap (note_param ("72") + "<?a?>")) },
            { "a declaration after a blank", bytes (" <?xml version=\"1.0\"?>" + wrap (note_param ("72"))) },
            { "a leading declaration", bytes ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + wrap (note_param ("72"))),
              true, 72.0f },

            // Where a tag breaks off, the parser reads on from there as text: what follows must
            // not hide an instruction or deep nesting from the walk that bounds the parser.
            { "a stray quote in a tag", bytes (wrap (note_param ("72") + R"(<a "<?a?>y"/>)")) },
            { "an unquoted value", bytes (wrap (note_param ("72") + R"(<a b=x"<?a?>y"/>)")) },
            { "an unquoted value before deep nesting",
              bytes (wrap (note_param ("72") + R"(<a b=x")" + juce::String::repeatedString ("<a>", deep) + "\"/>")) },
            { "a name beyond ASCII", bytes (wrap (note_param ("72") + juce::String (juce::CharPointer_UTF8 ("<a b\xc3\xa9=\"1\"/>")))) },
            { "an unquoted value before an instruction", bytes (wrap (note_param ("72") + "<a b=x<?a?>x/>y")) },
            { "a name beyond ASCII before an instruction",
              bytes (wrap (note_param ("72") + juce::String (juce::CharPointer_UTF8 ("<a b\xc3\xa9=\"<?a?>y\"/>")))) },
            { "an unquoted value in a closed element before an instruction", bytes (wrap (note_param ("72") + "<a b=x<?a?>y></a>")) },
            { "a control character in a tag before an instruction", bytes (wrap (note_param ("72") + "<a\x01" "b=\"<?x?>y\"/>")) },

            // Markup hidden in an overlong form: the parser decodes it, a check of the bytes would not.
            { "an overlong '<' hides an instruction", hidden_lt ("\xc0\xbc", "?a?>x") },
            { "an overlong '<' of three bytes hides an instruction", hidden_lt ("\xe0\x80\xbc", "?a?>x") },
            { "an overlong '<' of four bytes hides an instruction", hidden_lt ("\xf0\x80\x80\xbc", "?a?>x") },
            { "overlong '<'s hide deep nesting", hidden_lt ("", overlong_nesting) },
            { "an overlong '<' hides a CDATA section", hidden_lt ("", note_param ("72").toStdString() + "\xc0\xbc![CDATA[x]]>") },

            // The framework's conversion overflows on exponents of ten digits or more.
            { "exponents no float has", bytes (wrap (note_param ("1e4294967296") + first_partial_data ("1e-4294967296", "2e99999"))),
              true },
            { "leading zeros of an exponent do not count", bytes (wrap (note_param ("1e000000000300"))), true, 84.0f },
            { "an exponent of four digits leaves the setting", bytes (wrap (note_param ("1e-1000"))), true },

            // As the framework takes a state: a parameter without a value goes to its default.
            { "a parameter without a value", bytes (wrap (R"(<PARAM id="note_0"/>)")), true, 48.0f },
            { "blanks around '='", bytes (wrap (R"(<PARAM id = "note_0" value= '72'/>)")), true, 72.0f },

            // An attribute named twice would play one copy and save the other.
            { "a value named twice", bytes (wrap (R"(<PARAM id="note_0" value="72" value="30"/>)")) },
            { "an id named twice", bytes (wrap (R"(<PARAM id="note_0" id="drive" value="12"/>)")) },
            { "a value named twice through base64", bytes (wrap (R"(<PARAM id="note_0" value="72" base64:value=")"
                                                                  + juce::MemoryBlock ("30", 2).toBase64Encoding() + "\"/>")) },
            { "an attribute named twice anywhere", bytes (wrap (note_param ("72") + R"(<y a="1" a="2"/>)")) },

            // Whatever is taken saves and loads again: only what the instrument uses is kept.
            { "a parameter named twice: the last counts", bytes (wrap (params_before_the_last (1))), true, 72.0f },
            { "a thousand foreign children", bytes (wrap (note_param ("72") + juce::String::repeatedString ("<y/>", 1000))),
              true, 72.0f },
            { "thousands of foreign attributes", bytes (wrap (note_param ("72") + thousands_of_foreign_attributes)),
              true, 72.0f },
            { "foreign attributes on the root", bytes (foreign_root_attributes), true, 72.0f },
            { "1,023 elements under the root", bytes (wrap (params_before_the_last (1022))), true, 72.0f },
            { "1,024 elements under the root", bytes (wrap (params_before_the_last (1023))) },
            { "nested to the depth limit", bytes (wrap (note_param ("72") + juce::String::repeatedString ("<a>", 15)
                                                        + juce::String::repeatedString ("</a>", 15))), true, 72.0f },
            { "closing tags give their depth back", bytes (wrap (note_param ("72") + juce::String::repeatedString ("<a></a>", 40))),
              true, 72.0f },
            { "text of exactly the size limit", bytes (note_72_padded_to (size_limit)), true, 72.0f },
            { "text one byte over the size limit", bytes (note_72_padded_to (size_limit + 1)) },
            { "text ends at the first zero", up_to_a_zero, true, 72.0f },
        };
    }

    /** Changes the parameters and modulation data a processor had to what restoring c leaves. */
    inline void expect_restored (const Case& c, std::array<float, num_parameters>& parameters,
                                 std::vector<float>& modulation_data)
    {
        if (c.note)
            parameters[(size_t) parameter_slot::note_0] = *c.note;

        if (c.first_partial)
        {
            modulation_data[0] = c.first_partial->first;
            modulation_data[1] = c.first_partial->second;
        }
    }
}
