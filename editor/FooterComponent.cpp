#include "editor/FooterComponent.h"

#include "outsidefiles/SmallFile.h"
#include "editor/UIHelpers.h"
#include "processor/Utf8.h"

#include <BinaryData.h>

#include <string_view>
#include <utility>

namespace
{
    // The preset bar: three buttons in a strip of fixed width at the panel's centre.
    constexpr int strip_width = 260;
    constexpr int bar_gap = 2;
    constexpr float button_height = 28.0f;
    constexpr int side_column_share = 1;
    constexpr int name_column_share = 8;

    // The artwork right of the strip: the wordmark centred in what is left of a 160 px field,
    // the emblem 20 px to its left and a little taller, on the same centre line.
    constexpr int artwork_field_width = 160;
    constexpr int wordmark_height = 24;
    constexpr int emblem_width = 70;
    constexpr int emblem_height = 30;
    constexpr int emblem_overlap = 50;
    constexpr int edge_margin = 10;

    // Menus: wide enough for a short name, the preset list in up to four columns.
    constexpr int menu_minimum_width = 40;
    constexpr int preset_menu_columns = 4;
    constexpr int configuration_menu_columns = 1;

    constexpr const char* version_text = "Brosquel Orvessandre version " JucePlugin_VersionString;

    constexpr float save_failure_font_height = 13.0f;
    constexpr int warning_colour = 3;

    constexpr std::string_view utf8_byte_order_mark { "\xEF\xBB\xBF" };

    juce::PopupMenu::Options menu_options (juce::Component& button, int item_to_show, int columns)
    {
        return juce::PopupMenu::Options().withTargetComponent (&button)
                                         .withItemThatMustBeVisible (item_to_show)
                                         .withMinimumWidth (menu_minimum_width)
                                         .withMaximumNumColumns (columns);
    }
}

FooterComponent::FooterComponent (OrvessandreAudioProcessor& p)
    : processor (p),
      wordmark (UIHelpers::make_icon (BinaryData::wordmark_svg, BinaryData::wordmark_svgSize)),
      emblem (UIHelpers::make_icon (BinaryData::emblem_svg, BinaryData::emblem_svgSize))
{
    cache_presets_list();

    const auto text_colour = colour_scheme->colours[ColourScheme::lines_and_text];

    for (auto [button, text] : { std::pair { &previous_button, juce::String ("<") },
                                 std::pair { &preset_button, processor.current_preset_name },
                                 std::pair { &next_button, juce::String (">") } })
    {
        button->setWantsKeyboardFocus (false);
        button->setButtonText (text);
        button->setColour (juce::TextButton::textColourOnId, text_colour);
        addAndMakeVisible (*button);
    }

    preset_button.onClick = [this]
    {
        show_menu_and_handle (build_preset_menu(), menu_options (preset_button, save_item, preset_menu_columns),
                              &FooterComponent::handle_preset_menu_choice);
    };
    previous_button.onClick = [this] { step_back(); };
    next_button.onClick = [this] { step_forward(); };

    {
        // The button copies the images it is given.
        const auto normal = UIHelpers::make_icon (BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize);
        const auto pressed = UIHelpers::make_icon (BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize,
                                        colour_scheme->colours[ColourScheme::accent]);
        config_button.setImages (normal.get(), nullptr, pressed.get());
    }
    addAndMakeVisible (config_button);
    config_button.onClick = [this]
    {
        show_menu_and_handle (build_configuration_menu(),
                              menu_options (config_button, reset_item, configuration_menu_columns),
                              &FooterComponent::handle_configuration_menu_choice);
    };

    save_failure_message.setJustificationType (juce::Justification::centred);
    save_failure_message.setFont (juce::Font (save_failure_font_height, juce::Font::plain));
    save_failure_message.setColour (juce::Label::textColourId, colour_scheme->colours[warning_colour]);
    save_failure_message.setInterceptsMouseClicks (false, false);
    addChildComponent (save_failure_message);
}

FooterComponent::~FooterComponent() = default;

void FooterComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour_scheme->colours[ColourScheme::background]);

    for (auto [drawable, area] : { std::pair { wordmark.get(), wordmark_area }, std::pair { emblem.get(), emblem_area } })
        if (drawable != nullptr)
            drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

