#include "outsidefiles/CheckedPropertiesFile.h"

#include "outsidefiles/SmallFile.h"

namespace
{
    // The framework's names in its XML form of a properties file.
    const juce::String root_tag { "PROPERTIES" };
    const juce::String value_tag { "VALUE" };
    const juce::String name_attribute { "name" };
    const juce::String value_attribute { "val" };

    /** The framework's own file never saves by itself: its saves reach only the stand-in. */
    juce::PropertiesFile::Options saving_only_when_told (juce::PropertiesFile::Options options)
    {
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    /** Whether any attribute in element or below it would read as markup where the framework
        parses it again: once its escapes are read, it starts with '<' after any blanks. */
    bool holds_markup_in_a_value (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeValue (i).trimStart().startsWithChar ('<'))
                return true;

        for (const auto* child : element.getChildIterator())
            if (holds_markup_in_a_value (*child))
                return true;

        return false;
    }
}

CheckedPropertiesFile::CheckedPropertiesFile (const juce::File& location, const juce::PropertiesFile::Options& options,
                                              juce::int64 most_bytes, const Check& check)
    : place (location),
      milliseconds_before_saving (options.millisecondsBeforeSaving),
      stand_in (location),
      properties (stand_in.getFile(), saving_only_when_told (options))
{
    if (location.exists())
    {
        const auto file_read = read_small_regular_file (location, most_bytes);
        const auto document = file_read ? check ({ static_cast<const char*> (file_read.bytes.getData()),
                                                   file_read.bytes.getSize() })
                                        : nullptr;
        was_refused = document == nullptr;

        if (document != nullptr)
            properties.getAllProperties().addArray (values_in (*document));
    }

    properties.addChangeListener (this);
}

CheckedPropertiesFile::~CheckedPropertiesFile()
{
    properties.removeChangeListener (this);
    save_if_needed();
}

void CheckedPropertiesFile::save_if_needed()
{
    stopTimer();

    // The framework writes a file whole or not at all, so a stand-in that exists after a
    // successful save is complete.
    if (properties.needsToBeSaved() && properties.save() && stand_in.getFile().existsAsFile()
        && ! place.isDirectory())
        stand_in.overwriteTargetFileWithTemporary();
}

void CheckedPropertiesFile::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (milliseconds_before_saving == 0)
        save_if_needed();
    else if (milliseconds_before_saving > 0)
        startTimer (milliseconds_before_saving);
}

void CheckedPropertiesFile::timerCallback()
{
    save_if_needed();
}

juce::StringPairArray CheckedPropertiesFile::values_in (const juce::XmlElement& document)
{
    juce::StringPairArray values;

    for (const auto* value : document.getChildWithTagNameIterator (value_tag))
        if (const auto name = value->getStringAttribute (name_attribute); name.isNotEmpty())
            values.set (name, value->getFirstChildElement() != nullptr
                ? value->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                : value->getStringAttribute (value_attribute));

    return values;
}

std::unique_ptr<juce::XmlElement> CheckedPropertiesFile::properties_document (std::string_view bytes,
                                                                             const xml_shape::Limits& limits)
{
    const auto shape = xml_shape::check (bytes, limits);

    // A zero ends the text the parser sees; the framework never writes one.
    if (! shape || shape->text.size() != bytes.size())
        return {};

    auto document = juce::parseXML (juce::String::fromUTF8 (shape->text.data(), (int) shape->text.size()));
    if (document == nullptr || ! document->hasTagName (root_tag) || holds_markup_in_a_value (*document))
        return {};

    return document;
}
