/*
 * Opens the plugin editor through the fixture's HostedEditor and checks the editor's whole life.
 * It checks the house look-and-feel while editors are open and its removal after the last one
 * closes, content that keeps its 900 x 700 layout and is scaled by width, and the constrainer's
 * ratio and minimum. It also covers the window size written to a preferences file at close and
 * read back at opening, with malformed, oversized or odd files falling back to the design size.
 * Helpers walk each panel's component tree to match every control to its parameter by panel title
 * and caption, then compare the control with the parameter's current value.
 */
#include "editor/EditorFixture.h"
#include "support/JucePrinting.h"
#include "support/Rendering.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using Editor = OrvessandreAudioProcessorEditor;
using EditorWindow = EditorFixture;

// Reads the scale from the main component's transform, because the editor scales its content there
// rather than through bounds.
float content_scale (const Editor& editor)
{
    const auto transform = editor.main_component.getTransform();
    EXPECT_EQ (transform.mat00, transform.mat11) << "the content is scaled alike on both axes";
    return transform.mat00;
}

/** The typeface a plain font gets now: the default look-and-feel's, unless the framework's
    cache still holds an older lookup. */
juce::Typeface* plain_font_typeface()
{
    // Typefaces are compared by pointer, so this tells the house typeface from the framework's
    // own.
    return juce::Font (12.0f).getTypefacePtr().get();
}

bool house_style_is_default()
{
    // True while the house style is the process-wide default, and the tests expect false once
    // every editor has closed.
    return dynamic_cast<qlum::gui::BrosquelLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}

void expect_default_look_of (const Editor& editor)
{
    // The editor's own look-and-feel is the default, the content uses it, and a plain font
    // resolves to its typeface.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.look_and_feel);
    EXPECT_EQ (&editor.main_component.getLookAndFeel(), &editor.look_and_feel);
    EXPECT_EQ (plain_font_typeface(), editor.look_and_feel.typeface.get());
}

// Visits in pre-order: each child, then that child's descendants, but never the parent itself.
void for_each_descendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit (*child);
        for_each_descendant (*child, visit);
    }
}

/** The 24 controls as a person finds them: under the title of their panel, by the caption over
    them, the switches by their names and the one combo box by its kind. */
const std::map<juce::String, juce::String> parameter_of_control = {
    { "NOTES / OSC 1", "note_0" }, { "NOTES / OSC 2", "note_1" }, { "NOTES / OSC 3", "note_2" },
    { "NOTES / keytrack", "key_tracking" }, { "NOTES / SCALE ROOT", "scale" }, { "NOTES / combo box", "scale_root" },
    { "MIXER / OSC 1", "level_0" }, { "MIXER / OSC 2", "level_1" }, { "MIXER / OSC 3", "level_2" },
    { "MIXER / SUB", "sub_level" }, { "MIXER / NOISE", "noise_level" },
    { "FILTER / filter_type", "filter_type" }, { "FILTER / CUT", "filter_cut" }, { "FILTER / RES", "filter_res" },
    { "FILTER / DRIVE", "drive" },
    { "DELAY / TIME", "delay_time" }, { "DELAY / FEED", "delay_feed" }, { "DELAY / DAMPING", "delay_damp" },
    { "DELAY / MIX", "delay_mix" },
    { "REVERB / SIZE", "reverb_size" }, { "REVERB / DAMPING", "reverb_damp" }, { "REVERB / MIX", "reverb_mix" },
    { "MASTER / AMP", "output_level" }, { "MASTER / HARMONICS", "num_harmonics" },
};

// The last header found wins; with none, the title is empty and the control's key matches no
// entry.
juce::String panel_title (juce::Component& panel)
{
    juce::String title;
    for_each_descendant (panel, [&title] (juce::Component& c)
    {
        if (auto* header = dynamic_cast<ModuleHeaderBar*> (&c))
            title = header->title_label.getText();
    });
    return title;
}

