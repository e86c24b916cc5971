#pragma once

#include "processor/XmlShape.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace juce { class AudioProcessor; }

/** What a plug-in format reads from its host around the instrument's own state block, before
    the instrument sees a byte of it: the LV2 state string (also the Standalone's saved
    "filterState"), and the trailer the VST3 wrapper appends to the block with the wrapper's own
    private data.

    The framework's wrappers believe every size and count written there: a size before the
    string's dot is allocated as it stands, a private-data size is subtracted from the block's
    without a check, and the private data is read by a tree reader that recurses once per level
    and reserves whatever count it is told. These readers believe nothing: they take only what
    the framework's own writers produce, checked against the bytes actually there, and refuse
    the rest before anything is allocated. The framework copy this plug-in builds against calls
    them in place of its own (cmake/PatchedJuce.cmake). */
namespace wrapped_state
{
    /** The largest state block the instrument reads: its header, the longest text, the zero. */
    constexpr size_t most_state_block_bytes = 8 + xml_shape::state_limits.most_bytes + 1;

    /** The VST3 wrapper's trailer: [int64 zero] [private data] [uint64 its size] [the mark]. */
    constexpr std::string_view private_data_mark = "JUCEPrivateData";
    constexpr size_t int64_bytes = 8;

    /** The largest private data taken: the wrapper writes one small tree. */
    constexpr size_t most_private_bytes = 4096;

    /** The largest block a VST3 host may hand over: the largest state block and the largest
        trailer after it. Anything longer is refused unread beyond this. */
    constexpr size_t most_wrapped_block_bytes = most_state_block_bytes + int64_bytes + most_private_bytes
                                              + int64_bytes + private_data_mark.size();

    /** The block a state string stands for, or nothing when it is not in the form the
        framework writes for a block of at most most_state_block_bytes: the block's size in
        decimal digits, a dot, then the bits of every byte, six to a character of the framework's
        own alphabet, and no other character. Bits the last character carries past the block's
        end are dropped, as the framework's decoder drops them (it writes them as zeros). The
        string ends at its first zero, as the framework's own string of it does. */
    std::optional<juce::MemoryBlock> decode_state_string (std::string_view text);

    /** A VST3 state block taken apart: the instrument's state first, then the wrapper's private
        data, empty when the block carries none. */
    struct Parts
    {
        size_t state_bytes = 0;
        const char* private_data = nullptr;
        size_t private_bytes = 0;
    };

    /** Takes the wrapper's trailer off a VST3 state block: [state] [int64 zero] [private data]
        [uint64 its size] "JUCEPrivateData". A block that does not end in that mark is all state.
        Nothing when the mark is there but the size it gives does not fit inside the block: then
        nothing in the block can be told apart, and none of it is taken. */
    std::optional<Parts> split (const void* data, size_t size);

    /** The wrapper's private data as a tree, or an invalid tree when the bytes are anything but
        a small tree in the framework's binary form, ending exactly where the bytes do: a few
        levels and properties, names and texts in proper UTF-8, each value a number, a switch or
        a text that fits in what is left. The wrapper writes one tree with one
        property, the bypass switch. */
    juce::ValueTree read_private_data (const void* data, size_t size);

    /** Hands the plug-in's processor the instrument's state block and returns whether it took
        it; when it did not, nothing has changed. The framework's setStateInformation cannot
        answer, so the wrappers call this in its place and tell the host what happened. The
        plug-in defines it beside the framework's createPluginFilter. */
    bool restore_instrument_state (juce::AudioProcessor& processor, const void* data, int size);
}
