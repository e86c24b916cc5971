/*
 * Reads an outside file whole, or names why not: only a regular file of nonzero size within
 * most_bytes is opened, and the bound is checked both before and during the read.
 */
#include "outsidefiles/SmallFile.h"

#include <filesystem>

SmallFile read_small_regular_file (const juce::File& file, juce::int64 most_bytes)
{
    using Refusal = SmallFile::Refusal;

    std::error_code error;
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return { {}, Refusal::not_a_regular_file };

    const auto size = file.getSize();
    if (size == 0)
        return { {}, Refusal::empty };
    if (size > most_bytes)
        return { {}, Refusal::too_large };

    SmallFile read;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return { {}, Refusal::unreadable };

    // Asking for one byte past the bound reveals a file that grew after its size was taken.
    in.readIntoMemoryBlock (read.bytes, (ssize_t) most_bytes + 1);
    if ((juce::int64) read.bytes.getSize() > most_bytes)
        return { {}, Refusal::too_large };

    return read;
}
