#pragma once

#include <juce_core/juce_core.h>

/** An empty folder of the test's own under the system's temporary folder, deleted with
    everything in it when the object goes. Tests that write presets use one, so the user's
    presets folder is never touched. */
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    // Named uniquely: ctest runs tests in parallel processes, which would race for the first
    // free name.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("orvessandre_test_" + juce::Uuid().toString());
};
