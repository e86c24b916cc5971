#include "processor/OrvessandreAudioProcessor.h"
#include "processor/XmlShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
    // The host state block: magic, text length, the state as one line of UTF-8 XML, a zero.
    constexpr juce::uint32 state_block_magic = 0x21324356;
    constexpr size_t state_block_header_bytes = 8;
    constexpr int state_block_length_offset = 4;

    // The most significant digits a number's exponent may have: a double's never needs more.
    constexpr int most_exponent_digits = 3;

    const juce::Identifier parameter_type { "PARAM" };
    const juce::Identifier parameter_id_property { "id" };
    const juce::Identifier parameter_value_property { "value" };

    constexpr const char* modulations_prefix = "modulations_";

    juce::Identifier modulations_type (size_t engine) { return modulations_prefix + juce::String (engine); }
    juce::Identifier amp_property (int partial) { return "partial_amp_" + juce::String (partial); }
    juce::Identifier rate_property (int partial) { return "partial_mod_rate_" + juce::String (partial); }

    bool is_modulations_child (const juce::ValueTree& child)
    {
        return child.getType().toString().startsWith (modulations_prefix);
    }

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

    /** The text of a host state block: the bytes present after the header, at most as many as
        the length field says. Nothing when the header is not ours. */
    std::optional<std::string_view> state_block_text (const void* data, int size)
    {
        if (data == nullptr || size <= (int) state_block_header_bytes)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != state_block_magic)
            return {};

        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + state_block_length_offset);
        if (length <= 0)
            return {};

        return std::string_view (bytes + state_block_header_bytes,
                                 (size_t) std::min (size - (int) state_block_header_bytes, length));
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

            const char* exponent = p;
            if (skip_digits (p) == 0)
                return {};

            // The framework's conversion gathers the exponent in an int, which more digits
            // overflow. A double needs three at most, so more can only be a damaged or
            // hostile number, refused like infinity.
            while (*exponent == '0' && exponent + 1 < p)
                ++exponent;
            if (p - exponent > most_exponent_digits)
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

    /** A partial's amplitude as the tree holds it, inside 0..1; nothing when it is no number.
        A level above 1 or a rate outside the modulator's range could only come from a damaged or
        foreign state; what this instrument writes is always inside. */
    std::optional<double> read_amp (const juce::ValueTree& modulations, int partial)
    {
        if (const auto amp = read_number (modulations, amp_property (partial)))
            return juce::jlimit (0.0, 1.0, *amp);
        return {};
    }

    std::optional<double> read_rate (const juce::ValueTree& modulations, int partial, const DronePartial& owner)
    {
        if (const auto rate = read_number (modulations, rate_property (partial)))
            return juce::jlimit ((double) owner.mod_rate_range.start, (double) owner.mod_rate_range.end, *rate);
        return {};
    }

    /** Sets a value that was a number; one that was not stays out, so that a restore leaves it
        as it was. */
    void set_if_number (juce::ValueTree& tree, const juce::Identifier& property, std::optional<double> value)
    {
        if (value)
            tree.setProperty (property, *value, nullptr);
    }

    /** Whether some element names a property twice. XML forbids it, but the framework keeps
        both copies, reading one and writing back the other; "base64:x" names the same property
        as "x". Names are pooled, so their addresses compare. */
    bool names_a_property_twice (const juce::ValueTree& element, std::vector<const void*>& names)
    {
        names.clear();
        for (int i = 0; i < element.getNumProperties(); ++i)
            names.push_back (element.getPropertyName (i).getCharPointer().getAddress());

        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (const auto& child : element)
            if (names_a_property_twice (child, names))
                return true;

        return false;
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
    restore_state (data, sizeInBytes);
}

bool OrvessandreAudioProcessor::restore_state (const void* data, int size_in_bytes)
{
    const auto text = state_block_text (data, size_in_bytes);
    if (! text)
        return false;

    // Case counts here, unlike for preset files.
    auto tree = read_state_document (text->data(), text->size(), RootTagMatch::exact);
    if (! tree.isValid())
        return false;

    // The engines take the new modulation data first, then the parameters follow.
    restore_modulations_data_and_purge_valuetree (tree);
    parameter_state.replaceState (tree);
    return true;
}

