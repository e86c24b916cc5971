/*
 * Tests CheckedPropertiesFile, which reads a properties file only once a check function has
 * accepted its bytes, and exposes the result through values(), refused() and location(). Each test
 * writes bytes into a throwaway folder and builds the file with a size bound and a check. The
 * check is either checked, which runs properties_document against fixed shape limits, or refused,
 * which turns everything down. The test then inspects the values read, or what reaches the disk
 * after saving. The cases cover refusal followed by saving, a file swapped after checking, a
 * multi-byte character at a framework buffer edge, element-valued settings, oversized sparse
 * files, delayed automatic saves and the document shapes the check takes.
 */
#include "editor/OrvessandreAudioProcessorEditor.h"
#include "outsidefiles/CheckedPropertiesFile.h"
#include "standalone/StandaloneSettings.h"
#include "support/FrameworkSettings.h"
#include "support/OpenWatch.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
// Shape bounds handed to every check here; the last case of the final test depends on them
// refusing a document five elements deep.
constexpr xml_shape::Limits limits { 64 * 1024, 16, 32, 4 };
// Size bound for the file itself, equal to the first shape bound, 64 KiB.
constexpr juce::int64 most_bytes = 64 * 1024;

std::unique_ptr<juce::XmlElement> checked (std::string_view bytes)
{
    return CheckedPropertiesFile::properties_document (bytes, limits);
}

// A check that turns down any bytes, so the constructor treats every file as refused.
std::unique_ptr<juce::XmlElement> refused (std::string_view) { return nullptr; }

int stored_width (const juce::File& file)
{
    // Reads back through a plain PropertiesFile, not the checked one, so tests see what actually
    // landed on disk.
    return juce::PropertiesFile (file, {}).getIntValue ("width");
}

