#include "editor/EditorLook.h"
#include "editor/FooterComponent.h"
#include "lookandfeel/BrosquelLook.h"
#include "processor/ProcessorFixture.h"
#include "support/DesktopIsolation.h"
#include "support/OpenWatch.h"
#include "support/Rendering.h"
#include "support/StateDocuments.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    namespace slot = parameter_slot;

    /** A preset file's text whose only setting is note_0. */
    juce::String preset_text (int note, const juce::String& root = "Orvessandre")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">"
             + state_documents::note_param (juce::String (note).toRawUTF8()) + "</" + root + ">\n";
    }

    struct MenuItem
    {
        int id;
        juce::String text;
        bool enabled, ticked;

        bool operator== (const MenuItem& other) const
        {
            return id == other.id && text == other.text && enabled == other.enabled && ticked == other.ticked;
        }
    };

    std::ostream& operator<< (std::ostream& out, const MenuItem& item)
    {
        return out << item.id << " \"" << item.text << "\"" << (item.enabled ? "" : " disabled") << (item.ticked ? " ticked" : "");
    }

    std::vector<MenuItem> items_of (const juce::PopupMenu& menu)
    {
        std::vector<MenuItem> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }
        return items;
    }

    /** A menu as the footer asked for it to be shown. */
    struct ShownMenu
    {
        std::vector<MenuItem> items;
        juce::PopupMenu::Options options;
    };

    /** The desktop's file dialog, played by a script. The framework runs "zenity", looked up on
        PATH once per process, so the stand-in goes first on PATH before any test opens a
        dialog. It records how it was asked and from which folder, holds while told to, then
        prints the answer it was given, or cancels when it has none. */
    class StandInDialog : public testing::Environment
    {
    public:
        void SetUp() override
        {
            folder.createDirectory();
            const auto script = folder.getChildFile ("zenity");
            ASSERT_TRUE (script.replaceWithText (R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/arguments"
pwd > "$here/folder"
waited=0
while [ -e "$here/hold" ] && [ $waited -lt 1000 ]; do sleep 0.01; waited=$((waited + 1)); done
[ -e "$here/answer" ] || exit 1
cat "$here/answer"
)", false, false, "\n"));
            ASSERT_TRUE (script.setExecutePermission (true));
            setenv ("PATH", (folder.getFullPathName() + ":" + previous_path).toRawUTF8(), 1);
        }

        void TearDown() override
        {
            setenv ("PATH", previous_path.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        /** Forgets the last call and any answer: the next dialog is cancelled. */
        void reset() const
        {
            for (const auto* name : { "arguments", "folder", "answer", "hold" })
                folder.getChildFile (name).deleteFile();
        }

        void answer (const juce::File& chosen) const { folder.getChildFile ("answer").replaceWithText (chosen.getFullPathName()); }
        void hold() const { folder.getChildFile ("hold").create(); }
        void release() const { folder.getChildFile ("hold").deleteFile(); }

        juce::StringArray arguments() const
        {
            juce::StringArray lines;
            folder.getChildFile ("arguments").readLines (lines);
            lines.removeEmptyStrings();
            return lines;
        }

        juce::File folder_shown() const { return juce::File (folder.getChildFile ("folder").loadFileAsString().trim()); }

    private:
        const juce::String previous_path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("orvessandre_dialog_" + juce::Uuid().toString());
    };

    const auto& dialog = *static_cast<StandInDialog*> (testing::AddGlobalTestEnvironment (new StandInDialog));

    /** Records, at every change of the parameter state, whether processing was suspended. */
    struct SuspensionRecorder : juce::ValueTree::Listener
    {
        explicit SuspensionRecorder (OrvessandreAudioProcessor& p) : processor (p) { processor.parameter_state.state.addListener (this); }
        ~SuspensionRecorder() override { processor.parameter_state.state.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { record(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { record(); }
        void valueTreeRedirected (juce::ValueTree&) override { record(); }
        void record() { suspended.push_back (processor.isSuspended()); }

        OrvessandreAudioProcessor& processor;
        std::vector<bool> suspended;
    };

    /** Runs the message loop until done, for at most a few seconds. */
    void dispatch_until (const std::function<bool()>& done)
    {
        const auto give_up = juce::Time::getMillisecondCounter() + 5000;
        while (! done() && juce::Time::getMillisecondCounter() < give_up)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    /** Counts the change messages the footer sends the editor. */
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    /** Records the host's view of parameter changes: gestures and values, by parameter index. */
    struct HostRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            events.push_back ("change " + juce::String (index));
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ("begin " + juce::String (index));
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ("end " + juce::String (index));
        }

        std::vector<juce::String> events;
    };

    /** A user in front of a real alert: once the alert is the modal window, clicks the button
        with the given text. An alert the click does not close is closed after a few seconds
        and reported as stuck, so that the test fails instead of waiting for the run's timeout. */
    class AlertAnswerer : private juce::Timer
    {
    public:
        explicit AlertAnswerer (juce::String button_text) : answer (std::move (button_text)) { startTimer (poll_ms); }
        ~AlertAnswerer() override { stopTimer(); }

        juce::String question;     // what the alert said, once seen
        bool clicked = false;
        bool stuck = false;

    private:
        static constexpr int poll_ms = 20;
        static constexpr juce::uint32 give_up_ms = 5000;

        void timerCallback() override
        {
            auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr)
                return;

            const auto now = juce::Time::getMillisecondCounter();
            if (question.isEmpty())
            {
                question = alert->getDescription();     // the title and message, as read aloud
                seen_at = now;
            }

            if (! clicked)
            {
                // Through the button's own click, as the mouse would reach it.
                for (auto* child : alert->getChildren())
                    if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == answer)
                    {
                        button->triggerClick();
                        clicked = true;
                    }
            }

            if (now - seen_at > give_up_ms)
            {
                stuck = true;
                alert->exitModalState (0);
            }
        }

        const juce::String answer;
        juce::uint32 seen_at = 0;
    };
}

/** A processor whose presets folder is a temporary one, and a footer on it whose menus, overwrite
    question and file browser are played by the test. */
class Footer : public ProcessorFixture
{
protected:
    Footer()
    {
        processor.presets_directory = presets.folder;
        set (processor, slot::note_0, 60.0f);
        dialog.reset();
    }

    // The dialog makes the folder it starts in the working folder.
    ~Footer() override { working_folder.setAsCurrentWorkingDirectory(); }

    void write (const juce::String& file_name, const juce::String& text) const
    {
        ASSERT_TRUE (presets.folder.getChildFile (file_name).replaceWithText (text, false, false, "\n"));
    }

    /** Writes presets Alpha, Beta, Gamma with notes 61, 62, 63. */
    void write_alpha_beta_gamma() const
    {
        write ("Alpha.opst", preset_text (61));
        write ("Beta.opst", preset_text (62));
        write ("Gamma.opst", preset_text (63));
    }

    /** A file with a name in raw bytes, which need not be UTF-8. */
    void write_raw (const std::string& file_name, const juce::String& text) const
    {
        const auto path = presets.folder.getFullPathName().toStdString() + "/" + file_name;
        const int file = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        ASSERT_GE (file, 0);
        const auto bytes = text.toStdString();
        EXPECT_EQ (::write (file, bytes.data(), bytes.size()), (ssize_t) bytes.size());
        ::close (file);
    }

    FooterComponent& make_footer()
    {
        made_footer = std::make_unique<FooterComponent> (processor);
        made_footer->show_menu = [this] (juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
        {
            shown_menus.push_back ({ items_of (menu), options });
            return menu_choice;
        };
        made_footer->confirm_overwrite = [this] (const juce::File& existing)
        {
            asked.push_back (existing);
            return replace_existing;
        };
        made_footer->reveal_file = [this] (const juce::File& file) { revealed.push_back (file); };
        return *made_footer;
    }

    float note() const { return value (processor, slot::note_0); }

    TemporaryFolder presets;
    std::unique_ptr<FooterComponent> made_footer;
    const juce::File working_folder = juce::File::getCurrentWorkingDirectory();

    int menu_choice = 0;
    std::vector<ShownMenu> shown_menus;
    bool replace_existing = false;
    std::vector<juce::File> asked;
    std::vector<juce::File> revealed;
};

TEST_F (Footer, ListsPresetFilesOfTheFolderInNaturalOrder)
{
    write ("Pad 10.opst", preset_text (61));
    write ("pad 2.opst", preset_text (62));
    write ("Bass.opst", preset_text (63));
    write ("Pad.2.opst", preset_text (64));
    write ("notes.txt", "not a preset");
    write ("Bass.opst.txt", "not a preset");
    presets.folder.getChildFile ("Sub").createDirectory();
    write ("Sub/Deep.opst", preset_text (65));
    presets.folder.getChildFile ("Folder.opst").createDirectory();

    // Files no listed name would lead back to: the walk matches the extension ignoring case, a
    // bare extension has no name before it, and names that are no UTF-8 cannot be spelled.
    write (".opst", preset_text (66));
    write ("i upper.OPST", preset_text (67));
    write_raw ("caf\xE9.opst", preset_text (68));
    write_raw ("not \xC3 utf8.opst", preset_text (69));
    write_raw ("\xA9lone.opst", preset_text (70));
    write_raw ("x\xC0\xAEy.opst", preset_text (71));    // "x.y" spelled too long

    auto& footer = make_footer();
    EXPECT_EQ (footer.preset_names, juce::StringArray ({ "Bass", "pad 2", "Pad 10", "Pad.2" }));

    // The list follows the folder only when read again.
    write ("Aria.opst", preset_text (66));
    EXPECT_EQ (footer.preset_names.size(), 4);
    footer.cache_presets_list();
    EXPECT_EQ (footer.preset_names[0], "Aria");

    processor.presets_directory = presets.folder.getChildFile ("missing");
    footer.cache_presets_list();
    EXPECT_TRUE (footer.preset_names.isEmpty());
}

TEST_F (Footer, PresetFileIsTheNameWithTheExtensionInThePresetsFolder)
{
    auto& footer = make_footer();
    EXPECT_EQ (footer.preset_file ("Deep Pad"), presets.folder.getChildFile ("Deep Pad.opst"));
    EXPECT_EQ (footer.preset_file ("Pad.2"), presets.folder.getChildFile ("Pad.2.opst"));
}

TEST_F (Footer, LoadsPresetsWhoseRootTagDiffersOnlyInCase)
{
    write ("Lower.opst", preset_text (70, "orvessandre"));
    write ("Pad.2.opst", preset_text (71));
    auto marked = state_documents::bytes (preset_text (72));
    marked.insert ("\xEF\xBB\xBF", 3, 0);
    ASSERT_TRUE (presets.folder.getChildFile ("Marked.opst").replaceWithData (marked.getData(), marked.getSize()));
    write ("Other.opst", preset_text (73, "Orvessandres"));

    auto& footer = make_footer();
    ASSERT_EQ (footer.preset_names, juce::StringArray ({ "Lower", "Marked", "Other", "Pad.2" }));

    const struct
    {
        juce::String name;
        float note;
        juce::String shown;
    } cases[] {
        { "Lower", 70, "Lower" },
        { "Pad.2", 71, "Pad.2" },
        { "Marked", 72, "Marked" },     // a byte-order mark in front, as some editors write
        { "Other", 72, "Marked" },      // another root tag: nothing changes
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        footer.handle_preset_menu_choice (FooterComponent::first_preset_item + footer.preset_names.indexOf (c.name));
        EXPECT_EQ (note(), c.note);
        EXPECT_EQ (processor.current_preset_name, c.shown);
        EXPECT_EQ (footer.preset_button.getButtonText(), c.shown);

        // The state keeps its own root type whatever the file's letter case, so that the host
        // restores what it saves.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        OrvessandreAudioProcessor restored;
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (value (restored, slot::note_0), c.note);
    }
}

TEST_F (Footer, SaveThenLoadRestoresEveryParameterAndAllModulationDataExactly)
{
    for (const auto& definition : parameter_definitions)
        set (processor, definition.slot, definition.start + 0.37f * (definition.end - definition.start));

    const auto saved_parameters = parameter_snapshot (processor);
    const auto saved_data = modulation_data (processor);
    ASSERT_EQ (saved_data.size(), 3u * 32u * 2u);

    auto& footer = make_footer();
    footer.save_preset_to (presets.folder.getChildFile ("Evening"));

    EXPECT_EQ (processor.current_preset_name, "Evening");
    EXPECT_EQ (footer.preset_button.getButtonText(), "Evening");
    EXPECT_EQ (footer.preset_names, juce::StringArray ({ "Evening" }));
    EXPECT_FALSE (footer.save_failure_message.isVisible());

    const auto text = presets.folder.getChildFile ("Evening.opst").loadFileAsString();
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)")) << text.substring (0, 60);

    // Another instance, with modulation data of its own, takes the preset whole.
    OrvessandreAudioProcessor other;
    other.presets_directory = presets.folder;
    ASSERT_NE (modulation_data (other), saved_data);

    FooterComponent other_footer (other);
    other_footer.step_forward();

    EXPECT_EQ (other.current_preset_name, "Evening");
    EXPECT_EQ (parameter_snapshot (other), saved_parameters);
    EXPECT_EQ (modulation_data (other), saved_data);
    for (int e = 0; e < 3; ++e)
        EXPECT_FALSE (other.parameter_state.state.getChildWithName ("modulations_" + juce::String (e)).isValid());
}

TEST_F (Footer, SaveForcesThePresetExtensionAsksBeforeReplacingAnotherFileAndListsOnlyThePresetsFolder)
{
    TemporaryFolder elsewhere;
    write ("Alpha.opst", preset_text (61));
    auto& footer = make_footer();

    const auto in_presets = [this] (const char* name) { return presets.folder.getChildFile (name); };
    const struct
    {
        juce::File chosen;
        juce::File written;
        juce::String name;              // on the button afterwards
        std::optional<bool> replace = {};   // the answer, where the footer must ask
    } cases[] {
        { in_presets ("Pad.txt"), in_presets ("Pad.opst"), "Pad" },
        { in_presets ("Drone.opst"), in_presets ("Drone.opst"), "Drone" },
        { elsewhere.folder.getChildFile ("Away"), elsewhere.folder.getChildFile ("Away.opst"), "Away" },
        // Typed in full, an existing name is the dialog's own question.
        { in_presets ("Drone.opst"), in_presets ("Drone.opst"), "Drone" },
        // Typed without it, the dialog asked about a file that does not exist.
        { in_presets ("Alpha"), in_presets ("Alpha.opst"), "Drone", false },
        { in_presets ("Alpha.txt"), in_presets ("Alpha.opst"), "Alpha", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFileName().toStdString());
        // So that a write shows where a file is already.
        if (c.written.exists())
        {
            ASSERT_TRUE (c.written.replaceWithText ("older"));
        }
        asked.clear();
        replace_existing = c.replace.value_or (false);

        footer.save_preset_to (c.chosen);

        EXPECT_EQ (asked, c.replace ? std::vector { c.written } : std::vector<juce::File> {});
        EXPECT_TRUE (c.written.existsAsFile());
        EXPECT_EQ (c.written.loadFileAsString() != "older", c.replace.value_or (true)) << "written";
        EXPECT_EQ (footer.preset_button.getButtonText(), c.name);
        EXPECT_EQ (processor.current_preset_name, c.name);
    }

    EXPECT_EQ (footer.preset_names, juce::StringArray ({ "Alpha", "Drone", "Pad" }));
}

// As root, permissions stop nothing; a folder that is a file, or one the kernel owns, does.
TEST_F (Footer, FailedSaveKeepsTheNameAndSaysWhichFileItCouldNotWrite)
{
    write ("plain file", "in the way");
    write_alpha_beta_gamma();
    auto& footer = make_footer();
    footer.step_forward();
    ASSERT_EQ (processor.current_preset_name, "Alpha");

    const juce::File unwritable[] { presets.folder.getChildFile ("plain file/Evening"), juce::File ("/proc/Evening") };

    for (const auto& chosen : unwritable)
    {
        SCOPED_TRACE (chosen.getFullPathName().toStdString());
        footer.save_preset_to (chosen);

        EXPECT_EQ (processor.current_preset_name, "Alpha");
        EXPECT_EQ (footer.preset_button.getButtonText(), "Alpha");
        EXPECT_EQ (footer.preset_names.size(), 3);
        EXPECT_TRUE (footer.save_failure_message.isVisible());
        EXPECT_EQ (footer.save_failure_message.getText(), "Could not write Evening.opst");
    }

    footer.save_preset_to (presets.folder.getChildFile ("Evening"));
    EXPECT_FALSE (footer.save_failure_message.isVisible());
    EXPECT_EQ (footer.preset_button.getButtonText(), "Evening");
}

TEST_F (Footer, AnOlderFailureMessagesTimeoutLeavesANewerMessageShown)
{
    auto& footer = make_footer();

    const auto wait_ms = [] (int ms)
    {
        auto passed = std::make_shared<bool> (false);
        juce::Timer::callAfterDelay (ms, [passed] { *passed = true; });
        dispatch_until ([passed] { return *passed; });
    };

    footer.save_failure_message_ms = 1;
    footer.save_preset_to (juce::File ("/proc/Older"));
    footer.save_failure_message_ms = 60000;
    footer.save_preset_to (juce::File ("/proc/Newer"));
    wait_ms (50);
    EXPECT_TRUE (footer.save_failure_message.isVisible());
    EXPECT_EQ (footer.save_failure_message.getText(), "Could not write Newer.opst");

    footer.save_failure_message_ms = 1;
    footer.save_preset_to (juce::File ("/proc/Latest"));
    wait_ms (50);
    EXPECT_FALSE (footer.save_failure_message.isVisible());
}

TEST_F (Footer, SaveDialogAsksForAPresetInThePresetsFolderAndACancelChangesNothing)
{
    write_alpha_beta_gamma();
    auto& footer = make_footer();
    footer.step_forward();
    write ("Delta.opst", preset_text (64));     // listed only when the list is read again

    footer.handle_preset_menu_choice (FooterComponent::save_item);    // cancelled

    const auto arguments = dialog.arguments();
    for (const auto* expected : { "--file-selection", "--save", "--confirm-overwrite", "--title=Save Preset", "--file-filter=*.opst" })
        EXPECT_TRUE (arguments.contains (expected)) << expected << " not in: " << arguments.joinIntoString (" ");
    EXPECT_EQ (dialog.folder_shown(), presets.folder);

    EXPECT_EQ (processor.current_preset_name, "Alpha");
    EXPECT_EQ (footer.preset_button.getButtonText(), "Alpha");
    EXPECT_EQ (footer.preset_names, juce::StringArray ({ "Alpha", "Beta", "Gamma" }));
    EXPECT_FALSE (footer.save_failure_message.isVisible());
    EXPECT_EQ (presets.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);

    dialog.answer (presets.folder.getChildFile ("Evening"));
    footer.handle_preset_menu_choice (FooterComponent::save_item);

    EXPECT_TRUE (presets.folder.getChildFile ("Evening.opst").existsAsFile());
    EXPECT_EQ (processor.current_preset_name, "Evening");
    EXPECT_EQ (footer.preset_button.getButtonText(), "Evening");
    EXPECT_EQ (footer.preset_names, juce::StringArray ({ "Alpha", "Beta", "Delta", "Evening", "Gamma" }));
}

// The menus, the save dialog and the overwrite question run the message loop while they wait,
// and the host may delete the editor meanwhile: closing its window, the track or the session.
// The footer must then do nothing more.
TEST_F (Footer, DeletedWhileWaitingForTheUserItDoesNothingMore)
{
    write ("Alpha.opst", preset_text (61));
    const auto alpha = presets.folder.getChildFile ("Alpha.opst").loadFileAsString();
    const auto evening = presets.folder.getChildFile ("Evening.opst");

    enum class DeletedIn { menu, dialog, question };
    const struct
    {
        const char* what;
        bool preset_menu;   // else the configuration menu
        int choice;
        DeletedIn deleted_in;
        const char* answer; // the dialog's
    } cases[] {
        { "preset menu, a preset chosen", true, FooterComponent::first_preset_item, DeletedIn::menu, "Evening" },
        { "preset menu, save chosen", true, FooterComponent::save_item, DeletedIn::menu, "Evening" },
        { "configuration menu, reset chosen", false, FooterComponent::reset_item, DeletedIn::menu, "Evening" },
        { "configuration menu, folder chosen", false, FooterComponent::show_presets_folder_item, DeletedIn::menu, "Evening" },
        { "save dialog", true, FooterComponent::save_item, DeletedIn::dialog, "Evening" },
        { "overwrite question", true, FooterComponent::save_item, DeletedIn::question, "Alpha" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& definition : parameter_definitions)
            set (processor, definition.slot, definition.end);
        const auto params_before = parameter_snapshot (processor);
        revealed.clear();
        dialog.answer (presets.folder.getChildFile (c.answer));

        auto& footer = make_footer();

        // Each reads what it returns before the footer, which owns it, goes.
        footer.show_menu = [this, choice = c.choice, now = c.deleted_in == DeletedIn::menu] (juce::PopupMenu&, const juce::PopupMenu::Options&)
        {
            const int id = choice;
            if (now)
                made_footer.reset();
            return id;
        };
        if (c.deleted_in == DeletedIn::question)
            footer.confirm_overwrite = [this] (const juce::File&) { made_footer.reset(); return true; };

        if (c.deleted_in == DeletedIn::dialog)
        {
            dialog.hold();
            juce::MessageManager::callAsync ([this] { made_footer.reset(); dialog.release(); });
        }

        (c.preset_menu ? static_cast<juce::Button&> (footer.preset_button) : footer.config_button).onClick();

        dispatch_until ([this] { return made_footer == nullptr; });
        ASSERT_EQ (made_footer, nullptr);
        dialog.release();

        EXPECT_FALSE (evening.exists());
        EXPECT_EQ (presets.folder.getChildFile ("Alpha.opst").loadFileAsString(), alpha);
        EXPECT_EQ (processor.current_preset_name, "Init");
        EXPECT_EQ (parameter_snapshot (processor), params_before);
        EXPECT_TRUE (revealed.empty());
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST_F (Footer, StepButtonsWrapAndStartFromTheFirstEntryWhenTheNameIsNotListed)
{
    write_alpha_beta_gamma();
    auto& footer = make_footer();

    const struct
    {
        const char* current;
        bool forward;
        juce::String loaded;
        float note;
    } cases[] {
        { "Init", true, "Alpha", 61 },
        { "Init", false, "Alpha", 61 },
        { "Alpha", true, "Beta", 62 },
        { "Beta", false, "Alpha", 61 },
        { "Gamma", true, "Alpha", 61 },
        { "Alpha", false, "Gamma", 63 },
        { "gamma", false, "Alpha", 61 },   // letter case counts: not found
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + (c.forward ? " >" : " <"));
        processor.current_preset_name = c.current;
        set (processor, slot::note_0, 60.0f);

        (c.forward ? footer.next_button : footer.previous_button).onClick();

        EXPECT_EQ (processor.current_preset_name, c.loaded);
        EXPECT_EQ (footer.preset_button.getButtonText(), c.loaded);
        EXPECT_EQ (note(), c.note);
    }
}

TEST_F (Footer, StepsLoadNothingFromAnEmptyFolderAndRetryAPresetThatFails)
{
    auto& footer = make_footer();
    footer.next_button.onClick();
    footer.previous_button.onClick();
    EXPECT_EQ (processor.current_preset_name, "Init");
    EXPECT_EQ (footer.preset_button.getButtonText(), "Init");
    EXPECT_EQ (note(), 60.0f);

    write ("Alpha.opst", preset_text (61));
    write ("Beta.opst", "no preset at all");
    footer.cache_presets_list();
    footer.next_button.onClick();
    ASSERT_EQ (processor.current_preset_name, "Alpha");

    // The name stays, so the next press tries the same preset again.
    for (int press = 0; press < 2; ++press)
    {
        footer.next_button.onClick();
        EXPECT_EQ (processor.current_preset_name, "Alpha");
        EXPECT_EQ (footer.preset_button.getButtonText(), "Alpha");
        EXPECT_EQ (note(), 61.0f);
    }

    // A file deleted after the listing does nothing either.
    presets.folder.getChildFile ("Beta.opst").deleteFile();
    footer.next_button.onClick();
    EXPECT_EQ (processor.current_preset_name, "Alpha");
}

TEST_F (Footer, PresetMenuHoldsTheSaveItemAndTicksTheCurrentPreset)
{
    write_alpha_beta_gamma();
    auto& footer = make_footer();

    // A fresh instance: nothing ticked.
    const auto items_when = [&footer, this] (const char* current)
    {
        processor.current_preset_name = current;
        return items_of (footer.build_preset_menu());
    };

    EXPECT_EQ (items_when ("Init"), (std::vector<MenuItem> { { 1, "SAVE PRESET", true, false },
                                                             { 2, "Alpha", true, false },
                                                             { 3, "Beta", true, false },
                                                             { 4, "Gamma", true, false } }));
    EXPECT_EQ (items_when ("Beta")[2], (MenuItem { 3, "Beta", true, true }));
    EXPECT_EQ (items_when ("beta")[2], (MenuItem { 3, "Beta", true, false }));

    // Choosing an entry loads it; a dismissed menu or an unknown ID does nothing.
    footer.handle_preset_menu_choice (4);
    EXPECT_EQ (footer.preset_button.getButtonText(), "Gamma");
    EXPECT_EQ (note(), 63.0f);

    for (const int id : { 0, 5, -1 })
    {
        footer.handle_preset_menu_choice (id);
        EXPECT_EQ (processor.current_preset_name, "Gamma");
        EXPECT_EQ (note(), 63.0f);
    }

    processor.presets_directory = presets.folder.getChildFile ("missing");
    footer.cache_presets_list();
    EXPECT_EQ (items_of (footer.build_preset_menu()), (std::vector<MenuItem> { { 1, "SAVE PRESET", true, false } }));
}

TEST_F (Footer, ConfigurationMenuItemsThePresetsFolderAndThePreferencesRequest)
{
    auto& footer = make_footer();

    EXPECT_EQ (items_of (footer.build_configuration_menu()),
               (std::vector<MenuItem> { { 1, "RESET TO DEFAULT VALUES", true, false },
                                        { 2, "SHOW PRESETS FOLDER", true, false },
                                        { 3, "SHOW PREFERENCES FILE", true, false },
                                        { 4, "Brosquel Orvessandre version 1.0.0", false, false } }));

    ChangeCounter editor;
    footer.preferences_broadcaster.addChangeListener (&editor);

    footer.handle_configuration_menu_choice (0);
    footer.preferences_broadcaster.dispatchPendingMessages();
    EXPECT_EQ (editor.count, 0);

    footer.handle_configuration_menu_choice (FooterComponent::show_preferences_file_item);
    footer.preferences_broadcaster.dispatchPendingMessages();
    EXPECT_EQ (editor.count, 1);
    EXPECT_TRUE (revealed.empty());

    footer.handle_configuration_menu_choice (FooterComponent::show_presets_folder_item);
    footer.preferences_broadcaster.dispatchPendingMessages();
    EXPECT_EQ (revealed, std::vector { presets.folder });
    EXPECT_EQ (editor.count, 1);

    footer.preferences_broadcaster.removeChangeListener (&editor);
}

// The tests above call the menu functions; here the buttons show them.
TEST_F (Footer, EachButtonShowsItsOwnMenuOnItselfAndActsOnTheChoice)
{
    write_alpha_beta_gamma();
    auto& footer = make_footer();

    const struct
    {
        juce::Button& button;
        std::vector<MenuItem> items;
        int columns;
        int choice;
        std::function<bool()> acted;
    } cases[] {
        { footer.preset_button, items_of (footer.build_preset_menu()), 4, FooterComponent::first_preset_item + 1,
          [&] { return processor.current_preset_name == "Beta" && footer.preset_button.getButtonText() == "Beta"; } },
        { footer.config_button, items_of (footer.build_configuration_menu()), 1, FooterComponent::show_presets_folder_item,
          [&] { return revealed == std::vector { presets.folder }; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.items.front().text);
        shown_menus.clear();
        menu_choice = c.choice;

        c.button.onClick();

        ASSERT_EQ (shown_menus.size(), 1u);
        const auto& shown = shown_menus.front();
        EXPECT_EQ (shown.items, c.items);
        EXPECT_EQ (shown.options.getTargetComponent(), &c.button);
        EXPECT_EQ (shown.options.getItemThatMustBeVisible(), 1);
        EXPECT_EQ (shown.options.getMinimumWidth(), 40);
        EXPECT_EQ (shown.options.getMaximumNumColumns(), c.columns);
        EXPECT_EQ (shown.options.getStandardItemHeight(), 0);
        EXPECT_TRUE (c.acted());
    }
}

// The audio thread must never see a state half replaced, nor stay silent after.
TEST_F (Footer, LoadAndSaveSuspendProcessingAroundTheStateSwapAndResumeIt)
{
    write ("Alpha.opst", preset_text (61));
    auto& footer = make_footer();

    const struct
    {
        const char* what;
        std::function<void()> action;
    } cases[] {
        { "load", [&] { footer.step_forward(); } },
        // A parameter's change reaches the state tree when the save's copy flushes it.
        { "save", [&] { set (processor, slot::note_0, 64.0f); footer.save_preset_to (presets.folder.getChildFile ("Evening")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SuspensionRecorder state (processor);
        c.action();

        ASSERT_FALSE (state.suspended.empty());
        EXPECT_EQ (std::count (state.suspended.begin(), state.suspended.end(), false), 0) << "the state changed while processing ran";
        EXPECT_FALSE (processor.isSuspended());
    }
}

TEST_F (Footer, ResetIsOneHostGesturePerParameterAndLeavesModulationDataAndName)
{
    write_alpha_beta_gamma();
    auto& footer = make_footer();
    footer.step_forward();

    for (const auto& definition : parameter_definitions)
        set (processor, definition.slot, definition.end);

    const auto data_before = modulation_data (processor);

    HostRecorder host;
    processor.addListener (&host);
    footer.handle_configuration_menu_choice (FooterComponent::reset_item);
    processor.removeListener (&host);

    std::vector<juce::String> expected;
    for (int i = 0; i < processor.getParameters().size(); ++i)
        for (const char* event : { "begin ", "change ", "end " })
            expected.push_back (event + juce::String (i));
    EXPECT_EQ (host.events, expected);

    // Through the normalised range and back, so a skewed default may land an ulp away.
    for (const auto& definition : parameter_definitions)
        EXPECT_FLOAT_EQ (value (processor, definition.slot), definition.default_value) << definition.id;

    EXPECT_EQ (modulation_data (processor), data_before);
    EXPECT_EQ (processor.current_preset_name, "Alpha");
    EXPECT_EQ (footer.preset_button.getButtonText(), "Alpha");
}

// Preset files are shared and downloaded. Those refused change nothing and never stop the
// audio: processing is not suspended for them. The rest load with their values cleaned.
TEST_F (Footer, HostilePresetFilesChangeNothingOrAreCleaned)
{
    using namespace state_documents;

    juce::MemoryOutputStream utf16;
    utf16.writeText (wrap (note_param ("72")), true, true, nullptr);

    // Files only a preset can be, then every document from outside.
    std::vector<Case> cases {
        { "empty", {} },
        { "cut short", bytes (preset_text (72).dropLastCharacters (20)) },
        { "UTF-16", utf16.getMemoryBlock() },
    };
    for (auto& c : hostile_cases())
        cases.push_back (std::move (c));

    auto& footer = make_footer();
    const auto params_before = parameter_snapshot (processor);
    const auto data_before = modulation_data (processor);

    const auto load = [&] (const Case& c)
    {
        SCOPED_TRACE (c.what);
        const auto file = presets.folder.getChildFile (juce::String (c.what) + ".opst");
        // For no data the framework deletes the file instead of emptying it.
        ASSERT_TRUE (c.text.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.text.getData(), c.text.getSize()));

        // As before every case: a cleaned one may have set note_0 and the first partial.
        processor.current_preset_name = "Init";
        set (processor, slot::note_0, 60.0f);
        auto& first_partial = processor.drone_engines[0]->partials[0];
        first_partial.amp = data_before[0];
        first_partial.set_mod_rate (data_before[1]);

        const auto start = std::chrono::steady_clock::now();
        const bool opened = opened_during (file, [&] { footer.load_preset (file); });
        EXPECT_LT (std::chrono::steady_clock::now() - start, quick);
        if (c.text.isEmpty())
        {
            EXPECT_FALSE (opened) << "an empty file is refused before it is read";
        }

        auto expected_params = params_before;
        auto expected_data = data_before;
        expect_restored (c, expected_params, expected_data);

        EXPECT_EQ (processor.current_preset_name, c.accepted ? file.getFileNameWithoutExtension() : "Init");
        EXPECT_EQ (parameter_snapshot (processor), expected_params);
        EXPECT_EQ (modulation_data (processor), expected_data);
        expect_saved_state_reloads (processor);
    };

    // A pipe among the presets: opening it to read would wait for a writer that never comes.
    const auto pipe = presets.folder.getChildFile ("a pipe.opst");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A render in progress holds the callback lock; a load that tried to suspend processing
    // would wait for it until the render gives up. Giving up also releases a load stuck on the
    // pipe, so a fault fails here instead of hanging.
    std::atomic<bool> loads_done { false }, render_gave_up { false };
    juce::WaitableEvent rendering;
    std::thread audio_thread ([&]
    {
        const juce::ScopedLock render (processor.getCallbackLock());
        rendering.signal();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! loads_done && ! render_gave_up)
        {
            std::this_thread::yield();
            render_gave_up = std::chrono::steady_clock::now() > give_up;
        }

        if (render_gave_up)
            ::close (::open (pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK));
    });
    rendering.wait();

    // Files under /proc report size 0 whatever they hold, and some block when read.
    presets.folder.getChildFile ("a folder.opst").createDirectory();
    ASSERT_TRUE (juce::File ("/proc/self/status").createSymbolicLink (presets.folder.getChildFile ("in proc.opst"), false));

    for (const auto* name : { "missing.opst", "a folder.opst", "a pipe.opst", "in proc.opst" })
    {
        SCOPED_TRACE (name);
        const auto file = presets.folder.getChildFile (name);
        EXPECT_FALSE (opened_during (file, [&] { footer.load_preset (file); }));
        EXPECT_EQ (processor.current_preset_name, "Init");
        EXPECT_EQ (parameter_snapshot (processor), params_before);
        EXPECT_EQ (modulation_data (processor), data_before);
    }

    for (const auto& c : cases)
        if (! c.accepted)
            load (c);

    loads_done = true;
    audio_thread.join();
    EXPECT_FALSE (render_gave_up.load()) << "a refused preset suspended processing or waited on its file";

    for (const auto& c : cases)
        if (c.accepted)
            load (c);
}

TEST (FooterLayout, StripAndArtworkInWholePixels)
{
    using R = juce::Rectangle<float>;

    const struct
    {
        int x, width, height;
        int strip_x;
        R wordmark, emblem;
    } cases[] {
        // In the editor's design layout: the right limit counts the panel's x, so the wordmark
        // ends 8 px before the panel's right edge.
        { 2, 896, 85, 318, R (657, 30, 231, 24), R (637, 27, 70, 30) },
        { 0, 900, 85, 320, R (660, 30, 230, 24), R (640, 27, 70, 30) },
        // Too narrow for the wordmark: it shrinks to nothing where left and right meet.
        { 0, 120, 40, -70, R (110, 8, 0, 24), R (90, 5, 70, 30) },
        { 0, 0, 0, -130, R (-10, -12, 0, 24), R (-30, -15, 70, 30) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + juce::String (c.x));
        const auto layout = FooterComponent::layout_for (c.x, c.width, c.height);
        EXPECT_EQ (layout.strip, juce::Rectangle<int> (c.strip_x, 0, 260, c.height));
        EXPECT_EQ (layout.wordmark_area, c.wordmark);
        EXPECT_EQ (layout.emblem_area, c.emblem);
    }
}

TEST_F (Footer, ButtonsShareTheStripAndTheCogTakesTheFirstButtonsSize)
{
    auto& footer = make_footer();
    footer.setBounds (2, 0, 896, 85);

    // Columns of 25.6, 204.8 and 25.6 px between 2 px gaps, 28 px high from y 28.5, each
    // widened to the whole pixels it touches.
    EXPECT_EQ (footer.previous_button.getBounds(), juce::Rectangle<int> (318, 28, 26, 29));
    EXPECT_EQ (footer.preset_button.getBounds(), juce::Rectangle<int> (345, 28, 206, 29));
    EXPECT_EQ (footer.next_button.getBounds(), juce::Rectangle<int> (552, 28, 26, 29));
    EXPECT_EQ (footer.config_button.getBounds(), juce::Rectangle<int> (10, 28, 26, 29));

    EXPECT_EQ (footer.wordmark_area, juce::Rectangle<float> (657, 30, 231, 24));
    EXPECT_EQ (footer.emblem_area, juce::Rectangle<float> (637, 27, 70, 30));

    for (auto* button : { &footer.previous_button, &footer.preset_button, &footer.next_button })
    {
        EXPECT_FALSE (button->getWantsKeyboardFocus());
        EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    }
    EXPECT_EQ (footer.previous_button.getButtonText(), "<");
    EXPECT_EQ (footer.preset_button.getButtonText(), "Init");
    EXPECT_EQ (footer.next_button.getButtonText(), ">");
    EXPECT_EQ (footer.config_button.getName(), "config");
}

TEST_F (Footer, RendersTheBarCogAndArtworkOnThePanelBackground)
{
    auto& footer = make_footer();

    qlum::gui::BrosquelLook look;
    EditorLook::prepare (look, *footer.colour_scheme);
    rendering::ScopedDefaultLookAndFeel installed (look);

    footer.setBounds (2, 0, 896, 85);

    // The pressed cog shows in the accent colour, the normal one in white.
    const auto cog = [&footer] (bool down)
    {
        footer.config_button.setState (down ? juce::Button::buttonDown : juce::Button::buttonNormal);
        return rendering::snapshot (footer).getClippedImage (footer.config_button.getBounds());
    };
    const auto count = [] (const juce::Image& image, juce::Colour colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += rendering::near (image.getPixelAt (x, y), colour, 8) ? 1 : 0;
        return n;
    };

    const juce::Colour accent (0xFF1C91AB);
    EXPECT_GT (count (cog (false), juce::Colours::white), 20);
    EXPECT_EQ (count (cog (false), accent), 0);
    EXPECT_GT (count (cog (true), accent), 20);
    footer.config_button.setState (juce::Button::buttonNormal);

    const auto image = rendering::snapshot (footer);
    ASSERT_TRUE (rendering::write_artefact (image, "footer.png"));

    const juce::Colour background (0xFF232323);
    EXPECT_EQ (image.getPixelAt (200, 5), background);
    EXPECT_EQ (image.getPixelAt (890, 80), background);
    EXPECT_GT (count (image.getClippedImage (footer.wordmark_area.toNearestInt()), background),
               0) << "the wordmark leaves some background";
    EXPECT_LT (count (image.getClippedImage (footer.wordmark_area.toNearestInt()), background),
               (int) footer.wordmark_area.getWidth() * 24) << "the wordmark is drawn";
    EXPECT_LT (count (image.getClippedImage (footer.emblem_area.toNearestInt()), background), 70 * 30)
        << "the emblem is drawn";

    // A failed save's message, below the bar.
    footer.save_preset_to (juce::File ("/proc/Evening"));
    const auto failed = rendering::snapshot (footer);
    ASSERT_TRUE (rendering::write_artefact (failed, "footer_save_failed.png"));
    EXPECT_LT (count (failed.getClippedImage (footer.save_failure_message.getBounds()), background),
               footer.save_failure_message.getWidth() * footer.save_failure_message.getHeight());
}

// Every test above plays the overwrite question; here the real alert comes up, on a virtual
// display, and is answered with its own buttons.
class FooterOnDisplay : public Footer
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            return;

        if (desktop_isolation::display_requested())
            FAIL() << "a display was asked for, and there is none";

        GTEST_SKIP() << "needs a display: ctest runs it under xvfb-run with "
                     << desktop_isolation::use_display_variable << "=1";
    }
};

TEST_F (FooterOnDisplay, TheRealOverwriteQuestionReplacesTheFileOnlyOnYes)
{
    // As in the editor, where the house look is the default one and draws the alert.
    qlum::gui::BrosquelLook look;
    FooterComponent footer (processor);     // with its own question
    EditorLook::prepare (look, *footer.colour_scheme);
    rendering::ScopedDefaultLookAndFeel installed (look);

    const auto existing = presets.folder.getChildFile ("Evening.opst");
    set (processor, slot::note_0, 72.0f);

    const struct
    {
        const char* answer;
        bool replaced;
    } cases[] { { "No", false }, { "Yes", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        write ("Evening.opst", preset_text (61));
        juce::MemoryBlock before;
        ASSERT_TRUE (existing.loadFileAsData (before));

        AlertAnswerer user (c.answer);
        footer.save_preset_to (presets.folder.getChildFile ("Evening"));

        EXPECT_TRUE (user.question.contains ("Evening.opst")) << "asked: " << user.question;
        EXPECT_TRUE (user.clicked);
        EXPECT_FALSE (user.stuck) << "the alert was still open seconds later";

        juce::MemoryBlock after;
        ASSERT_TRUE (existing.loadFileAsData (after));
        EXPECT_EQ (after != before, c.replaced);
        EXPECT_EQ (processor.current_preset_name, juce::String (c.replaced ? "Evening" : "Init"));
        EXPECT_EQ (footer.preset_button.getButtonText(), processor.current_preset_name);
    }
}
