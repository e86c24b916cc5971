#pragma once

#include "editor/ColourScheme.h"
#include "processor/OrvessandreAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The bottom strip of the editor: the preset bar ("<", the current preset's name, ">") in the
    middle, the cog that opens the configuration menu at the left, the wordmark and emblem at
    the right. It also keeps the list of preset files and loads and saves them.

    Presets are XML files of the state tree, one per preset, directly in the processor's
    presets folder. Everything here runs on the message thread; the audio thread is kept out of
    a state swap by suspending processing. */
class FooterComponent : public juce::Component
{
public:
    /** Item IDs of the preset menu: preset j of the list has first_preset_item + j. */
    enum PresetMenuItem
    {
        save_item = 1,
        first_preset_item = 2
    };

    /** Item IDs of the configuration menu. */
    enum ConfigurationMenuItem
    {
        reset_item = 1,
        show_presets_folder_item = 2,
        show_preferences_file_item = 3,
        version_item = 4
    };

    /** Where the strip and the artwork go in a panel of the given size, x being the panel's
        own position in its parent. */
    struct Layout
    {
        juce::Rectangle<int> strip;
        juce::Rectangle<float> wordmark_area;
        juce::Rectangle<float> emblem_area;
    };

    explicit FooterComponent (OrvessandreAudioProcessor& p);
    ~FooterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static Layout layout_for (int x, int width, int height);

    /** Lists the preset files of the presets folder by name, in natural order. */
    void cache_presets_list();

    /** Makes the preset in file the processor's state and its name the current one. A file that
        is missing, no regular file, empty or too large, or no state of this instrument changes
        nothing. */
    void load_preset (const juce::File& file);

    /** Asks for a file in the save dialog, then saves to it as save_preset_to does. */
    void save_preset();

    /** Writes the current state, with the partials' modulation data, to chosen with the preset
        extension. When that extension makes it another file that exists, asks first, and a "no"
        changes nothing. On success the name becomes the file's and the list is read again; when
        the write fails, name and button stay and a short message names the file. */
    void save_preset_to (const juce::File& chosen);

    /** The file in the presets folder of a preset name, used as it stands. */
    juce::File preset_file (const juce::String& name) const;

    /** Load the previous or next entry of the list, wrapping; from the first entry when the
        current name is not listed. */
    void step_back();
    void step_forward();

    /** The menus as the buttons show them, and what a chosen ID does (0: dismissed). */
    juce::PopupMenu build_preset_menu() const;
    void handle_preset_menu_choice (int id);
    juce::PopupMenu build_configuration_menu() const;
    void handle_configuration_menu_choice (int id);

    /** Every parameter back to its default, each as one gesture the host sees. */
    void reset_to_default_values();

    /** Sends a change message when the user asks to see the preferences file; the editor
        listens. */
    juce::ChangeBroadcaster preferences_broadcaster;

    OrvessandreAudioProcessor& processor;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;
    juce::StringArray preset_names;

    juce::TextButton previous_button;
    juce::TextButton preset_button;
    juce::TextButton next_button;
    juce::DrawableButton config_button { "config", juce::DrawableButton::ImageFitted };

    std::unique_ptr<juce::Drawable> wordmark;
    std::unique_ptr<juce::Drawable> emblem;
    juce::Rectangle<float> wordmark_area;
    juce::Rectangle<float> emblem_area;

    /** Names a preset file that could not be written, below the bar, for a few seconds. */
    juce::Label save_failure_message;

    /** How long a failure message stays: long enough to read a file name, short enough not to
        linger once the user has moved on. */
    int save_failure_message_ms = 5000;

    /** Shows a menu and returns the chosen ID, 0 when it is dismissed. Menus are modal: the
        message loop runs while one is open, and the host may close the editor meanwhile. */
    std::function<int (juce::PopupMenu&, const juce::PopupMenu::Options&)> show_menu =
        [] (juce::PopupMenu& menu, const juce::PopupMenu::Options& options) { return menu.showMenu (options); };

    /** Asks whether an existing preset file may be replaced; true for yes. */
    std::function<bool (const juce::File&)> confirm_overwrite = [this] (const juce::File& existing)
    {
        return ask_before_replacing (existing);
    };

    /** Shows a folder in the system's file browser: the presets folder, when the user asks. */
    std::function<void (const juce::File&)> reveal_file = [] (const juce::File& file) { file.revealToUser(); };

private:
    void step_to (int direction);
    void show_save_failure (const juce::File& target);
    bool ask_before_replacing (const juce::File& existing);

    /** Shows a menu on a button and hands the choice to handle, unless the footer was deleted
        while the menu was open. */
    void show_menu_and_handle (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                               void (FooterComponent::*handle) (int));

    /** Hides the failure message when it has been shown long enough. One timer, restarted by
        each new message, so an older message's timeout never hides a newer one; owned by the
        footer, so nothing of it is left waiting once the footer is gone. */
    struct FailureMessageTimeout : juce::Timer
    {
        explicit FailureMessageTimeout (juce::Component& message_to_hide) : message (message_to_hide) {}

        void timerCallback() override
        {
            stopTimer();
            message.setVisible (false);
        }

        juce::Component& message;
    };

    FailureMessageTimeout save_failure_timeout { save_failure_message };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterComponent)
};
