/*
 * Checks that a PreferencesFile whose check refuses the file at its place never reads that file,
 * still reports that place as its location, and changes it only through a save written in full.
 * Each case writes width 900 with a plain juce::PropertiesFile and reopens the place through a
 * check that always refuses. It then sets width 1350 and either saves, does nothing, or blocks the
 * save with a folder. Afterwards the temporary folder must hold exactly one entry, and the place
 * must hold the case's width.
 */
#include "editor/PreferencesFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// A fresh PropertiesFile reads what is on disk at this moment.
int stored_width (const juce::File& file)
{
    return juce::PropertiesFile (file, {}).getIntValue ("width");
}

TEST (PreferencesFile, WhatWasRefusedIsReplacedOnlyByAStandInWrittenInFull)
{
    struct Case
    {
        const char* what;
        std::function<void (PreferencesFile&)> then;
        int width_left_at_the_place;
    };

    const Case cases[] = {
        { "saved", [] (PreferencesFile& preferences) { preferences.save_if_needed(); }, 1350 },
        // The framework's file saves itself as it goes; the stand-in takes that save with it.
        { "never saved", [] (PreferencesFile&) {}, 900 },
        { "a folder in the stand-in's way", [] (PreferencesFile& preferences)
          {
              // A directory at the path the values write to makes the save fail, so the place
              // keeps 900.
              ASSERT_TRUE (preferences.values().getFile().createDirectory());
              preferences.save_if_needed();
          }, 900 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TemporaryFolder temporary;
        const auto place = temporary.folder.getChildFile ("refused.prefs");
        {
            juce::PropertiesFile readable (place, {});
            readable.setValue ("width", 900);
            ASSERT_TRUE (readable.save());
        }

        {
            PreferencesFile preferences (place, {}, [] (const juce::File&) { return false; });
            EXPECT_FALSE (preferences.values().containsKey ("width")) << "what was refused is never read";
            EXPECT_EQ (preferences.location(), place);

            preferences.values().setValue ("width", 1350);
            c.then (preferences);
        }

        EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ (stored_width (place), c.width_left_at_the_place);
    }
}
} // namespace
