#include "processor/OrvessandreAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace
{
    // The host state block: magic, text length, the state as one line of UTF-8 XML, a zero.
    constexpr juce::uint32 state_block_magic = 0x21324356;
    constexpr int state_block_header_bytes = 8;
    constexpr int state_block_length_offset = 4;

    // The parser descends once per nested element, on the restoring thread's stack, and every
    // element begins with a '<' of its own. A state holds some thirty elements; a text with
    // more tags than this is none of ours, and one with thousands nested would overflow the
    // stack.
    constexpr std::ptrdiff_t most_tags = 1024;

    // Entities defined in a document type declaration are expanded by the parser, each into
    // the next, without bound; states are written without one.
    constexpr std::string_view document_type_declaration { "<!DOCTYPE" };

    const juce::Identifier parameter_type { "PARAM" };
    const juce::Identifier parameter_id_property { "id" };
    const juce::Identifier parameter_value_property { "value" };

    juce::Identifier modulations_type (size_t engine) { return "modulations_" + juce::String (engine); }
    juce::Identifier amp_property (int partial) { return "partial_amp_" + juce::String (partial); }
    juce::Identifier rate_property (int partial) { return "partial_mod_rate_" + juce::String (partial); }

    /** The framework writes an XML declaration into its state block; the block holds the bare
        element, so it is written here. */
    void write_state_block (const juce::XmlElement& xml, juce::MemoryBlock& destination)
    {
        const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        const auto text_bytes = text.getNumBytesAsUTF8();

        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) state_block_magic);
        out.writeInt ((int) text_bytes);
        out.write (text.toRawUTF8(), text_bytes);
        out.writeByte (0);
    }

    /** Whether the parser can take the text without running out of stack or memory. */
    bool is_safe_to_parse (const char* text, const char* end)
    {
        return std::search (text, end, document_type_declaration.begin(), document_type_declaration.end()) == end
            && std::count (text, end, '<') <= most_tags;
    }

    std::unique_ptr<juce::XmlElement> read_state_block (const void* data, int size)
    {
        if (data == nullptr || size <= state_block_header_bytes)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != state_block_magic)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + state_block_length_offset);
        if (length <= 0)
            return {};

        // Only the bytes present count, up to the first zero. Text that is no valid UTF-8 is
        // refused, since its decoding could run past the end of the block.
        const auto* text = bytes + state_block_header_bytes;
        const auto* text_end = std::find (text, text + std::min (size - state_block_header_bytes, length), '\0');
        const auto text_bytes = (int) (text_end - text);

        if (! juce::CharPointer_UTF8::isValidString (text, text_bytes) || ! is_safe_to_parse (text, text_end))
            return {};

        return juce::parseXML (juce::String::fromUTF8 (text, text_bytes));
    }

    bool is_digit (char c) { return c >= '0' && c <= '9'; }

    /** Skips a run of digits and says how many there were. */
    int skip_digits (const char*& p)
    {
        int count = 0;
        for (; is_digit (*p); ++p)
            ++count;
        return count;
    }

    /** A decimal number written out in full ("-6", "0.25", "1.5e-05"), or nothing: the
        framework's own conversion would read any other text as 0, or as inf or NaN. */
    std::optional<double> parse_decimal (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const char* p = trimmed.toRawUTF8();

        if (*p == '+' || *p == '-')
            ++p;

        int digits = skip_digits (p);
        if (*p == '.')
            digits += skip_digits (++p);

        if (digits == 0)
            return {};

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '+' || *p == '-')
                ++p;

            if (skip_digits (p) == 0)
                return {};
        }

        if (*p != '\0')
            return {};

        return trimmed.getDoubleValue();
    }

    /** A property's value when it is a finite number; nothing when it is missing or anything
        else. */
    std::optional<double> read_number (const juce::ValueTree& tree, const juce::Identifier& property)
    {
        const auto* value = tree.getPropertyPointer (property);
        if (value == nullptr)
            return {};

        std::optional<double> number;
        if (value->isString())
            number = parse_decimal (value->toString());
        else if (value->isDouble() || value->isInt() || value->isInt64())
            number = (double) *value;

        if (number && std::isfinite (*number))
            return number;

        return {};
    }
}

void OrvessandreAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameter_state.copyState();
    add_modulations_data_to_valuetree (tree);

    if (const auto xml = tree.createXml())
        write_state_block (*xml, destData);
}

void OrvessandreAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = read_state_block (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    // Case counts here, unlike for preset files.
    if (tree.getType() != juce::Identifier (state_type))
        return;

    // The engines take the new modulation data first, then the parameters follow.
    restore_modulations_data_and_purge_valuetree (tree);
    keep_parameter_values_numeric (tree);
    parameter_state.replaceState (tree);
}

void OrvessandreAudioProcessor::add_modulations_data_to_valuetree (juce::ValueTree& tree)
{
    for (size_t e = 0; e < drone_engines.size(); ++e)
    {
        juce::ValueTree modulations (modulations_type (e));

        // All partials, active or not, so that changing the harmonic count later brings back
        // the same drift.
        for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
        {
            const auto& partial = drone_engines[e]->partials[(size_t) k];
            modulations.setProperty (amp_property (k), (double) partial.amp.load(), nullptr);
            modulations.setProperty (rate_property (k), (double) partial.get_mod_rate(), nullptr);
        }

        tree.appendChild (modulations, nullptr);
    }
}

void OrvessandreAudioProcessor::restore_modulations_data_and_purge_valuetree (juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> found;

    for (size_t e = 0; e < drone_engines.size(); ++e)
    {
        const auto modulations = tree.getChildWithName (modulations_type (e));
        if (! modulations.isValid())
            continue;

        for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
        {
            auto& partial = drone_engines[e]->partials[(size_t) k];

            // A level above 1 or a rate outside the modulator's range could only come from a
            // damaged or foreign state; what this instrument writes is always inside.
            if (const auto amp = read_number (modulations, amp_property (k)))
                partial.amp.store ((float) juce::jlimit (0.0, 1.0, *amp));

            if (const auto rate = read_number (modulations, rate_property (k)))
                partial.set_mod_rate ((float) juce::jlimit ((double) partial.mod_rate_range.start,
                                                            (double) partial.mod_rate_range.end,
                                                            *rate));
        }

        found.push_back (modulations);
    }

    for (const auto& child : found)
        tree.removeChild (child, nullptr);
}

void OrvessandreAudioProcessor::keep_parameter_values_numeric (juce::ValueTree& tree) const
{
    for (auto child : tree)
    {
        if (! child.hasType (parameter_type) || ! child.hasProperty (parameter_value_property)
            || read_number (child, parameter_value_property))
            continue;

        const auto id = child.getProperty (parameter_id_property).toString();

        for (size_t slot = 0; slot < parameter_ids.size(); ++slot)
            if (parameter_ids[slot] == id)
                child.setProperty (parameter_value_property, parameter_values[slot]->load(), nullptr);
    }
}
