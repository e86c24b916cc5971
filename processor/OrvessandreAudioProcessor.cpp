#include "processor/OrvessandreAudioProcessor.h"

OrvessandreAudioProcessor::OrvessandreAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

OrvessandreAudioProcessor::~OrvessandreAudioProcessor() = default;

const juce::String OrvessandreAudioProcessor::getName() const { return "Orvessandre"; }

void OrvessandreAudioProcessor::prepareToPlay (double, int) {}
void OrvessandreAudioProcessor::releaseResources() {}

void OrvessandreAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

double OrvessandreAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvessandreAudioProcessor::acceptsMidi() const { return true; }
bool OrvessandreAudioProcessor::producesMidi() const { return false; }
bool OrvessandreAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvessandreAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool OrvessandreAudioProcessor::hasEditor() const { return true; }

int OrvessandreAudioProcessor::getNumPrograms() { return 1; }
int OrvessandreAudioProcessor::getCurrentProgram() { return 0; }
void OrvessandreAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvessandreAudioProcessor::getProgramName (int) { return {}; }
void OrvessandreAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvessandreAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void OrvessandreAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvessandreAudioProcessor();
}
