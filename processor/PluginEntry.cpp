#include "processor/OrvessandreAudioProcessor.h"

// Every plug-in format's wrapper calls this once per instance the host opens.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvessandreAudioProcessor();
}