void write (const juce::File& file, const std::string& bytes)
{
    // A failed ASSERT here returns only from this helper; the calling test goes on running.
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n";

// A minimal document in the framework's form holding a single integer "width" value.
std::string with_width (int width)
{
    return declaration + "<PROPERTIES><VALUE name=\"width\" val=\"" + std::to_string (width) + "\"/></PROPERTIES>\n";
}

TEST (CheckedPropertiesFile, WhatWasRefusedIsReplacedOnlyByAFileWrittenInFull)
{
    struct Case
    {
        const char* what;
        std::function<void (CheckedPropertiesFile&)> then;
        // The width expected on disk afterwards: 900 means the refused original survived
        // untouched.
        int width_left_at_the_place;
    };

    const Case cases[] = {
        { "saved", [] (CheckedPropertiesFile& file) { file.save_if_needed(); }, 1350 },
        // As the framework's file does, it saves what changed when it goes.
        { "saved when it goes", [] (CheckedPropertiesFile&) {}, 1350 },
        { "a folder in the stand-in's way", [] (CheckedPropertiesFile& file)
          {
              // A folder created where values() points blocks the save, so the place keeps its
              // refused 900.
              ASSERT_TRUE (file.values().getFile().createDirectory());
              file.save_if_needed();
          }, 900 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TemporaryFolder temporary;
        const auto place = temporary.folder.getChildFile ("refused.prefs");
        write (place, with_width (900));

        {
            // Kept in its own scope so the destructor runs before the checks below, which is what
            // the "saved when it goes" case relies on.
            CheckedPropertiesFile file (place, {}, most_bytes, refused);
            EXPECT_TRUE (file.refused());
            EXPECT_FALSE (file.values().containsKey ("width")) << "what was refused is never read";
            EXPECT_EQ (file.location(), place);

            file.values().setValue ("width", 1350);
            c.then (file);
        }

        // Exactly one entry may remain in the folder, so no extra file is left beside the place.
        EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ (stored_width (place), c.width_left_at_the_place);
    }
}

TEST (CheckedPropertiesFile, TheValuesComeOnlyFromTheBytesThatWereChecked)
{
    const TemporaryFolder temporary;
    const auto place = temporary.folder.getChildFile ("swapped.prefs");
    write (place, with_width (1350));

    // Another file takes the place once the check has read it; the framework must not read
    // that one.
    const auto swapping = [&place] (std::string_view bytes)
    {
        write (place, with_width (450));
        return checked (bytes);
    };

    CheckedPropertiesFile file (place, {}, most_bytes, swapping);
    EXPECT_FALSE (file.refused());
    EXPECT_EQ (file.values().getIntValue ("width"), 1350);
}

TEST (CheckedPropertiesFile, AMultiByteCharacterAcrossTheFrameworksFirstReadingEdgeIsHarmless)
{
    // The framework's own reading by path takes the first 8192 bytes with a zero after them,
    // and a character of three bytes at 8191 to 8193 leads its parser past that buffer.
    const std::string head = declaration + "<PROPERTIES a=\"";
    // The filler is 8191 minus the head's size, so the three-byte character starts at offset 8191
    // and straddles the 8192-byte boundary; the ASSERT confirms that position.
    const auto file_bytes = head + std::string (8191 - head.size(), 'x') + "\xe1\x80\x80" "\">"
                            + R"(<VALUE name="width" val="1350"/></PROPERTIES>)";
    ASSERT_EQ (file_bytes.substr (8191, 3), "\xe1\x80\x80");

    const TemporaryFolder temporary;
    const auto place = temporary.folder.getChildFile ("edge.prefs");
    write (place, file_bytes);

    const CheckedPropertiesFile file (place, {}, most_bytes, checked);
    EXPECT_FALSE (file.refused());
    EXPECT_EQ (file.values().getIntValue ("width"), 1350);
}

TEST (CheckedPropertiesFile, AValueTheFrameworkHoldsAsAnElementReadsBackAsThatElement)
{
    // The Standalone keeps its audio devices and MIDI inputs this way, and reads them back as
    // the element they were written from.
    const TemporaryFolder temporary;
    const auto place = temporary.folder.getChildFile ("Orvessandre.settings");
    const auto setup = framework_settings::audio_setup (2);
    // write returns the text stored on disk; finding a DEVICESETUP element there shows the value
    // was kept as an element, not as plain text.
    const auto written = framework_settings::write (place, [&setup] (juce::PropertySet& values) { values.setValue ("audioSetup", &setup); });
    ASSERT_NE (written.find ("<DEVICESETUP"), std::string::npos) << written;

    const CheckedPropertiesFile file (place, {}, most_bytes, checked);
    ASSERT_FALSE (file.refused());
    const auto read = file.values().getXmlValue ("audioSetup");
    ASSERT_NE (read, nullptr);
    // The false argument makes attribute order count in the comparison.
    EXPECT_TRUE (read->isEquivalentTo (&setup, false)) << read->toString();
}

TEST (CheckedPropertiesFile, AFileFarOverItsUsersBoundIsRefusedUnopened)
{
    // Gigabytes that take no room on the disk: a sparse file. Read, its size would be allocated
    // whole before the first byte came in.
    constexpr std::uintmax_t a_few_gigabytes = std::uintmax_t { 4 } << 30;

    const struct
    {
        const char* what;
        juce::int64 most_bytes;
    } users[] = {
        { "the Standalone's settings", standalone_settings::most_bytes },
        { "the editor's preferences", OrvessandreAudioProcessorEditor::most_preferences_bytes },
    };

    for (const auto& user : users)
    {
        SCOPED_TRACE (user.what);
        const TemporaryFolder temporary;
        const auto place = temporary.folder.getChildFile ("far_over");
        ASSERT_TRUE (place.create());
        std::filesystem::resize_file (place.getFullPathName().toStdString(), a_few_gigabytes);

        bool refused = false;
        // opened_during reports whether the file was opened while the lambda ran, so refusal has
        // to come from the size alone.
        const bool opened = opened_during (place, [&]
        {
            const CheckedPropertiesFile file (place, {}, user.most_bytes, checked);
            refused = file.refused();
        });

        EXPECT_TRUE (refused);
        EXPECT_FALSE (opened) << "a file never opened is never read, nor its size allocated";
    }
}

TEST (CheckedPropertiesFile, SavesOnItsOwnAfterTheDelayTheOptionsGive)
{
    const TemporaryFolder temporary;
    const auto place = temporary.folder.getChildFile ("later.prefs");

    juce::PropertiesFile::Options options;
    // A 20 ms delay: right after setValue nothing is on disk yet, and the dispatch loop below runs
    // for up to 500 ms so the save timer can fire.
    options.millisecondsBeforeSaving = 20;
    CheckedPropertiesFile file (place, options, most_bytes, checked);

    file.values().setValue ("width", 1350);
    EXPECT_FALSE (place.exists());

    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_EQ (stored_width (place), 1350);
    EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (CheckedPropertiesFile, TakesTheFrameworksFormWithoutMarkupInItsValues)
{
    const std::string values = R"(<VALUE name="width" val="1350"/>)";

    const struct
    {
        const char* what;
        std::string text;
        bool taken;
    } cases[] = {
        { "as the framework writes it", declaration + "<PROPERTIES>" + values + "</PROPERTIES>\n", true },
        { "a value held as an element", "<PROPERTIES><VALUE name=\"audio\"><SETUP rate=\"48000\"/></VALUE></PROPERTIES>", true },
        // Markup can only start a document: a path holding '<' is no markup to the parser.
        { "a '<' inside a value", R"(<PROPERTIES><VALUE name="file" val="/home/a&lt;b&gt;c"/></PROPERTIES>)", true },
        { "a value starting markup", R"(<PROPERTIES><VALUE name="v" val="&lt;a&gt;&lt;?b?&gt;c&lt;/a&gt;"/></PROPERTIES>)", false },
        { "a value starting markup after blanks", R"(<PROPERTIES><VALUE name="v" val=" &#10;&lt;a/&gt;"/></PROPERTIES>)", false },
        { "an attribute of a value's element starting markup", R"(<PROPERTIES><VALUE name="v"><a b="&lt;c/&gt;"/></VALUE></PROPERTIES>)", false },
        { "another root", "<SETTINGS>" + values + "</SETTINGS>", false },
        { "a zero after the root", "<PROPERTIES>" + values + "</PROPERTIES>" + std::string (1, '\0'), false },
        { "an instruction followed by text", "<PROPERTIES><?a?>x</PROPERTIES>", false },
        { "nested deeper than the limits", "<PROPERTIES><a><b><c><d/></c></b></a></PROPERTIES>", false },
    };

    // The text goes in as a string_view with its length, so the trailing zero in one case reaches
    // the check rather than ending the string.
    for (const auto& c : cases)
        EXPECT_EQ (checked (c.text) != nullptr, c.taken) << c.what;
}
} // namespace