// The caption is a label attached to the control anywhere in the panel, and it stays empty when no
// label is attached.
juce::String caption_of (juce::Component& panel, juce::Component& control)
{
    juce::String caption;
    for_each_descendant (panel, [&] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getAttachedComponent() == &control)
            caption = label->getText();
    });
    return caption;
}

/** The text a slider's value box shows. */
juce::String value_box_text (juce::Slider& slider)
{
    // The first label among the slider's children is taken as its value box.
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->getText();
    return "(no value box)";
}

/** Checks every bound control of the editor against its parameter's current value and text;
    returns the parameter IDs it found controls for. */
std::vector<juce::String> expect_controls_show_the_parameters (Editor& editor, OrvessandreAudioProcessor& processor)
{
    std::vector<juce::String> found;

    for (auto* panel : editor.main_component.panels())
    {
        const auto title = panel_title (*panel);

        // Every slider, combo box and toggling button under the panel gets a key such as "FILTER /
        // CUT", which maps to "filter_cut". Buttons that do not toggle are skipped.
        for_each_descendant (*panel, [&] (juce::Component& c)
        {
            auto* slider = dynamic_cast<juce::Slider*> (&c);
            auto* box = dynamic_cast<juce::ComboBox*> (&c);
            auto* button = dynamic_cast<juce::Button*> (&c);

            juce::String name;
            if (slider != nullptr)
                name = caption_of (*panel, *slider);
            else if (box != nullptr)
                name = "combo box";
            else if (button != nullptr && button->getClickingTogglesState())
                name = button->getName();
            else
                return;

            const auto key = title + " / " + name;
            const auto entry = parameter_of_control.find (key);
            if (entry == parameter_of_control.end())
            {
                // A control with no known key fails the test and is left out of the list.
                ADD_FAILURE() << "a control no parameter is bound to: " << key;
                return;
            }

            SCOPED_TRACE (key);
            auto* parameter = processor.parameter_state.getParameter (entry->second);
            // Converts the normalised 0 to 1 value into the parameter's own range, which is the
            // range the controls show.
            const auto value = parameter->convertFrom0to1 (parameter->getValue());
            // A parameter bound to two controls is pushed twice, so the sorted list no longer
            // equals the list of IDs.
            found.push_back (entry->second);

            if (slider != nullptr)
            {
                // The tolerance grows with the value: 1e-3 up to magnitude 1, and 2.0 at a value
                // of 2000.
                EXPECT_NEAR (slider->getValue(), value, 1.0e-3 * juce::jmax (1.0f, std::abs (value)));
                EXPECT_EQ (value_box_text (*slider), parameter->getCurrentValueAsText());
            }
            else if (box != nullptr)
            {
                // For a choice, the rounded value is the item index.
                EXPECT_EQ (box->getSelectedItemIndex(), juce::roundToInt (value));
                EXPECT_EQ (box->getText(), parameter->getCurrentValueAsText());
            }
            else
            {
                // A switch is on when the value is above 0.5.
                EXPECT_EQ (button->getToggleState(), value > 0.5f);
            }
        });
    }

    // Sorted, so that it can be compared whole with all_parameter_ids.
    std::sort (found.begin(), found.end());
    return found;
}

/** Moves every parameter far from where it is, as a host's automation would. */
void host_moves_every_parameter (OrvessandreAudioProcessor& processor)
{
    // Any value below 0.5 goes to 0.8, and any other to 0.2, so each parameter moves by at least
    // 0.3 of its range.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.8f : 0.2f);
}

std::vector<juce::String> all_parameter_ids (const OrvessandreAudioProcessor& processor)
{
    std::vector<juce::String> ids (processor.parameter_ids.begin(), processor.parameter_ids.end());
    std::sort (ids.begin(), ids.end());
    return ids;
}

