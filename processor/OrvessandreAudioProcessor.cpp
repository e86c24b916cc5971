#include "processor/OrvessandreAudioProcessor.h"

#include "editor/OrvessandreAudioProcessorEditor.h"
#include "engine/NoiseSource.h"

namespace
{
    constexpr int num_voices = 3;
    constexpr float channel_gain_db = -6.0f;
    constexpr float master_gain_db = 0.0f;

    // Parameters carry a version hint so that Audio Unit hosts can tell later additions apart.
    constexpr int parameter_version = 1;

    constexpr const char* first_preset_name = "Init";

    // The input is declared but never heard. Hosts that would route audio through it, or
    // warn about feedback, get the instrument with its input off: the Standalone would open
    // muted under a banner, and an LV2 host may feed a MIDI track through the audio inputs
    // and leave the instrument silent. The VST3 keeps both buses.
    bool input_starts_disabled (juce::AudioProcessor::WrapperType wrapper)
    {
        return wrapper == juce::AudioProcessor::wrapperType_Standalone
            || wrapper == juce::AudioProcessor::wrapperType_LV2;
    }
}

OrvessandreAudioProcessor::OrvessandreAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameter_state (*this, nullptr),
      parameter_values ((size_t) num_parameters, nullptr),
      parameter_ids ((size_t) num_parameters)
{
    for (int index = 0; index < NoteScaler::num_scales; ++index)
        scales.push_back (NoteScaler::get_scale_table (index));

    // Each stage owns the one below it, the mixer owns its channels and each channel its
    // source; the processor owns only the top and keeps plain pointers to what it sets.
    for (int voice = 0; voice < num_voices; ++voice)
    {
        auto* engine = new DroneSynthEngine();
        drone_engines.push_back (engine);
        mixer_channels.push_back (new MixerChannelSource (engine, true, stage_channels));
    }

    tone_generator = new juce::ToneGeneratorAudioSource();
    mixer_channels.push_back (new MixerChannelSource (tone_generator, true, stage_channels));
    mixer_channels.push_back (new MixerChannelSource (new NoiseSource(), true, stage_channels));

    for (auto* channel : mixer_channels)
        channel->set_gain_db (channel_gain_db);

    auto* mixer = new juce::MixerAudioSource();
    for (auto* channel : mixer_channels)
        mixer->addInputSource (channel, true);

    drone_filter = new DroneFilter (mixer, true, stage_channels);
    drone_distortion = new DroneDistortion (drone_filter, true, stage_channels);
    delay_source = new DelayAudioSource (drone_distortion, true);
    reverb_source = new juce::ReverbAudioSource (delay_source, true);
    drone_master = std::make_unique<DroneMaster> (reverb_source, true, stage_channels);
    drone_master->gain_db = master_gain_db;

    initialize_parameters();
    parameter_state.state = juce::ValueTree (state_type);

    presets_directory = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Audio")
                            .getChildFile ("Presets")
                            .getChildFile ("Brosquel")
                            .getChildFile ("Orvessandre");
    presets_directory.createDirectory();

    current_preset_name = first_preset_name;

    if (input_starts_disabled (wrapperType))
        getBus (true, 0)->enable (false);
}

OrvessandreAudioProcessor::~OrvessandreAudioProcessor() = default;

void OrvessandreAudioProcessor::initialize_parameters()
{
    for (const auto& definition : parameter_definitions)
    {
        const auto slot = (size_t) definition.slot;
        parameter_ids[slot] = definition.id;

        auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                              .withLabel (definition.label)
                              .withStringFromValueFunction ([text = definition.value_to_text] (float value, int)
                                                            { return text (value); });

        parameter_state.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
            juce::ParameterID { parameter_ids[slot], parameter_version },
            definition.name,
            juce::NormalisableRange<float> (definition.start, definition.end, definition.interval, definition.skew),
            definition.default_value,
            attributes));

        parameter_values[slot] = parameter_state.getRawParameterValue (parameter_ids[slot]);
    }
}

float OrvessandreAudioProcessor::parameter_value (ParameterSlot slot) const noexcept
{
    return sanitized_parameter_value (parameter_definition (slot),
                                      parameter_values[(size_t) slot]->load (std::memory_order_relaxed));
}

const juce::String OrvessandreAudioProcessor::getName() const { return "Orvessandre"; }

double OrvessandreAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvessandreAudioProcessor::acceptsMidi() const { return true; }
bool OrvessandreAudioProcessor::producesMidi() const { return false; }
bool OrvessandreAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvessandreAudioProcessor::createEditor()
{
    return new OrvessandreAudioProcessorEditor (*this);
}

bool OrvessandreAudioProcessor::hasEditor() const { return true; }

int OrvessandreAudioProcessor::getNumPrograms() { return 1; }
int OrvessandreAudioProcessor::getCurrentProgram() { return 0; }
void OrvessandreAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvessandreAudioProcessor::getProgramName (int) { return {}; }
void OrvessandreAudioProcessor::changeProgramName (int, const juce::String&) {}

bool OrvessandreAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The stages are built for two channels. The input is never heard, but the declared
    // configurations take one or two input channels, or none.
    const auto input = layouts.getMainInputChannelSet();

    // The LV2 wrapper switches every bus on after construction, and its ports are written
    // from that layout; there, the input stays off.
    if (wrapperType == wrapperType_LV2 && ! input.isDisabled())
        return false;

    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (input == juce::AudioChannelSet::stereo()
            || input == juce::AudioChannelSet::mono()
            || input == juce::AudioChannelSet::disabled());
}
