/*
 * Checks the Standalone's settings handling from end to end. settings_document must accept
 * settings as they are written and refuse crafted ones. set_aside must move a refused file to a
 * numbered .refused name beside it. set_aside_refused must report, without moving anything, when
 * the move fails or the path is a folder. load_saved_state must apply a chosen file only when it
 * holds a state block. Each case builds its files in its own TemporaryFolder, and the message
 * tests compare exact wording, so any change to a message's text must be made here too.
 */
#include "outsidefiles/CheckedPropertiesFile.h"
#include "processor/OrvessandreAudioProcessor.h"
#include "standalone/StandaloneSettings.h"
#include "support/FrameworkSettings.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace
{
    // Builds one VALUE element that holds its value as an attribute; name and val go in unescaped,
    // so callers pass text already escaped, as with the &lt; in lastStateFile.
    std::string value (const std::string& name, const std::string& val)
    {
        return "<VALUE name=\"" + name + "\" val=\"" + val + "\"/>";
    }

    // Wraps the given VALUE elements in a PROPERTIES root after an XML declaration, forming a
    // whole settings document.
    std::string settings (const std::string& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
    }

    TEST (StandaloneSettings, TakesWhatTheStandaloneWritesAndNothingThatWouldHurtIt)
    {
        // The instrument's own state, as the Standalone keeps it between sessions.
        OrvessandreAudioProcessor processor;
        // A fresh processor's state block, base64-encoded, so the accepted cases carry a real
        // state rather than made-up bytes.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto saved_state = state.toBase64Encoding().toStdString();

        // The audio setup held as a child element of its VALUE rather than as a val attribute,
        // with one MIDI input.
        const auto audio_setup = std::string ("<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" "
                                              "audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"512\" audioDeviceOutChans=\"11\">"
                                              "<MIDIINPUT name=\"Keys\" identifier=\"24-0\"/></DEVICESETUP></VALUE>");
        const auto as_written = value ("filterState", saved_state) + value ("lastStateFile", "/home/me/a&lt;b.state")
                                + audio_setup + value ("shouldMuteInput", "1") + value ("windowX", "189");

        // The same through the framework's own writers, with a MIDI input for each of sixteen
        // devices: a studio's, or one person's over the years, since an input is kept while its
        // device is away.
        const TemporaryFolder temporary;
        const auto sixteen_midi_inputs = framework_settings::audio_setup (16);
        // write saves through the framework's PropertiesFile and returns the file's bytes, or an
        // empty string if saving failed; the raw < in lastStateFile is left for that writer to
        // escape.
        const auto written_by_the_framework = framework_settings::write (temporary.folder.getChildFile ("Orvessandre.settings"),
                                                                         [&] (juce::PropertySet& values)
        {
            values.setValue ("filterState", juce::String (saved_state));
            values.setValue ("lastStateFile", "/home/me/a<b.state");
            values.setValue ("audioSetup", &sixteen_midi_inputs);
            values.setValue ("shouldMuteInput", true);
            values.setValue ("windowX", 189);
            values.setValue ("windowY", 77);
        });
        // Without a MIDIINPUT element the second case would not exercise an element-valued
        // setting, so the test stops here rather than pass without testing it.
        ASSERT_NE (written_by_the_framework.find ("<MIDIINPUT"), std::string::npos) << "the audio setup held as an element";

        // A run of count '1' digits, used below as a binary channel mask so that only the
        // attribute's length differs between the two mask cases.
        const auto ones = [] (size_t count) { return std::string (count, '1'); };

        // Each case pairs a document with whether settings_document should take it; what names the
        // case in a failure message.
        const struct
        {
            const char* what;
            std::string text;
            bool taken;
        } cases[] = {
            { "as the Standalone writes it", settings (as_written), true },
            { "as the framework writes it, with sixteen MIDI inputs", written_by_the_framework, true },
            { "an instruction followed by text", "<PROPERTIES><?a?>x</PROPERTIES>", false },
            { "a filter state of negative size", settings (value ("filterState", "-1.AAAA")), false },
            { "a filter state whose size wraps", settings (value ("filterState", "99999999999999.AAAA")), false },
            { "a filter state held as an element", settings ("<VALUE name=\"filterState\"><a/></VALUE>"), false },
            { "an audio setup written as text that starts markup", settings (value ("audioSetup", "&lt;a&gt;&lt;?b?&gt;c&lt;/a&gt;")), false },
            { "a channel mask of a million", settings ("<VALUE name=\"audioSetup\"><DEVICESETUP audioDeviceOutChans=\"" + ones (1000000)
                                                       + "\"/></VALUE>"), false },
            { "the same just inside the size bound", settings ("<VALUE name=\"audioSetup\"><DEVICESETUP audioDeviceOutChans=\"" + ones (65000)
                                                               + "\"/></VALUE>"), true },
        };

        // settings_document returns null for a refused document, so taken means a non-null result.
        for (const auto& c : cases)
            EXPECT_EQ (standalone_settings::settings_document (c.text) != nullptr, c.taken) << c.what;
    }

    // set_aside runs twice on the same path: the first pass takes the plain .refused name, so the
    // second must pick the (2) name rather than overwrite it, and each moved file must keep its
    // bytes and leave the original path free.
    TEST (StandaloneSettings, WhatWasRefusedIsKeptBesideUnderANameThatSaysSo)
    {
        const TemporaryFolder temporary;
        const auto place = temporary.folder.getChildFile ("Orvessandre.settings");

        for (const auto* expected : { "Orvessandre.settings.refused", "Orvessandre.settings(2).refused" })
        {
            // Each pass writes its expected name as the file's content, so the content check also
            // shows whose bytes landed where.
            ASSERT_TRUE (place.replaceWithText (expected));
            const auto aside = standalone_settings::set_aside (place);
            EXPECT_EQ (aside.getFileName(), expected);
            EXPECT_EQ (aside.loadFileAsString(), expected) << "the bytes as they were";
            EXPECT_FALSE (place.exists());
        }
    }

    TEST (StandaloneSettings, TheUserIsToldWhereARefusedSettingsFileWent)
    {
        const juce::File place ("/home/me/.config/Orvessandre.settings");
        // With no kept file the message is exactly this; with one it gains a sentence naming where
        // the file went.
        const auto told = "\"/home/me/.config/Orvessandre.settings\" could not be read, so Orvessandre starts on its defaults.";

        EXPECT_EQ (standalone_settings::set_aside_message (place, place.getSiblingFile ("Orvessandre.settings.refused")),
                   juce::String (told) + " The file is kept as \"/home/me/.config/Orvessandre.settings.refused\".");
        // An empty File stands for a move that failed.
        EXPECT_EQ (standalone_settings::set_aside_message (place, {}), told) << "when it could not be moved";
    }

    TEST (StandaloneSettings, ARefusedSettingsFileIsToldOfEvenWhenItCannotBeMovedAsideAndAFolderIsLeftAlone)
    {
        // A name as long as a file's may be: no name beside it that says it was refused fits,
        // so the move fails whoever runs the test, root too.
        const auto longest_name = std::string (NAME_MAX - std::strlen (".settings"), 's') + ".settings";

        // make creates what sits at the path; told says whether set_aside_refused should return a
        // message.
        const struct
        {
            const char* what;
            std::string name;
            std::function<void (const juce::File&)> make;
            bool told;
        } cases[] = {
            { "a refused file that cannot be moved aside", longest_name,
              // Written in place: the framework's replacing writes a longer name first.
              [] (const juce::File& place) { ASSERT_TRUE (place.appendText ("<PROPERTIES><?a?>x</PROPERTIES>")); }, true },
            // A folder holds no settings, and the framework leaves it alone.
            { "a folder", "Orvessandre.settings", [] (const juce::File& place) { ASSERT_TRUE (place.createDirectory()); }, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const TemporaryFolder temporary;
            const auto place = temporary.folder.getChildFile (c.name);
            c.make (place);

            // Both cases must come out refused: the long-named file fails the settings_document
            // check, and the folder is no file to read.
            const CheckedPropertiesFile settings (place, {}, standalone_settings::most_bytes, standalone_settings::settings_document);
            ASSERT_TRUE (settings.refused());

            const auto not_read = place.getFullPathName().quoted() + " could not be read, so Orvessandre starts on its defaults.";
            // The file that cannot be moved still yields the not-read message, without the kept-as
            // sentence; the folder yields none.
            EXPECT_EQ (standalone_settings::set_aside_refused (settings), c.told ? std::optional (not_read) : std::nullopt);
            EXPECT_TRUE (place.exists()) << "left where it was";
            // A single child shows that nothing, not even a partial .refused file, was left beside
            // the original.
            EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "and nothing beside it";
        }
    }

    TEST (StandaloneSettings, ARefusedStateFileIsNamedAndToldWhy)
    {
        // The same path is paired with every reason, so each expected message tests only the
        // wording of its reason.
        const juce::File chosen ("/dev/zero");
        const struct
        {
            SmallFile::Refusal why;
            const char* says;
        } cases[] = {
            { SmallFile::Refusal::not_a_regular_file, "\"/dev/zero\" is not a regular file, so it holds no saved state." },
            { SmallFile::Refusal::empty, "\"/dev/zero\" is empty." },
            { SmallFile::Refusal::too_large, "\"/dev/zero\" is larger than any saved state of Orvessandre (256 KB at most)." },
            { SmallFile::Refusal::unreadable, "\"/dev/zero\" could not be read." },
        };

        for (const auto& c : cases)
            EXPECT_EQ (standalone_settings::refusal_message (chosen, c.why), c.says);
    }

    // The framework's "Save current state..." writes the instrument's state block as it stands.
    TEST (StandaloneSettings, AChosenFileLoadsOnlyWhenItHoldsASavedState)
    {
        const TemporaryFolder temporary;
        // Writes bytes as a file in the temporary folder and returns it, so the case table below
        // can build its files inline.
        const auto write = [&] (const char* name, const juce::MemoryBlock& bytes)
        {
            const auto file = temporary.folder.getChildFile (name);
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        };

        const auto state_of = [] (juce::AudioProcessor& processor)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            return state;
        };

        OrvessandreAudioProcessor changed;
        // Moving drive off its default makes this state differ from a fresh processor's, so a
        // successful load shows as a change of state.
        changed.parameter_state.getParameter ("drive")->setValueNotifyingHost (0.5f);
        const auto changed_state = state_of (changed);

        // A preset file holds the same tree as a document, not as a state block.
        const auto preset_text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                               + changed.parameter_state.copyState().toXmlString();

        // told is the message expected back, or nullopt when the file should load.
        const struct
        {
            juce::File chosen;
            std::optional<juce::String> told;
        } cases[] = {
            { write ("changed.state", changed_state), std::nullopt },
            { write ("notes.txt", juce::MemoryBlock ("Some notes, no saved state.\n", 28)),
              temporary.folder.getChildFile ("notes.txt").getFullPathName().quoted() + " holds no saved state of Orvessandre." },
            { write ("drone.opst", juce::MemoryBlock (preset_text.toRawUTF8(), preset_text.getNumBytesAsUTF8())),
              temporary.folder.getChildFile ("drone.opst").getFullPathName().quoted() + " holds no saved state of Orvessandre." },
            { juce::File ("/dev/zero"), "\"/dev/zero\" is not a regular file, so it holds no saved state." },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.chosen.getFullPathName());
            OrvessandreAudioProcessor processor;
            const auto before = state_of (processor);

            EXPECT_EQ (standalone_settings::load_saved_state (processor, c.chosen), c.told);
            // A refused file must leave the processor as it was; a loaded one must give exactly
            // the changed processor's state.
            EXPECT_EQ (state_of (processor), c.told ? before : changed_state);
        }
    }
}