TEST_F (EditorWindow, OpensAtTheDesignSizeInTheHouseStyle)
{
    // The name is taken before any editor opens, and the check after closing compares against it.
    const auto framework_typeface_name = plain_font_typeface()->getName();
    ASSERT_NE (framework_typeface_name, "Roboto");
    {
        HostedEditor editor (processor);

        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 700));
        EXPECT_EQ (editor->main_component.getBounds(), juce::Rectangle<int> (0, 0, 900, 700));
        EXPECT_FLOAT_EQ (content_scale (*editor), 1.0f);
        EXPECT_TRUE (editor->main_component.isVisible());
        EXPECT_EQ (editor->main_component.getParentComponent(), editor.get());

        // The house style draws everything, knobs included, and its font replaces the one
        // looked up before the editor opened.
        expect_default_look_of (*editor);
        EXPECT_NE (editor->look_and_feel.knob_back_image, nullptr);
        EXPECT_NE (editor->look_and_feel.knob_front_image, nullptr);

        // The widget background is the panel colour at 70 % brightness.
        const auto widget_background = juce::Colour (0xFF232323).withMultipliedBrightness (0.7f);
        // On a failure, std::hex prints the colour ID in hex.
        for (const int id : std::initializer_list<int> { juce::Slider::backgroundColourId, juce::PopupMenu::backgroundColourId,
                                                         juce::TextButton::buttonColourId, juce::ComboBox::backgroundColourId })
            EXPECT_EQ (editor->look_and_feel.findColour (id), widget_background) << std::hex << id;

        EXPECT_TRUE (editor->isResizable());
        // The top-left pixel lies in the content's black border.
        EXPECT_EQ (rendering::snapshot (*editor).getPixelAt (0, 0), juce::Colours::black);
    }

    // Closing restores the framework's default look and its font.
    EXPECT_FALSE (house_style_is_default());
    EXPECT_EQ (plain_font_typeface()->getName(), framework_typeface_name);
}

TEST_F (EditorWindow, ContentLaidOutAtTheDesignSizeAndScaledByWidth)
{
    HostedEditor editor (processor);

    struct Case
    {
        int width, height;
        float scale;
    };

    // The height never counts: an off-ratio window shows black below or cuts the bottom.
    for (const auto& c : { Case { 1350, 1050, 1.5f }, Case { 450, 350, 0.5f }, Case { 1800, 700, 2.0f },
                           Case { 900, 1400, 1.0f }, Case { 112, 87, 112.0f / 900.0f } })
    {
        // Each scale is the width over 900: 1800 x 700 scales by 2 and cuts off the bottom half,
        // and 900 x 1400 stays at 1 with black below. The content keeps its own bounds and gains
        // no offset.
        editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->main_component.getBounds(), juce::Rectangle<int> (0, 0, 900, 700)) << c.width;
        EXPECT_FLOAT_EQ (content_scale (*editor), c.scale) << c.width;
        EXPECT_EQ (editor->main_component.getTransform().getTranslationX(), 0.0f);
        EXPECT_EQ (editor->main_component.getTransform().getTranslationY(), 0.0f);
    }

    // A host's own scale factor goes on the editor and leaves the content's alone.
    editor->setSize (1350, 1050);
    // The editor's own transform carries the host's factor, while the content scale still comes
    // from the 1350 px width.
    editor->setScaleFactor (2.0f);
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 2.0f);
    EXPECT_FLOAT_EQ (content_scale (*editor), 1.5f);

    // A host that squeezes the window to nothing gets no transform without an inverse.
    editor->setSize (0, 0);
    // A width of 0 would give 0 / 900, a scale with no inverse.
    EXPECT_FALSE (editor->main_component.getTransform().isSingularity());
}

