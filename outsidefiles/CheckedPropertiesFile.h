#pragma once

#include "processor/XmlShape.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <string_view>

/** The framework's properties file at a given place, holding only values read from bytes that
    were checked: the editor's preferences, the Standalone's settings.

    The framework reads its file by path as soon as it is built, whatever lies there: it blocks
    on a pipe, unpacks its compressed form without limit, and reads the XML form in pieces whose
    edge a multi-byte character can step over, past its buffer. A check that read the file first
    would also see other bytes than the framework's second read, should the file change between
    them. So the framework never gets the path: its file is a stand-in beside it, which does not
    exist yet, and its values come from the one read of the file that was checked. Saving writes
    the stand-in in full, then puts it in the file's place. */
class CheckedPropertiesFile : private juce::ChangeListener,
                              private juce::Timer
{
public:
    /** What a check makes of a file's bytes: the document to take the values from, or nothing
        when the file is refused. */
    using Check = std::function<std::unique_ptr<juce::XmlElement> (std::string_view bytes)>;

    /** Reads the values at location, a regular file of at most most_bytes, when check takes
        them. The options' delay before saving counts as it does for the framework's file. */
    CheckedPropertiesFile (const juce::File& location, const juce::PropertiesFile::Options& options,
                           juce::int64 most_bytes, const Check& check);

    /** Saves what changed, as the framework's file does when it goes. */
    ~CheckedPropertiesFile() override;

    juce::PropertiesFile& values() { return properties; }
    const juce::PropertiesFile& values() const { return properties; }

    /** Writes the values when any changed. What lay at the place is replaced only by a file
        written in full, and a folder is left alone, as the framework leaves one at its own
        file's place. */
    void save_if_needed();

    /** Where the values belong, whether they were read from there or not. */
    const juce::File& location() const { return place; }

    /** Whether something lay at the place and was not taken. */
    bool refused() const { return was_refused; }

    /** The framework's XML form of a properties file, parsed when it is within limits and holds
        nothing the framework would take for markup when it saves: root "PROPERTIES", its values
        as attributes or as one element each. The framework parses every value once more as it
        saves, unchecked, so a value that starts with '<' once its escapes are read is refused. */
    static std::unique_ptr<juce::XmlElement> properties_document (std::string_view bytes,
                                                                  const xml_shape::Limits& limits);

    /** The values of a document in that form, as the framework's reader takes them: a value
        held as an element is kept as its text, and of two values of one name the last counts. */
    static juce::StringPairArray values_in (const juce::XmlElement& document);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    const juce::File place;
    const int milliseconds_before_saving;
    bool was_refused = false;

    // Declared before the framework's file so that it goes after it: the framework's file saves
    // itself once more as it goes, and that save must be taken away with the stand-in.
    const juce::TemporaryFile stand_in;
    juce::PropertiesFile properties;

    JUCE_DECLARE_NON_COPYABLE (CheckedPropertiesFile)
};