juce::ValueTree OrvessandreAudioProcessor::read_state_document (const char* utf8, size_t num_bytes,
                                                                RootTagMatch match) const
{
    if (utf8 == nullptr)
        return {};

    const auto shape = xml_shape::check ({ utf8, num_bytes }, xml_shape::state_limits);
    if (! shape)
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (shape->text.data(), (int) shape->text.size()));
    if (xml == nullptr)
        return {};

    const auto tag = xml->getTagName();
    if (match == RootTagMatch::exact ? tag != state_type : ! tag.equalsIgnoreCase (state_type))
        return {};

    const auto document = juce::ValueTree::fromXml (*xml);
    std::vector<const void*> names;
    if (names_a_property_twice (document, names))
        return {};

    return clean_state_tree (document);
}

juce::ValueTree OrvessandreAudioProcessor::clean_state_tree (const juce::ValueTree& document) const
{
    juce::ValueTree tree (state_type);

    // The parameters, in the document's order, so that restoring a saved state and saving it
    // again gives the same text. Where a document holds a parameter twice, the last counts, as
    // it would when the framework took the tree itself.
    const auto slot_of = [this] (const juce::ValueTree& child) -> std::optional<size_t>
    {
        if (child.hasType (parameter_type))
        {
            const auto id = child.getProperty (parameter_id_property).toString();
            for (size_t slot = 0; slot < parameter_ids.size(); ++slot)
                if (parameter_ids[slot] == id)
                    return slot;
        }
        return {};
    };

    std::array<juce::ValueTree, num_parameters> last_of_each;
    for (const auto& child : document)
        if (const auto slot = slot_of (child))
            last_of_each[*slot] = child;

    for (const auto& child : document)
    {
        const auto slot = slot_of (child);
        if (! slot || child != last_of_each[*slot])
            continue;

        // A value that is no number keeps the parameter where it is, so a damaged state cannot
        // move it to wherever a failed conversion lands. Without a value, the framework gives
        // the parameter its default.
        juce::ValueTree parameter (parameter_type);
        parameter.setProperty (parameter_id_property, parameter_ids[*slot], nullptr);

        if (child.hasProperty (parameter_value_property))
        {
            const auto number = read_number (child, parameter_value_property);
            parameter.setProperty (parameter_value_property,
                                   number ? *number : (double) parameter_values[*slot]->load(), nullptr);
        }

        tree.appendChild (parameter, nullptr);
    }

    // One modulations child per engine, the first of its type, with the values that are
    // numbers, clamped to the partials' ranges.
    for (size_t e = 0; e < drone_engines.size(); ++e)
    {
        const auto found = document.getChildWithName (modulations_type (e));
        if (! found.isValid())
            continue;

        juce::ValueTree modulations (modulations_type (e));

        for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
        {
            const auto& partial = drone_engines[e]->partials[(size_t) k];
            set_if_number (modulations, amp_property (k), read_amp (found, k));
            set_if_number (modulations, rate_property (k), read_rate (found, k, partial));
        }

        tree.appendChild (modulations, nullptr);
    }

    return tree;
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
    for (size_t e = 0; e < drone_engines.size(); ++e)
    {
        const auto modulations = tree.getChildWithName (modulations_type (e));
        if (! modulations.isValid())
            continue;

        for (int k = 0; k < DroneSynthEngine::max_partials; ++k)
        {
            auto& partial = drone_engines[e]->partials[(size_t) k];

            if (const auto amp = read_amp (modulations, k))
                partial.amp.store ((float) *amp);

            if (const auto rate = read_rate (modulations, k, partial))
                partial.set_mod_rate ((float) *rate);
        }
    }

    // Every modulation child leaves, not only those read: one left in the live state would be
    // saved ahead of the fresh data and read back in its place on the next restore.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (is_modulations_child (tree.getChild (i)))
            tree.removeChild (i, nullptr);
}