TEST_F (EditorWindow, ResizingKeepsTheRatioAndTheMinimumWidth)
{
    HostedEditor editor (processor);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The minimum of 112 px gives a height of 112 × 700 / 900 ≈ 87.1, which lands on 87 in the
    // cases below.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 900.0 / 700.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 112);

    struct Case
    {
        juce::Rectangle<int> dragged_to;
        juce::Rectangle<int> expected;
    };

    // As the bottom-right resizer corner drags the window.
    for (const auto& c : { Case { { 0, 0, 1350, 1000 }, { 0, 0, 1350, 1050 } },
                           Case { { 0, 0, 1800, 1400 }, { 0, 0, 1800, 1400 } },
                           Case { { 0, 0, 450, 300 }, { 0, 0, 450, 350 } },
                           Case { { 0, 0, 60, 40 }, { 0, 0, 112, 87 } },
                           Case { { 0, 0, 0, 0 }, { 0, 0, 112, 87 } } })
    {
        // The flags say only the bottom and right edges are being dragged, so the top-left corner
        // stays put. The height follows the width: 1350 gives 1050 and 450 gives 350, while
        // anything narrower than 112 gives the minimum.
        constrainer->setBoundsForComponent (editor.get(), c.dragged_to, false, false, true, true);
        EXPECT_EQ (editor->getBounds(), c.expected) << c.dragged_to.toString();
    }
}

TEST_F (EditorWindow, SizeWrittenAtCloseAndReadAtTheNextOpening)
{
    // Each test starts without a preferences file, and the file's path lies under the fixture's
    // config home.
    ASSERT_FALSE (preferences_file().exists());
    EXPECT_TRUE (preferences_file().getFullPathName().startsWith (config_home.getFile().getFullPathName()));
    EXPECT_TRUE (preferences_file().getFullPathName().endsWith ("/Brosquel/Orvessandre.prefs"));

    // The first close creates the file even at the design size.
    std::make_unique<HostedEditor> (processor).reset();
    // The editor made on the line above is closed at once, without ever being resized.
    EXPECT_EQ (stored ("width"), "900");
    EXPECT_EQ (stored ("height"), "700");

    {
        HostedEditor editor (processor);
        // Dragged through the constrainer, 1350 x 1000 becomes 1350 x 1050, and closing writes
        // that size.
        editor->getConstrainer()->setBoundsForComponent (editor.get(), { 0, 0, 1350, 1000 }, false, false, true, true);
    }
    EXPECT_EQ (stored ("width"), "1350");
    EXPECT_EQ (stored ("height"), "1050");

    HostedEditor reopened (processor);
    EXPECT_EQ (reopened->getBounds(), juce::Rectangle<int> (0, 0, 1350, 1050));
    // The stored 1350 px width reopens at 1350 / 900 = 1.5.
    EXPECT_FLOAT_EQ (content_scale (*reopened), 1.5f);
}

TEST_F (EditorWindow, OnlyAnAbsoluteConfigHomeCounts)
{
    // As the XDG base directories have it: a path that does not start at the root is ignored,
    // a literal tilde included.
    for (const char* config_home_value : { "relative/config", "~/config", "~other/config" })
    {
        // The third argument replaces any value already set, and each rejected value falls back to
        // ~/.config.
        setenv ("XDG_CONFIG_HOME", config_home_value, 1);
        EXPECT_EQ (preferences_file().getFullPathName(), juce::File ("~/.config/Brosquel/Orvessandre.prefs").getFullPathName())
            << config_home_value;
    }
}

TEST_F (EditorWindow, UnchangedSizeWritesNothing)
{
    // Off the ratio, as a file edited by hand may be: applied as it stands.
    write_preferences ("1000", "500");
    // An old modification time makes any rewrite at close show up, and 1000 x 500 opens as stored,
    // at a scale of 1000 / 900.
    const auto old_time = juce::Time (2020, 0, 1, 12, 0);
    ASSERT_TRUE (preferences_file().setLastModificationTime (old_time));
    const auto before = preferences_file().loadFileAsString();

    {
        HostedEditor editor (processor);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
        EXPECT_FLOAT_EQ (content_scale (*editor), 1000.0f / 900.0f);
    }

    EXPECT_EQ (preferences_file().getLastModificationTime(), old_time);
    EXPECT_EQ (preferences_file().loadFileAsString(), before);
}

