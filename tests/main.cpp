#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Processors, editors and their timers expect a running JUCE environment.
    juce::ScopedJuceInitialiser_GUI juce_environment;

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
