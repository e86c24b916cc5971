#include "support/DesktopIsolation.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    desktop_isolation::leave_the_desktop_alone();

    // Processors, editors and their timers expect a running JUCE environment.
    juce::ScopedJuceInitialiser_GUI juce_environment;

    // Editors keep their preferences under the XDG config folder: point it at a throwaway
    // folder, so no test reads or writes the user's own settings.
    const juce::TemporaryFile config_home;
    config_home.getFile().createDirectory();
    setenv ("XDG_CONFIG_HOME", config_home.getFile().getFullPathName().toRawUTF8(), 1);

    testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    config_home.getFile().deleteRecursively();
    return result;
}