TEST_F (EditorWindow, AnEditorNoHostShowedLeavesThePreferencesAlone)
{
    // As the LV2 build step makes one, only to ask whether it resizes.
    std::unique_ptr<juce::AudioProcessorEditor> probe (processor.createEditor());
    EXPECT_TRUE (probe->isResizable());
    probe->setSize (1350, 1050);
    probe.reset();

    EXPECT_FALSE (preferences_file().exists());
}

TEST_F (EditorWindow, StoredSizesNoWindowCanHaveOpenAtTheDesignSize)
{
    struct Case
    {
        const char* width;
        const char* height;
        juce::Rectangle<int> opens_at;
    };

    const juce::Rectangle<int> design { 0, 0, 900, 700 };

    // The cases keep widths from 112 to 7200 and heights from 87 to 5600, eight times the design
    // size. Anything outside that range, any value that is not a number, one with trailing text,
    // and an overflowing value all open at 900 x 700.
    for (const auto& c : { Case { "0", "700", design },
                           Case { "-900", "700", design },
                           Case { "900", "-700", design },
                           Case { "wide", "700", design },
                           Case { "900", "", design },
                           Case { "1350abc", "1050", design },
                           Case { "1350.5.5", "1050", design },
                           Case { "111.9", "700", design },
                           Case { "100000", "100000", design },
                           Case { "99999999999999999999", "700", design },
                           Case { "7201", "5600", design },
                           Case { "111", "700", design },
                           Case { "900", "86", design },
                           // Sane, however odd: the narrowest window, eight times the design size,
                           // and off the ratio.
                           Case { "112", "87", { 0, 0, 112, 87 } },
                           Case { "7200", "5600", { 0, 0, 7200, 5600 } },
                           Case { " 1000 ", "120", { 0, 0, 1000, 120 } },
                           // A fraction, as a file edited by hand may hold, counts by its whole part.
                           Case { "1350.5", "1050.", { 0, 0, 1350, 1050 } } })
    {
        // The file is rewritten before each opening, so no case sees the previous case's closing
        // size.
        write_preferences (c.width, c.height);
        {
            HostedEditor editor (processor);
            EXPECT_EQ (editor->getBounds(), c.opens_at) << c.width << " x " << c.height;
        }

        // Closing leaves a size a window can have.
        EXPECT_EQ (stored ("width"), juce::String (c.opens_at.getWidth())) << c.width << " x " << c.height;
    }

    // A file that is no preferences file at all.
    ASSERT_TRUE (preferences_file().replaceWithText ("not a preferences file"));
    // The temporary editor opens and closes within this one expression.
    EXPECT_EQ (HostedEditor (processor)->getBounds(), design);

    // One key missing: the design value for that key alone.
    ASSERT_TRUE (preferences_file().deleteFile());
    {
        // The file is written with the editor's own options, and leaving the braces destroys the
        // object, which saves the single width key.
        juce::PropertiesFile partial (preferences_file(), Editor::preferences_options());
        partial.setValue ("width", 1350);
    }
    // The stored width is kept and only the missing height falls back, even though the result is
    // off the ratio.
    EXPECT_EQ (HostedEditor (processor)->getBounds(), juce::Rectangle<int> (0, 0, 1350, 700));
}

/** While it lives, releases whoever waits to read a pipe at the path once the deadline has
    passed, again and again, so that a reader stuck on a pipe fails a test instead of hanging it. */
class PipeReleaser
{
public:
    // The thread waits out the deadline unless the destructor signals first. After that, it opens
    // the path for writing every 10 ms without blocking and closes it at once. Opening the write
    // end lets a reader blocked on the pipe's opening go on, and the close gives it end of file.
    PipeReleaser (const juce::File& pipe, std::chrono::milliseconds deadline)
        : path (pipe.getFullPathName().toStdString()),
          releaser ([this, deadline]
          {
              if (done.wait ((int) deadline.count()))
                  return;

              while (! done.wait (10))
                  ::close (::open (path.c_str(), O_WRONLY | O_NONBLOCK));
          })
    {
    }

