#include "processor/OrvessandreAudioProcessor.h"

#include "engine/SampleRates.h"
#include "engine/StageBlock.h"

#include <cmath>

namespace
{
    // Mixer channels after the three voices.
    constexpr size_t sub_channel = 3;
    constexpr size_t noise_channel = 4;

    constexpr int highest_note = 127;
    constexpr int highest_key = 11;
    constexpr int fewest_partials = 4;
    constexpr int note_on_status = 0x90;
    constexpr int status_kind_mask = 0xf0;
    constexpr int note_on_length = 3;

    constexpr double concert_a_hz = 440.0;
    constexpr int concert_a_note = 69;
    constexpr double semitones_per_octave = 12.0;
    constexpr double sub_octave_ratio = 0.5;

    constexpr float percent = 0.01f;
    constexpr float tone_amplitude = 1.0f;
    constexpr float reverb_width = 0.5f;
    constexpr float key_tracking_threshold = 0.5f;

    double note_frequency (int note)
    {
        return concert_a_hz * std::pow (2.0, (note - concert_a_note) / semitones_per_octave);
    }

    int clamp_note (int note) { return juce::jlimit (0, highest_note, note); }

    /** A note-on with a velocity above 0, on any channel; a note-on of velocity 0 is a
        note-off by convention. */
    bool is_sounding_note_on (const juce::MidiMessageMetadata& event)
    {
        return event.numBytes >= note_on_length
            && (event.data[0] & status_kind_mask) == note_on_status
            && event.data[2] != 0;
    }
}

void OrvessandreAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    last_midi_note = 0;

    // The host's numbers come from outside. At a rate no stage can be sound at, nothing is
    // prepared and the instrument is silent until the host prepares it at one again.
    if (! sample_rates::usable (sampleRate))
    {
        prepared_block_size = 0;
        return;
    }

    // A largest block of 0 or below says nothing of the blocks to come, and one larger than a
    // piece changes nothing: the chain renders every block in pieces it was prepared for.
    const int piece = samplesPerBlock > 0 ? std::min (samplesPerBlock, max_internal_block) : max_internal_block;
    drone_master->prepareToPlay (piece, sampleRate);

    render_buffer.setSize (stage_channels, piece);
    render_buffer.clear();
    prepared_block_size = piece;
}

void OrvessandreAudioProcessor::releaseResources()
{
    drone_master->releaseResources();
}

void OrvessandreAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals no_denormals;

    const int num_samples = buffer.getNumSamples();
    const int num_channels = buffer.getNumChannels();

    for (int channel = getTotalNumInputChannels(); channel < std::min (getTotalNumOutputChannels(), num_channels); ++channel)
        buffer.clear (channel, 0, num_samples);

    // The drone holds the last note played in the block until the next one: the sample
    // position and every note-off are ignored.
    for (const auto event : midiMessages)
        if (is_sounding_note_on (event))
            last_midi_note = event.data[1];

    apply_settings();

    if (prepared_block_size <= 0)
    {
        buffer.clear();
        return;
    }

    // Settings apply once per host block; a block longer than prepared is rendered in pieces
    // the chain's buffers were sized for.
    stage_block::render_in_pieces (0, num_samples, prepared_block_size, [&] (int start, int length)
    {
        drone_master->getNextAudioBlock (juce::AudioSourceChannelInfo (&render_buffer, 0, length));

        for (int channel = 0; channel < num_channels; ++channel)
        {
            if (channel < render_buffer.getNumChannels())
                buffer.copyFrom (channel, start, render_buffer, channel, 0, length);
            else
                buffer.clear (channel, start, length);
        }
    });
}

void OrvessandreAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

void OrvessandreAudioProcessor::apply_settings()
{
    namespace slot = parameter_slot;

    std::array<float, num_parameters> p;
    for (int s = 0; s < num_parameters; ++s)
        p[(size_t) s] = parameter_value ((ParameterSlot) s);

    const int voice_1_note = set_voices (p);

    mixer_channels[sub_channel]->set_gain_db (p[slot::sub_level]);
    tone_generator->setAmplitude (tone_amplitude);
    tone_generator->setFrequency (note_frequency (voice_1_note) * sub_octave_ratio);

    mixer_channels[noise_channel]->set_gain_db (p[slot::noise_level]);

    drone_filter->set_cutoff (p[slot::filter_cut]);
    drone_filter->set_resonance (p[slot::filter_res] * percent);
    drone_filter->set_type (juce::roundToInt (p[slot::filter_type]));

    drone_distortion->drive_db = p[slot::drive];

    delay_source->set_delay_time (p[slot::delay_time]);
    delay_source->set_feedback (p[slot::delay_feed] * percent);
    delay_source->set_damping (p[slot::delay_damp]);
    delay_source->set_mix (p[slot::delay_mix] * percent);

    juce::Reverb::Parameters reverb;
    reverb.roomSize = p[slot::reverb_size] * percent;
    reverb.damping = p[slot::reverb_damp] * percent;
    reverb.wetLevel = p[slot::reverb_mix] * percent;
    reverb.dryLevel = 1.0f - reverb.wetLevel;
    reverb.width = reverb_width;
    reverb.freezeMode = 0.0f;
    reverb_source->setParameters (reverb);

    drone_master->gain_db = p[slot::output_level];
}

int OrvessandreAudioProcessor::set_voices (const std::array<float, num_parameters>& p)
{
    namespace slot = parameter_slot;

    const int scale_index = juce::roundToInt (p[slot::scale_root]);
    if (scale_index >= 0 && scale_index < (int) scales.size())
        current_scale = scale_index;

    const int count = juce::jlimit (fewest_partials, DroneSynthEngine::max_partials, juce::roundToInt (p[slot::num_harmonics]));
    const int key = juce::jlimit (0, highest_key, juce::roundToInt (p[slot::scale]));
    const auto& table = scales[(size_t) current_scale];

    // The notes are clamped before snapping (the quantiser's domain) and after (it may go
    // below 0).
    const auto snap = [&] (int note) { return clamp_note (quantize_note (clamp_note (note), key, table)); };

    const int root = p[slot::key_tracking] > key_tracking_threshold ? last_midi_note
                                                                   : juce::roundToInt (p[slot::note_0]);
    const int voice_1_note = snap (root);

    for (size_t voice = 0; voice < drone_engines.size(); ++voice)
    {
        // Voices 2 and 3 sit at their offsets from the snapped note of voice 1.
        const int note = voice == 0 ? voice_1_note
                                    : snap (voice_1_note + juce::roundToInt (p[(size_t) slot::note_0 + voice]));

        auto* engine = drone_engines[voice];
        engine->num_active_partials = count;   // first: only active partials are retuned
        engine->set_fundamental (note_frequency (note));

        mixer_channels[voice]->set_gain_db (p[(size_t) slot::level_0 + voice]);
    }

    return voice_1_note;
}
