#include "editor/OrvessandreAudioProcessorEditor.h"

#include "editor/EditorLook.h"
#include "processor/OrvessandreAudioProcessor.h"
#include "processor/XmlShape.h"

#include <optional>
#include <string_view>

namespace
{
    /** Every editor of this plug-in open in the process, oldest first; message thread only. */
    juce::Array<OrvessandreAudioProcessorEditor*>& open_editors()
    {
        static juce::Array<OrvessandreAudioProcessorEditor*> editors;
        return editors;
    }

    /** Makes look the process default (the framework's own for none). Typefaces are cached by
        name, so lookups made under the previous default are forgotten. */
    void install_default_look (juce::LookAndFeel* look)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (look);
        juce::Typeface::clearTypefaceCache();
    }

    /** A stored dimension when it is a plain number inside [smallest, largest]; a fraction
        (a file edited by hand) counts by its whole part, as an integer reading takes it. */
    std::optional<int> sane_dimension (const juce::String& stored, int smallest, int largest)
    {
        const auto text = stored.trim();
        const auto whole = text.upToFirstOccurrenceOf (".", false, false);
        const auto fraction = text.fromFirstOccurrenceOf (".", false, false);
        // More digits than the largest sane value has cannot be sane, and must not overflow.
        const int most_digits = juce::String (largest).length();

        if (whole.isEmpty() || whole.length() > most_digits || ! whole.containsOnly ("0123456789")
            || ! fraction.containsOnly ("0123456789"))
            return std::nullopt;

        const int value = whole.getIntValue();

        if (value < smallest || value > largest)
            return std::nullopt;

        return value;
    }

    /** A root with two values; room for a hand-edited file and for nothing else. */
    constexpr xml_shape::Limits preferences_shape_limits { (size_t) OrvessandreAudioProcessorEditor::most_preferences_bytes,
                                                           16, 32, 4 };

    std::unique_ptr<juce::XmlElement> preferences_document (std::string_view bytes)
    {
        return CheckedPropertiesFile::properties_document (bytes, preferences_shape_limits);
    }
}

OrvessandreAudioProcessorEditor::OrvessandreAudioProcessorEditor (OrvessandreAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audio_processor (owner),
      main_component (owner),
      preferences (preferences_file_location(), preferences_options(), most_preferences_bytes, preferences_document)
{
    open_editors().add (this);
    EditorLook::prepare (look_and_feel, *colour_scheme);
    install_default_look (&look_and_feel);

    addAndMakeVisible (main_component);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) design_width / (double) design_height);
    getConstrainer()->setMinimumWidth (minimum_width);
    // Without it, dragging the corner above the window's top leaves a window 0 px high, whose
    // corner can no longer be grabbed: the framework skips the ratio for an empty size.
    getConstrainer()->setMinimumHeight (minimum_height);

    main_component.footer_panel.preferences_broadcaster.addChangeListener (this);

    // Not the constrained setter: a stored size off the ratio is applied as it stands.
    const auto size = stored_window_size();
    setSize (size.x, size.y);
}

OrvessandreAudioProcessorEditor::~OrvessandreAudioProcessorEditor()
{
    main_component.footer_panel.preferences_broadcaster.removeChangeListener (this);

    // Setting a value equal to the stored one marks nothing, so an unchanged size writes nothing.
    if (shown_by_a_host)
    {
        preferences.values().setValue (width_key, getWidth());
        preferences.values().setValue (height_key, getHeight());
        preferences.save_if_needed();
    }

    // The look-and-feel dies with this editor. Another editor of this plug-in still open keeps
    // the house style by handing the default to its own look-and-feel.
    open_editors().removeFirstMatchingValue (this);
    install_default_look (open_editors().isEmpty() ? nullptr : &open_editors().getLast()->look_and_feel);
}

void OrvessandreAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void OrvessandreAudioProcessorEditor::resized()
{
    // The panels are laid out once at the design size; a resize only rescales them. The scale
    // lives on the main component, so a host's own scale factor on the editor stays separate.
    main_component.setBounds (0, 0, design_width, design_height);

    // A zero width would make a transform without an inverse.
    if (getWidth() > 0)
        main_component.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) design_width));
}

void OrvessandreAudioProcessorEditor::parentHierarchyChanged()
{
    // Every host wrapper places the editor in a component of its window, or on the desktop.
    shown_by_a_host = shown_by_a_host || getParentComponent() != nullptr || isOnDesktop();
}

void OrvessandreAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &main_component.footer_panel.preferences_broadcaster)
        reveal_file (preferences.location());
}

juce::PropertiesFile::Options OrvessandreAudioProcessorEditor::preferences_options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvessandre";
    options.filenameSuffix = ".prefs";
    options.folderName = "Brosquel";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

juce::File OrvessandreAudioProcessorEditor::preferences_file_location()
{
    const auto options = preferences_options();

   #if JUCE_LINUX || JUCE_BSD
    // As the XDG base directories say: the variable counts only when it holds an absolute path.
    // The framework would take a leading '~' for one and expand it, but no shell did.
    const auto config_home = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto config_folder = config_home.startsWithChar ('/') ? juce::File (config_home)
                                                                : juce::File ("~/.config");

    return config_folder.getChildFile (options.folderName)
                        .getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

juce::Point<int> OrvessandreAudioProcessorEditor::stored_window_size() const
{
    const auto read = [this] (const juce::String& key, int design, int smallest) -> std::optional<int>
    {
        if (! preferences.values().containsKey (key))
            return design;

        return sane_dimension (preferences.values().getValue (key), smallest, design * largest_stored_scale);
    };

    const auto width = read (width_key, design_width, minimum_width);
    const auto height = read (height_key, design_height, minimum_height);

    if (! width || ! height)
        return { design_width, design_height };

    return { *width, *height };
}