    // The destructor signals before joining, or the thread would keep opening the path until a
    // wait returned true.
    ~PipeReleaser()
    {
        done.signal();
        releaser.join();
    }

private:
    const std::string path;
    juce::WaitableEvent done;
    // Declared after path and done, so both exist before the thread starts using them.
    std::thread releaser;
};

TEST_F (EditorWindow, OnlyAPreferencesFileAsTheFrameworkWritesItIsRead)
{
    namespace fs = std::filesystem;
    using Make = std::function<void (const juce::File&)>;

    // Makes a case that replaces the file with the exact bytes given.
    const auto write = [] (const std::string& text)
    {
        return [text] (const juce::File& file) { ASSERT_TRUE (file.replaceWithData (text.data(), text.size())); };
    };

    // Makes a case that saves 1350 x 1050 with the editor's options but in the given storage
    // format.
    const auto in_storage_format = [] (juce::PropertiesFile::StorageFormat format)
    {
        return [format] (const juce::File& file)
        {
            auto options = Editor::preferences_options();
            options.storageFormat = format;
            juce::PropertiesFile written (file, options);
            written.setValue ("width", 1350);
            written.setValue ("height", 1050);
            ASSERT_TRUE (written.save());
        };
    };

    const std::string values = R"(<VALUE name="width" val="1350"/><VALUE name="height" val="1050"/>)";
    // The smallest XML document holding both values, which padded_to stretches with trailing
    // spaces to exactly the requested size.
    const std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n<PROPERTIES>" + values + "</PROPERTIES>\n";
    // A file of exactly this many bytes is read, and one byte more is not.
    const auto limit = (size_t) Editor::most_preferences_bytes;
    const auto padded_to = [&] (size_t size) { return document + std::string (size - document.size(), ' '); };

    // 100,000 opening tags that are never closed.
    std::string nested = "<PROPERTIES>";
    for (int level = 0; level < 100000; ++level)
        nested += "<a>";

    // The file sits in the config home, outside the preferences folder that each case deletes, so
    // the link case leaves one entry in that folder.
    const auto stored_elsewhere = config_home.getFile().getChildFile ("elsewhere.prefs");

    struct Case
    {
        const char* what;
        Make make;
        juce::Rectangle<int> opens_at;
    };

    const juce::Rectangle<int> design { 0, 0, 900, 700 }, stored_size { 0, 0, 1350, 1050 };

    const Case cases[] = {
        { "a named pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, design },
        { "100,000 nested levels", write (nested), design },
        { "nested deeper than preferences go", write ("<PROPERTIES>" + values + "<a><b><c><d/></c></b></a></PROPERTIES>"), design },
        { "an instruction followed by text", write ("<PROPERTIES><?a?>x</PROPERTIES>"), design },
        { "an instruction behind an overlong '<'", write ("<PROPERTIES>" + values + "\xc0\xbc?a?>x</PROPERTIES>"), design },
        // Read back as markup when the values are saved.
        { "an instruction escaped in a value",
          write ("<PROPERTIES>" + values + R"(<VALUE name="note" val="&lt;a&gt;&#60;?b?&gt;c&#x3C;/a&gt;"/></PROPERTIES>)"), design },
        { "one byte over the limit", write (padded_to (limit + 1)), design },
        { "the compressed form", in_storage_format (juce::PropertiesFile::storeAsCompressedBinary), design },
        { "the binary form", in_storage_format (juce::PropertiesFile::storeAsBinary), design },
        { "an empty file", [] (const juce::File& f) { ASSERT_TRUE (f.create()); }, design },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, design },
        // What the editor itself writes, and a file edited by hand within the limits.
        { "as the framework writes it", in_storage_format (juce::PropertiesFile::storeAsXML), stored_size },
        { "padded to the limit", write (padded_to (limit)), stored_size },
        { "a link to a preferences file", [&] (const juce::File& f)
          {
              in_storage_format (juce::PropertiesFile::storeAsXML) (stored_elsewhere);
              fs::create_symlink (stored_elsewhere.getFullPathName().toStdString(), f.getFullPathName().toStdString());
          }, stored_size },
    };

    const auto folder = preferences_file().getParentDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from an empty preferences folder.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());
        c.make (preferences_file());
        // Taken before the editor opens, since a folder case is checked differently after closing.
        const bool a_folder = preferences_file().isDirectory();

        {
            // Should the editor wait on the pipe, it is let go after a while and fails the test.
            const PipeReleaser releaser (preferences_file(), std::chrono::seconds (2));
            const auto opening = juce::Time::getMillisecondCounterHiRes();
            HostedEditor editor (processor);
            // Opening must take under a second, well before the releaser's two seconds would free
            // a reader stuck on a pipe.
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - opening, 1000.0) << "ms to open";
            EXPECT_EQ (editor->getBounds(), c.opens_at);

            // The footer's request shows the file's place, whatever was found there.
            juce::File revealed;
            // reveal_file is replaced, so the request is recorded instead of being carried out.
            editor->reveal_file = [&revealed] (const juce::File& file) { revealed = file; };
            editor->main_component.footer_panel.preferences_broadcaster.sendSynchronousChangeMessage();
            EXPECT_EQ (revealed, preferences_file());

            // A new size, so that closing has something to write.
            editor->setSize (450, 350);
        }

        // Closing at a new size puts a preferences file in place of whatever was there, except
        // a folder, and leaves nothing else beside it.
        const auto path = preferences_file().getFullPathName().toStdString();
        // Exactly one entry is left, so no temporary or side file remains next to the preferences
        // file.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

        // A folder is left as it is, and no size is read back from it.
        if (a_folder)
        {
            EXPECT_TRUE (fs::is_directory (path));
            continue;
        }

        ASSERT_TRUE (fs::is_regular_file (path));
        EXPECT_EQ (stored ("width"), "450");
        EXPECT_EQ (stored ("height"), "350");
    }
}

