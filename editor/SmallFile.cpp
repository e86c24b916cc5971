/*
 * Checks the path's kind without opening it, then bounds the size twice: once at the reported size
 * and once at the bytes actually read.
 */
#include "editor/SmallFile.h"

#include <filesystem>

std::optional<juce::MemoryBlock> read_small_regular_file (const juce::File& file, juce::int64 most_bytes)
{
    std::error_code error;
    // The error_code overload reports failure as false instead of throwing.
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return {};

    if (const auto size = file.getSize(); size == 0 || size > most_bytes)
        return {};

    juce::MemoryBlock data;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    // Asking for one byte past the limit shows whether the file grew beyond it after the size
    // check.
    in.readIntoMemoryBlock (data, (ssize_t) most_bytes + 1);
    if ((juce::int64) data.getSize() > most_bytes)
        return {};

    return data;
}