FooterComponent::Layout FooterComponent::layout_for (int x, int width, int height)
{
    Layout layout;

    const int strip_x = (width - strip_width) / 2;
    layout.strip = { strip_x, 0, strip_width, height };

    // In whole pixels. The right limit is the panel's right edge in its parent, taken as a
    // local position: in the editor, where the footer sits at x 2, the wordmark ends 8 px
    // before the panel's edge.
    const int right_space = juce::jmax (0, width - strip_x - strip_width);
    int left = strip_x + strip_width + (right_space - artwork_field_width) / 2;
    const int top = (height - wordmark_height) / 2;
    const int right = x + width - edge_margin;
    const int wordmark_width = juce::jmax (0, right - left);
    if (wordmark_width == 0)
        left = right;

    layout.wordmark_area = juce::Rectangle<int> (left, top, wordmark_width, wordmark_height).toFloat();
    layout.emblem_area = juce::Rectangle<int> (left + emblem_overlap - emblem_width,
                                               top - (emblem_height - wordmark_height) / 2,
                                               emblem_width, emblem_height).toFloat();
    return layout;
}

void FooterComponent::resized()
{
    const auto layout = layout_for (getX(), getWidth(), getHeight());

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    grid.templateColumns = { Track (Fr (side_column_share)), Track (Fr (name_column_share)), Track (Fr (side_column_share)) };
    grid.templateRows = { Track (Fr (1)) };
    grid.columnGap = juce::Grid::Px (bar_gap);
    grid.rowGap = juce::Grid::Px (bar_gap);
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;
    grid.items = { juce::GridItem (previous_button).withHeight (button_height).withArea (1, 1),
                   juce::GridItem (preset_button).withHeight (button_height).withArea (1, 2),
                   juce::GridItem (next_button).withHeight (button_height).withArea (1, 3) };
    grid.performLayout (layout.strip);

    wordmark_area = layout.wordmark_area;
    emblem_area = layout.emblem_area;

    config_button.setBounds (previous_button.getBounds().withX (edge_margin));

    // Below the bar, across the strip.
    save_failure_message.setBounds (layout.strip.withTop (previous_button.getBottom()));
}

//==============================================================================
void FooterComponent::cache_presets_list()
{
    preset_names.clearQuick();
    preset_names.minimiseStorageOverheads();

    // The walk matches the extension ignoring case and takes names that are no UTF-8: X.OPST, a
    // bare ".opst" or such a name would be listed under a name whose file is another one, or
    // none. Only names whose file is the one found are listed, so every entry can load.
    for (const auto& entry : juce::RangedDirectoryIterator (processor.presets_directory, false,
                                                            "*." + processor.preset_extension,
                                                            juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileNameWithoutExtension();

        if (utf8::is_proper (file.getFileName().toStdString()) && preset_file (name) == file)
            preset_names.add (name);
    }

    preset_names.sortNatural();
}

juce::File FooterComponent::preset_file (const juce::String& name) const
{
    return processor.presets_directory.getChildFile (name + "." + processor.preset_extension);
}

void FooterComponent::load_preset (const juce::File& file)
{
    // Preset files are shared and downloaded: their size is bounded before anything is read,
    // and the text goes through the same checks as a state from the host. Only the root tag
    // may differ in letter case.
    const auto file_read = read_small_regular_file (file, (juce::int64) OrvessandreAudioProcessor::max_state_document_bytes);
    if (! file_read)
        return;

    // Editors may put a byte-order mark in front; the framework's file reader skips it too.
    const std::string_view text (static_cast<const char*> (file_read.bytes.getData()), file_read.bytes.getSize());
    const auto skipped = text.substr (0, utf8_byte_order_mark.size()) == utf8_byte_order_mark
                             ? utf8_byte_order_mark.size() : 0;

    auto tree = processor.read_state_document (text.data() + skipped, text.size() - skipped,
                                               OrvessandreAudioProcessor::RootTagMatch::ignoring_case);
    if (! tree.isValid())
        return;

    // The engines take the modulation data first, then the parameters follow; the audio
    // thread sees neither half-way.
    processor.suspendProcessing (true);
    processor.restore_modulations_data_and_purge_valuetree (tree);
    processor.parameter_state.replaceState (tree);
    processor.current_preset_name = file.getFileNameWithoutExtension();
    processor.suspendProcessing (false);
}

void FooterComponent::save_preset()
{
    const juce::Component::SafePointer<FooterComponent> alive (this);
    juce::FileChooser chooser ("Save Preset", processor.presets_directory, "*." + processor.preset_extension, true, false);

    // The dialog keeps the message loop running while it waits: the host may have closed the
    // editor before it returns.
    if (chooser.browseForFileToSave (true) && alive != nullptr)
        save_preset_to (chooser.getResult());
}

void FooterComponent::save_preset_to (const juce::File& chosen)
{
    const auto target = chosen.withFileExtension (processor.preset_extension);

    // The dialog asked about the name as typed; the forced extension may make it another file,
    // which must not be replaced without a yes. The question is modal too.
    if (target != chosen && target.exists())
    {
        const juce::Component::SafePointer<FooterComponent> alive (this);
        const bool replace = confirm_overwrite (target);

        if (alive == nullptr || ! replace)
            return;
    }

    // Only the copy needs the audio thread out of the way; the file is written afterwards.
    processor.suspendProcessing (true);
    auto tree = processor.parameter_state.copyState();
    processor.add_modulations_data_to_valuetree (tree);
    processor.suspendProcessing (false);

    const auto xml = tree.createXml();

    if (xml == nullptr || ! xml->writeTo (target))
    {
        show_save_failure (target);
        return;
    }

    save_failure_message.setVisible (false);
    processor.current_preset_name = chosen.getFileNameWithoutExtension();
    preset_button.setButtonText (processor.current_preset_name);
    cache_presets_list();
}

bool FooterComponent::ask_before_replacing (const juce::File& existing)
{
    // Synchronous like the dialog before it, and drawn by the default look, which is the
    // house look while an editor is open.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save Preset",
                                               existing.getFileName() + " already exists. Replace it?",
                                               "Yes", "No", this);
}

