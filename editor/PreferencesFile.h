#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

/** The framework's properties file at a given place, never reading what may not be read there.
    The framework reads whatever lies at its file's place as soon as it is built, so when what
    lies there is refused, the values start empty and are kept in a stand-in beside it, which
    does not exist yet; saving then puts the stand-in in place of what was refused. */
class PreferencesFile
{
public:
    /** Reads the values at location, unless something lies there that may_be_read refuses. */
    PreferencesFile (const juce::File& location, const juce::PropertiesFile::Options& options,
                     const std::function<bool (const juce::File&)>& may_be_read);

    juce::PropertiesFile& values() { return properties; }
    const juce::PropertiesFile& values() const { return properties; }

    /** Writes the values when any changed. What was refused is replaced only by a stand-in
        written in full, and a folder is left alone, as the framework leaves one at its own
        file's place. */
    void save_if_needed();

    /** Where the preferences belong, whether they were read from there or not. */
    juce::File location() const;

private:
    // Declared first so that it goes last: the framework's file saves itself once more as it
    // goes, and whatever that last save writes to the stand-in must be taken away after it.
    const std::unique_ptr<juce::TemporaryFile> stand_in;
    juce::PropertiesFile properties;

    JUCE_DECLARE_NON_COPYABLE (PreferencesFile)
};