TEST_F (EditorWindow, AnotherOpenEditorKeepsTheHouseStyleWhenOneCloses)
{
    const auto framework_typeface_name = plain_font_typeface()->getName();
    OrvessandreAudioProcessor second_processor;

    // Both orders are run, closing the first editor opened and then the second.
    for (const bool close_first_opened : { false, true })
    {
        auto first = std::make_unique<HostedEditor> (processor);
        auto second = std::make_unique<HostedEditor> (second_processor);
        expect_default_look_of (**second);

        // References to the owning pointers, so reset destroys the chosen editor.
        auto& closing = close_first_opened ? first : second;
        auto& staying = close_first_opened ? second : first;

        closing.reset();
        expect_default_look_of (**staying);

        staying.reset();
        // Only the last editor to close restores the framework's default.
        EXPECT_FALSE (house_style_is_default());
        EXPECT_EQ (plain_font_typeface()->getName(), framework_typeface_name);
    }
}
TEST_F (EditorWindow, OpeningAfterTheHostChangedParametersShowsEveryControlAtItsValue)
{
    host_moves_every_parameter (processor);

    HostedEditor editor (processor);
    // Equal sorted lists mean every parameter has exactly one control showing its value.
    EXPECT_EQ (expect_controls_show_the_parameters (*editor, processor), all_parameter_ids (processor));
}