void FooterComponent::show_save_failure (const juce::File& target)
{
    save_failure_message.setText ("Could not write " + target.getFileName(), juce::dontSendNotification);
    save_failure_message.setVisible (true);

    save_failure_timeout.startTimer (save_failure_message_ms);
}

//==============================================================================
void FooterComponent::step_back() { step_to (-1); }
void FooterComponent::step_forward() { step_to (1); }

void FooterComponent::step_to (int direction)
{
    const int count = preset_names.size();

    if (count > 0)
    {
        const int current = preset_names.indexOf (processor.current_preset_name);

        // An unlisted name starts from the first entry, whichever the direction.
        const int target = current < 0 ? 0 : (current + direction + count) % count;
        load_preset (preset_file (preset_names[target]));
    }

    preset_button.setButtonText (processor.current_preset_name);
}

void FooterComponent::show_menu_and_handle (juce::PopupMenu menu, const juce::PopupMenu::Options& options,
                                            void (FooterComponent::*handle) (int))
{
    const juce::Component::SafePointer<FooterComponent> alive (this);
    const int id = show_menu (menu, options);

    // The menu ran the message loop: the host may have closed the editor meanwhile.
    if (alive != nullptr)
        (this->*handle) (id);
}

juce::PopupMenu FooterComponent::build_preset_menu() const
{
    juce::PopupMenu menu;
    menu.addItem (save_item, "SAVE PRESET");

    const int current = preset_names.indexOf (processor.current_preset_name);
    for (int j = 0; j < preset_names.size(); ++j)
        menu.addItem (first_preset_item + j, preset_names[j], true, j == current);

    return menu;
}

void FooterComponent::handle_preset_menu_choice (int id)
{
    if (id == save_item)
    {
        save_preset();
        return;
    }

    if (juce::isPositiveAndBelow (id - first_preset_item, preset_names.size()))
    {
        load_preset (preset_file (preset_names[id - first_preset_item]));
        preset_button.setButtonText (processor.current_preset_name);
    }
}

juce::PopupMenu FooterComponent::build_configuration_menu() const
{
    juce::PopupMenu menu;
    menu.addItem (reset_item, "RESET TO DEFAULT VALUES");
    menu.addItem (show_presets_folder_item, "SHOW PRESETS FOLDER");
    menu.addItem (show_preferences_file_item, "SHOW PREFERENCES FILE");
    menu.addItem (version_item, version_text, false);
    return menu;
}

void FooterComponent::handle_configuration_menu_choice (int id)
{
    switch (id)
    {
        case reset_item: reset_to_default_values(); break;
        case show_presets_folder_item: reveal_file (processor.presets_directory); break;
        case show_preferences_file_item: preferences_broadcaster.sendChangeMessage(); break;
        default: break;
    }
}

void FooterComponent::reset_to_default_values()
{
    // One parameter after the other, each a whole gesture, so a host records every change as
    // the user's own.
    for (auto* parameter : processor.getParameters())
    {
        parameter->beginChangeGesture();
        const auto value = parameter->getDefaultValue();
        parameter->setValue (value);
        parameter->sendValueChangedMessageToListeners (value);
        parameter->endChangeGesture();
    }
}
