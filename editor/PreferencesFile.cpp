#include "editor/PreferencesFile.h"

PreferencesFile::PreferencesFile (const juce::File& location, const juce::PropertiesFile::Options& options,
                                  const std::function<bool (const juce::File&)>& may_be_read)
    : stand_in (location.exists() && ! may_be_read (location) ? std::make_unique<juce::TemporaryFile> (location)
                                                               : nullptr),
      properties (stand_in != nullptr ? stand_in->getFile() : location, options)
{
}

void PreferencesFile::save_if_needed()
{
    // The framework writes a file whole or not at all, so a stand-in that exists after a
    // successful save is complete.
    if (properties.saveIfNeeded() && stand_in != nullptr && stand_in->getFile().existsAsFile()
        && ! stand_in->getTargetFile().isDirectory())
        stand_in->overwriteTargetFileWithTemporary();
}

juce::File PreferencesFile::location() const
{
    return stand_in != nullptr ? stand_in->getTargetFile() : properties.getFile();
}
