#pragma once

#include <juce_core/juce_core.h>

/** A small file that came from outside, read whole, or why it was not: a preset, a preferences
    or settings file, a saved state.

    Only a regular file (or a link to one) is opened, since a pipe or a device would block the
    message thread or never end; one that reports size 0 is refused unread, since no such file
    is empty and those under /proc report 0 whatever they hold. The size is bounded before the
    read and again while reading, as the file may grow meanwhile. */
struct SmallFile
{
    enum class Refusal
    {
        none,
        not_a_regular_file,
        empty,
        too_large,
        unreadable
    };

    juce::MemoryBlock bytes;
    Refusal refusal = Refusal::none;

    explicit operator bool() const { return refusal == Refusal::none; }
};

SmallFile read_small_regular_file (const juce::File& file, juce::int64 most_bytes);
