#pragma once

#include "editor/ColourScheme.h"
#include "editor/MainComponent.h"
#include "outsidefiles/CheckedPropertiesFile.h"
#include "lookandfeel/BrosquelLook.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class OrvessandreAudioProcessor;

/** The plug-in's window content. Installs the house look-and-feel as the process default while
    it is open, shows the panels laid out at 900 x 700 and scaled to the window's width, keeps
    the window at the 900:700 ratio while it is resized, and remembers the window size in a
    preferences file between openings. */
class OrvessandreAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::ChangeListener
{
public:
    explicit OrvessandreAudioProcessorEditor (OrvessandreAudioProcessor&);
    ~OrvessandreAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void parentHierarchyChanged() override;

    /** How the preferences file is named and kept. */
    static juce::PropertiesFile::Options preferences_options();

    /** Where the preferences file lives. On Linux under $XDG_CONFIG_HOME (~/.config when unset),
        where settings are expected, instead of the framework's visible folder in the home. */
    static juce::File preferences_file_location();

    /** The window size stored in the preferences file, the design size for a key that is
        missing, and the design size altogether when either stored value is no size a window
        can have (no plain decimal number, or outside minimum and largest_stored_scale times
        the design size); a fraction counts by its whole part. Sizes merely off the ratio are kept. */
    juce::Point<int> stored_window_size() const;

    static constexpr int design_width = 900;
    static constexpr int design_height = 700;
    /** The smallest width the resizer allows, and the smallest stored width taken as sane. */
    static constexpr int minimum_width = design_width / 8;
    /** The height of the narrowest window, and the smallest stored height taken as sane. */
    static constexpr int minimum_height = minimum_width * design_height / design_width;
    /** Stored sizes up to this many times the design size are taken as sane. */
    static constexpr int largest_stored_scale = 8;

    /** The largest preferences file that is read. It holds two numbers: as the framework writes
        it, it is under 200 bytes. */
    static constexpr juce::int64 most_preferences_bytes = 64 * 1024;

    OrvessandreAudioProcessor& audio_processor;
    qlum::gui::BrosquelLook look_and_feel;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;
    MainComponent main_component;

    /** The window size between openings. Anything at the file's place that is no preferences
        file is left unread: the editor opens as if there were no file, and closing it puts a
        preferences file in that place. */
    CheckedPropertiesFile preferences;
    const juce::String width_key { "width" };
    const juce::String height_key { "height" };

    /** Shows a file in the system's file browser: the preferences file, when the footer asks. */
    std::function<void (const juce::File&)> reveal_file = [] (const juce::File& file) { file.revealToUser(); };

private:
    /** Whether a host ever put the editor in a window. The LV2 build step makes an editor only
        to ask whether it resizes; one that was never shown leaves the user's preferences alone. */
    bool shown_by_a_host = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvessandreAudioProcessorEditor)
};
