#pragma once

#include "outsidefiles/SmallFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string_view>

class CheckedPropertiesFile;
namespace juce { class AudioProcessor; }

/** What the Standalone reads from outside: its settings file, which the framework's Standalone
    reads at start-up and parses again value by value, and the saved states "Load a saved
    state..." opens. */
namespace standalone_settings
{
    /** The largest settings file read. As the Standalone writes it, it holds the instrument's
        state (some 12 KB of text), the audio setup and a few numbers. The bound also keeps
        start-up prompt whatever the values hold: the framework reads the audio setup's channel
        masks in time that grows with the square of their length. */
    constexpr juce::int64 most_bytes = 64 * 1024;

    /** How the framework's Standalone names and keeps its settings file. */
    juce::PropertiesFile::Options options();

    /** The framework's XML form of a properties file within the settings' limits, nothing the
        framework would take for markup when it saves, and a saved filter state only as the
        framework writes one for a state of this instrument's size; nothing otherwise. */
    std::unique_ptr<juce::XmlElement> settings_document (std::string_view bytes);

    /** Moves a settings file that was refused out of the framework's way, to a name beside it
        that says so, and returns where it went; nothing when it could not be moved. */
    juce::File set_aside (const juce::File& refused);

    /** What the user is told when the settings file was refused, and where it went (nowhere
        when it could not be moved). */
    juce::String set_aside_message (const juce::File& refused, const juce::File& set_aside);

    /** Moves the settings file aside when it was refused, and returns what the user is to be
        told of it, even when it could not be moved; nothing when nothing was refused, or the
        place holds a folder, which the framework leaves alone and which held no settings. */
    std::optional<juce::String> set_aside_refused (const CheckedPropertiesFile& settings);

    /** What the user is told when a chosen file is not read as a saved state. */
    juce::String refusal_message (const juce::File& chosen, SmallFile::Refusal why);

    /** Loads a saved state chosen in "Load a saved state..." into the processor. Returns what the
        user is told when it was not loaded, and then nothing has changed; nothing when it was. */
    std::optional<juce::String> load_saved_state (juce::AudioProcessor& processor, const juce::File& chosen);

    /** The largest saved state "Load a saved state..." reads: the instrument's largest state. */
    juce::int64 most_state_file_bytes();
}
