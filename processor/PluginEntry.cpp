#include "processor/OrvessandreAudioProcessor.h"
#include "processor/WrappedState.h"

// Every plug-in format's wrapper calls this once per instance the host opens.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvessandreAudioProcessor();
}

// The wrappers hold only processors made above, so the cast fails only for a processor of
// another plug-in, which answers as the framework's own restore would.
bool wrapped_state::restore_instrument_state (juce::AudioProcessor& processor, const void* data, int size)
{
    if (auto* instrument = dynamic_cast<OrvessandreAudioProcessor*> (&processor))
        return instrument->restore_state (data, size);

    processor.setStateInformation (data, size);
    return true;
}
