#pragma once

#include "engine/DelayAudioSource.h"
#include "engine/DroneDistortion.h"
#include "engine/DroneFilter.h"
#include "engine/DroneMaster.h"
#include "engine/DroneSynthEngine.h"
#include "engine/MixerChannelSource.h"
#include "processor/NoteScaler.h"
#include "processor/Parameters.h"
#include "processor/XmlShape.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The object the host drives: builds and owns the sound graph, declares the 24 parameters,
    turns MIDI and parameter values into engine settings once per block, and saves and
    restores the whole state with the partials' modulation data.

    The editor reads several members directly, so they are public. Only parameter_values,
    the partials' modulation data and the engines' partial levels cross threads; everything
    else of the graph is touched by the audio thread alone.
*/
class OrvessandreAudioProcessor : public juce::AudioProcessor
{
public:
    /** Every stage is built for the stereo output bus. */
    static constexpr int stage_channels = 2;

    /** The longest piece the chain renders at once, whatever block size the host announces:
        the framework's gain and bias stages take stack space in proportion to the piece, and
        a host thread's stack may be small. Longer host blocks are rendered in pieces. */
    static constexpr int max_internal_block = 2048;

    /** The root type of the state tree, in saved states and preset files. */
    static constexpr const char* state_type = "Orvessandre";

    /** How a state document's root tag must match: exactly for the host's state block, ignoring
        case for preset files. */
    enum class RootTagMatch { exact, ignoring_case };

    /** The largest state document read from outside, in bytes (host block text or preset file). */
    static constexpr size_t max_state_document_bytes = xml_shape::state_limits.most_bytes;

    OrvessandreAudioProcessor();
    ~OrvessandreAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock; // the double-precision form keeps the framework's

    /** Silence: the framework's default passes the host's input through, which an instrument
        must never do. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores a host state block; restore_state says whether it was taken. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Restores a host state block and says whether the instrument took it. Taken, it is
        loaded, though values outside their ranges may have been clamped and what the instrument
        does not use dropped; refused, nothing has changed. The formats' wrappers ask this in
        place of setStateInformation, which cannot answer (see WrappedState.h). */
    bool restore_state (const void* data, int size_in_bytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Creates the 24 parameters in host order and fills parameter_ids and parameter_values. */
    void initialize_parameters();

    /** Reads a state document that came from outside (UTF-8 XML text, with or without an XML
        declaration; num_bytes of it, no terminating zero needed) into a clean state tree, or
        returns an invalid juce::ValueTree when it is refused. Refused: whatever the shape check
        refuses under xml_shape::state_limits (see XmlShape.h), an attribute named twice, or a
        root tag other than "Orvessandre" (compared as `match` says). The returned tree holds
        only what the instrument uses (see clean_state_tree), under the root type
        "Orvessandre". Changes nothing in the processor. */
    juce::ValueTree read_state_document (const char* utf8, size_t num_bytes, RootTagMatch match) const;

    /** Appends one "modulations_" + e child per engine with every partial's amplitude and
        modulation rate. Used on a copy of the parameter state, never on the live one. */
    void add_modulations_data_to_valuetree (juce::ValueTree& tree);

    /** Sets the partials' amplitudes and modulation rates from the first modulation child of
        each engine, then removes every modulation child, duplicates included, so that no stale
        copy stays in the parameter state to be saved and read back later. Values come from
        outside: numbers are clamped to the partial's ranges, anything else is skipped. */
    void restore_modulations_data_and_purge_valuetree (juce::ValueTree& tree);

    /** The value of a slot as the engine gets it: finite and inside the parameter's range. */
    float parameter_value (ParameterSlot slot) const noexcept;

    juce::AudioProcessorValueTreeState parameter_state;

    std::unique_ptr<DroneMaster> drone_master;
    std::vector<DroneSynthEngine*> drone_engines;
    juce::ToneGeneratorAudioSource* tone_generator = nullptr;
    std::vector<MixerChannelSource*> mixer_channels;
    DroneFilter* drone_filter = nullptr;
    DroneDistortion* drone_distortion = nullptr;
    DelayAudioSource* delay_source = nullptr;
    juce::ReverbAudioSource* reverb_source = nullptr;

    /** Live values in each parameter's own range, by slot; written by the host and the editor,
        read whole by the audio thread. For reading only: changes go through the parameters. */
    std::vector<std::atomic<float>*> parameter_values;
    std::vector<juce::String> parameter_ids;

    /** The last note-on received; audio thread only. */
    int last_midi_note = 0;

    juce::File presets_directory;
    juce::String preset_extension { "opst" };
    juce::String current_preset_name;

    std::vector<ScaleTable> scales;

    /** Index into scales of the one in use; audio thread only. */
    int current_scale = 0;

private:
    /** What the instrument takes of a parsed state document, in a new tree: each known
        parameter's PARAM child with its id and a numeric value, and the first modulations child
        of each engine with its amplitudes and rates clamped. Everything else stays behind, so
        that the next save is no larger than any other and always reads back. */
    juce::ValueTree clean_state_tree (const juce::ValueTree& document) const;

    /** Turns the parameter values into settings of every stage; audio thread, once per block. */
    void apply_settings();

    /** Sets the three voices' partial counts, pitches and levels; returns voice 1's note. */
    int set_voices (const std::array<float, num_parameters>& values);

    /** The chain renders into this buffer, never into the host's: the framework mixer sizes
        its scratch to the buffer it is handed, so handing it anything but the prepared size
        would reallocate on the audio thread. */
    juce::AudioBuffer<float> render_buffer;
    int prepared_block_size = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvessandreAudioProcessor)
};
