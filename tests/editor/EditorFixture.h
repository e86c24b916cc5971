#pragma once

#include "editor/OrvessandreAudioProcessorEditor.h"
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

/** An editor opened and closed the way a host does it: placed in a component of the host's
    window, and on closing the processor is told that its editor goes before it is deleted. */
class HostedEditor
{
public:
    explicit HostedEditor (OrvessandreAudioProcessor& processor_to_edit)
        : processor (processor_to_edit),
          editor (dynamic_cast<OrvessandreAudioProcessorEditor*> (processor.createEditorIfNeeded()))
    {
        window.addAndMakeVisible (editor);
    }

    ~HostedEditor()
    {
        processor.editorBeingDeleted (editor);
        delete editor;
    }

    HostedEditor (const HostedEditor&) = delete;
    HostedEditor& operator= (const HostedEditor&) = delete;

    OrvessandreAudioProcessorEditor* operator->() const { return editor; }
    OrvessandreAudioProcessorEditor& operator*() const { return *editor; }
    OrvessandreAudioProcessorEditor* get() const { return editor; }

private:
    OrvessandreAudioProcessor& processor;
    juce::Component window;
    OrvessandreAudioProcessorEditor* const editor;
};

/** A processor with a preferences folder of its own: each test starts without a preferences
    file and leaves none behind. */
class EditorFixture : public ProcessorFixture
{
protected:
    EditorFixture()
        : previous_config_home (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
    {
        config_home.getFile().createDirectory();
        setenv ("XDG_CONFIG_HOME", config_home.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~EditorFixture() override
    {
        setenv ("XDG_CONFIG_HOME", previous_config_home.toRawUTF8(), 1);
        config_home.getFile().deleteRecursively();
    }

    static juce::File preferences_file() { return OrvessandreAudioProcessorEditor::preferences_file_location(); }

    /** A preferences file as the framework writes it, with the given texts as values. */
    static void write_preferences (const juce::String& width, const juce::String& height)
    {
        juce::XmlElement root ("PROPERTIES");

        for (const auto& [key, value] : { std::pair { "width", width }, std::pair { "height", height } })
        {
            auto* entry = root.createNewChildElement ("VALUE");
            entry->setAttribute ("name", key);
            entry->setAttribute ("val", value);
        }

        preferences_file().getParentDirectory().createDirectory();
        ASSERT_TRUE (root.writeTo (preferences_file()));
    }

    /** The stored value of a key, read straight from the file. */
    static juce::String stored (const juce::String& key)
    {
        const auto root = juce::XmlDocument::parse (preferences_file());

        if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
            return {};

        for (auto* entry : root->getChildWithTagNameIterator ("VALUE"))
            if (entry->getStringAttribute ("name") == key)
                return entry->getStringAttribute ("val");

        return {};
    }

    const juce::String previous_config_home;
    const juce::TemporaryFile config_home;
};
