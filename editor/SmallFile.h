#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Reads a file that came from outside and should be small: a preset or the preferences file.
    Only a regular file (or a link to one) is opened, since a pipe or a device would block the
    message thread or never end; one that reports size 0 is refused unread, since no such file
    is empty and those under /proc report 0 whatever they hold. The size is bounded before the
    read and again while reading, as the file may grow meanwhile. Nothing when any of it fails. */
std::optional<juce::MemoryBlock> read_small_regular_file (const juce::File& file, juce::int64 most_bytes);