TEST_F (EditorWindow, ClosingAndReopeningLeavesNothingBehind)
{
    // This extra holder lets the test watch the palette's count, which drops back to 1 once
    // nothing of the editor holds it.
    const juce::SharedResourcePointer<ColourScheme> palette_probe;

    for (int opening = 0; opening < 3; ++opening)
    {
        {
            HostedEditor editor (processor);
            EXPECT_EQ (processor.getActiveEditor(), editor.get());
            EXPECT_GT (palette_probe.getReferenceCount(), 1);
            // The openings are 450 x 350, 900 x 700 and 1350 x 1050, and each reopening shows the
            // width stored at the close before it.
            editor->setSize (450 + 450 * opening, 350 + 350 * opening);
        }

        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        EXPECT_EQ (palette_probe.getReferenceCount(), 1);
        EXPECT_FALSE (house_style_is_default());

        // Nothing of the closed editor still listens to the parameters.
        host_moves_every_parameter (processor);

        // The parameters moved while no editor was open, so the reopened controls must read them
        // at opening.
        HostedEditor reopened (processor);
        EXPECT_EQ (reopened->getWidth(), 450 + 450 * opening);
        EXPECT_EQ (expect_controls_show_the_parameters (*reopened, processor), all_parameter_ids (processor));
    }
}

TEST_F (EditorWindow, OneTickShowsKeyTrackingAndFilterTypeSetByTheHost)
{
    HostedEditor editor (processor);
    auto& main = editor->main_component;
    EXPECT_TRUE (main.isTimerRunning());
    // The timer is running from opening, every 60 ms.
    EXPECT_EQ (main.getTimerInterval(), 60);

    for (const bool on : { true, false, true })
    {
        // Both values are set behind the editor's back, and one tick must bring the controls up to
        // date. With key tracking on, the first oscillator's slider is disabled, and filter type 1
        // reads "HPF".
        set (processor, parameter_slot::key_tracking, on ? 1.0f : 0.0f);
        set (processor, parameter_slot::filter_type, on ? 1.0f : 0.0f);
        main.timerCallback();

        EXPECT_EQ (main.notes_panel.osc_1_slider.isEnabled(), ! on);
        EXPECT_EQ (main.filter_panel.filter_type_button.getButtonText(), on ? "HPF" : "LPF");
    }
}

TEST_F (EditorWindow, PicturesAtOneAndOneAndAHalfTimes)
{
    HostedEditor editor (processor);
    const auto at_1x = rendering::snapshot (*editor);
    // Each picture is also saved as a PNG.
    EXPECT_TRUE (rendering::write_artefact (at_1x, "editor_1x.png"));

    editor->setSize (1350, 1050);
    const auto at_1_5x = rendering::snapshot (*editor);
    EXPECT_TRUE (rendering::write_artefact (at_1_5x, "editor_1_5x.png"));

    // The same empty corner of the notes panel at both scales.
    EXPECT_EQ (at_1x.getPixelAt (560, 40), juce::Colour (0xFF232323));
    // The same point scaled by 1.5, so (560, 40) becomes (840, 60).
    EXPECT_EQ (at_1_5x.getPixelAt (840, 60), juce::Colour (0xFF232323));
    // At 1.5 times, the 2 px border spans 3 px, so (1, 1) is still black.
    EXPECT_EQ (at_1_5x.getPixelAt (1, 1), juce::Colours::black);
}
TEST_F (EditorWindow, FooterAsksToRevealThePreferencesFile)
{
    HostedEditor editor (processor);
    std::vector<juce::File> revealed;
    editor->reveal_file = [&revealed] (const juce::File& file) { revealed.push_back (file); };

    // Any other broadcaster is ignored.
    juce::ChangeBroadcaster stranger;
    // The editor is a change listener, but only the footer's broadcaster leads to reveal_file.
    stranger.addChangeListener (editor.get());
    stranger.sendSynchronousChangeMessage();
    stranger.removeChangeListener (editor.get());
    EXPECT_TRUE (revealed.empty());

    editor->main_component.footer_panel.preferences_broadcaster.sendSynchronousChangeMessage();
    // One footer message gives exactly one request.
    ASSERT_EQ (revealed.size(), 1u);
    EXPECT_EQ (revealed[0], preferences_file());
}
} // namespace
