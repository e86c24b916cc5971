/*
 * Builds what the Standalone reads from outside and what it tells the user about it.
 * settings_document is the check CheckedPropertiesFile applies to the settings bytes: the
 * properties shape within settings_limits first, then, where a filterState value is present, that
 * value must decode as a wrapped state. When the file was refused, set_aside_refused moves it to a
 * ".refused" name beside it and builds the notice from set_aside_message. load_saved_state reads
 * the chosen file through the bounded small-file reader, turns a SmallFile refusal into a message
 * with refusal_message, and only then hands the bytes on to be restored.
 */
#include "standalone/StandaloneSettings.h"

#include "outsidefiles/CheckedPropertiesFile.h"
#include "processor/WrappedState.h"

namespace
{
    // The root with one value per key; the audio setup is held as an element three deep, with
    // a child for each MIDI input. Room for many devices and a hand-edited file.
    constexpr xml_shape::Limits settings_limits { (size_t) standalone_settings::most_bytes, 128, 512, 4 };

    // The key whose value settings_document decodes before the framework is allowed to see it.
    const juce::String filter_state_key { "filterState" };
}

namespace standalone_settings
{
    juce::PropertiesFile::Options options()
    {
        // As the framework's Standalone application sets them.
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        return options;
    }

    std::unique_ptr<juce::XmlElement> settings_document (std::string_view bytes)
    {
        // Null when properties_document refuses the bytes under settings_limits; the filter state
        // is examined only after that.
        auto document = CheckedPropertiesFile::properties_document (bytes, settings_limits);
        if (document == nullptr)
            return {};

        // The framework decodes the saved filter state believing the size written in it.
        const auto values = CheckedPropertiesFile::values_in (*document);
        // A file without this key is taken as it stands.
        if (values.containsKey (filter_state_key))
        {
            const auto text = values[filter_state_key];
            // The view's length comes from getNumBytesAsUTF8, so the decoder sees exactly the
            // value's UTF-8 bytes and does not stop at a zero search.
            if (! wrapped_state::decode_state_string ({ text.toRawUTF8(), text.getNumBytesAsUTF8() }))
                return {};
        }

        return document;
    }

    juce::File set_aside (const juce::File& refused)
    {
        // getNonexistentSibling picks another name when the ".refused" name is already taken, so
        // an earlier refused file is never overwritten.
        const auto aside = refused.getSiblingFile (refused.getFileName() + ".refused").getNonexistentSibling();
        // The empty File stands for "not moved", and set_aside_message reads it that way.
        return refused.moveFileTo (aside) ? aside : juce::File();
    }

    juce::String set_aside_message (const juce::File& refused, const juce::File& set_aside)
    {
        const auto told = refused.getFullPathName().quoted() + " could not be read, so " JucePlugin_Name " starts on its defaults.";
        // For a refused file that could not be moved, only the first sentence is shown; after a
        // move, the new path follows it.
        return set_aside == juce::File() ? told : told + " The file is kept as " + set_aside.getFullPathName().quoted() + ".";
    }

    std::optional<juce::String> set_aside_refused (const CheckedPropertiesFile& settings)
    {
        const auto& place = settings.location();
        if (! settings.refused() || place.isDirectory())
            return {};

        // A move that failed still yields a message, so the user learns the settings were not
        // read.
        return set_aside_message (place, set_aside (place));
    }

    juce::String refusal_message (const juce::File& chosen, SmallFile::Refusal why)
    {
        const auto name = chosen.getFullPathName().quoted();

        // unreadable and none fall through to the general message below the switch.
        switch (why)
        {
            case SmallFile::Refusal::not_a_regular_file: return name + " is not a regular file, so it holds no saved state.";
            case SmallFile::Refusal::empty:              return name + " is empty.";
            case SmallFile::Refusal::too_large:          return name + " is larger than any saved state of " JucePlugin_Name " ("
                                                                 + juce::String (most_state_file_bytes() / 1024) + " KB at most).";
            case SmallFile::Refusal::unreadable:
            case SmallFile::Refusal::none:               break;
        }

        return name + " could not be read.";
    }

    std::optional<juce::String> load_saved_state (juce::AudioProcessor& processor, const juce::File& chosen)
    {
        // The file is refused before any restore is tried when it is not a regular file, is empty,
        // exceeds the largest state block, or cannot be read.
        const auto file_read = read_small_regular_file (chosen, most_state_file_bytes());
        if (! file_read)
            return refusal_message (chosen, file_read.refusal);

        // Bytes that were read but do not restore get a message of their own, separate from the
        // read refusals.
        if (! wrapped_state::restore_instrument_state (processor, file_read.bytes.getData(), (int) file_read.bytes.getSize()))
            return chosen.getFullPathName().quoted() + " holds no saved state of " JucePlugin_Name ".";

        return {};
    }

    juce::int64 most_state_file_bytes() { return (juce::int64) wrapped_state::most_state_block_bytes; }
}
