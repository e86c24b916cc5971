#include "processor/ProcessorFixture.h"
#include "support/SmallStack.h"
#include "support/StateDocuments.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace
{
    namespace slot = parameter_slot;

    constexpr int modulation_properties = 64;

    /** A host state block around the given text, with the length field set to the text's
        length unless told otherwise. */
    juce::MemoryBlock state_block (const juce::MemoryBlock& text, juce::int64 length_field = -1,
                                   juce::uint32 magic = 0x21324356)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) (length_field < 0 ? (juce::int64) text.getSize() : length_field));
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock state_block (const juce::String& text, juce::int64 length_field = -1,
                                   juce::uint32 magic = 0x21324356)
    {
        return state_block (state_documents::bytes (text), length_field, magic);
    }

    juce::MemoryBlock saved_state (OrvessandreAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (OrvessandreAudioProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::String text_of (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    /** A non-default setting of every parameter, inside its range. */
    void set_everything (OrvessandreAudioProcessor& processor)
    {
        for (const auto& definition : parameter_definitions)
        {
            const float value = definition.start + 0.37f * (definition.end - definition.start);
            ProcessorFixture::set (processor, definition.slot, value);
        }
        ProcessorFixture::set (processor, slot::num_harmonics, 4);
    }
}

using SavedState = ProcessorFixture;

TEST_F (SavedState, BlockIsMagicLengthOneLineOfXmlAndAZero)
{
    const auto block = saved_state (processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();

    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = text_of (block);
    EXPECT_TRUE (text.startsWith ("<Orvessandre>")) << text.substring (0, 60);
    EXPECT_FALSE (text.contains ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));

    // The parameters first, then one modulations child per engine with every partial's
    // amplitude and rate, in order.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 24 + 3);

    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE (xml->getChildElement (i)->hasTagName ("PARAM"));

    for (int e = 0; e < 3; ++e)
    {
        const auto* modulations = xml->getChildElement (24 + e);
        ASSERT_TRUE (modulations->hasTagName ("modulations_" + juce::String (e)));
        ASSERT_EQ (modulations->getNumAttributes(), modulation_properties);

        for (int k = 0; k < 32; ++k)
        {
            EXPECT_EQ (modulations->getAttributeName (2 * k), "partial_amp_" + juce::String (k));
            EXPECT_EQ (modulations->getAttributeName (2 * k + 1), "partial_mod_rate_" + juce::String (k));
        }
    }

    // Written from the start of the block, whatever it held.
    juce::MemoryBlock reused (100000, true);
    processor.getStateInformation (reused);
    EXPECT_EQ (reused, block);
}

TEST_F (SavedState, RoundTripRestoresEveryParameterAndAllModulationData)
{
    set_everything (processor);
    const auto block = saved_state (processor);

    OrvessandreAudioProcessor restored;
    ASSERT_NE (modulation_data (restored), modulation_data (processor));
    restore (restored, block);

    EXPECT_EQ (parameter_snapshot (restored), parameter_snapshot (processor));
    EXPECT_EQ (modulation_data (restored), modulation_data (processor));
    EXPECT_EQ (modulation_data (restored).size(), 3u * 32u * 2u);

    // The live state keeps no modulation data, and saving again gives the same block.
    for (int e = 0; e < 3; ++e)
        EXPECT_FALSE (restored.parameter_state.state.getChildWithName ("modulations_" + juce::String (e)).isValid());
    EXPECT_EQ (saved_state (restored), block);
}

TEST_F (SavedState, RestoreWithoutModulationDataSetsOnlyTheParameters)
{
    const auto before = modulation_data (processor);
    restore (processor, state_block (R"(<Orvessandre><PARAM id="drive" value="12.5"/><PARAM id="note_0" value="60"/></Orvessandre>)"));

    EXPECT_FLOAT_EQ (value (processor, slot::drive), 12.5f);
    EXPECT_EQ (value (processor, slot::note_0), 60.0f);
    EXPECT_EQ (modulation_data (processor), before);
}

TEST_F (SavedState, ModulationRestoreSetsFromTheFirstChildAndRemovesEveryModulationChild)
{
    const auto before = modulation_data (processor);

    juce::ValueTree tree ("Orvessandre");
    juce::ValueTree partial_data ("modulations_1");
    partial_data.setProperty ("partial_amp_3", 0.25, nullptr);
    partial_data.setProperty ("partial_mod_rate_5", 0.125, nullptr);
    tree.appendChild (partial_data, nullptr);
    tree.appendChild (juce::ValueTree ("modulations_1").setProperty ("partial_amp_3", 0.75, nullptr), nullptr);
    tree.appendChild (juce::ValueTree ("modulations_7"), nullptr);
    tree.appendChild (juce::ValueTree ("something_else"), nullptr);

    processor.restore_modulations_data_and_purge_valuetree (tree);

    auto expected = before;
    const size_t engine_1 = 32 * 2;
    expected[engine_1 + 3 * 2] = 0.25f;
    expected[engine_1 + 5 * 2 + 1] = 0.125f;
    EXPECT_EQ (modulation_data (processor), expected);

    // A modulation child left behind would end up in the live state, saved ahead of the fresh
    // data and read back in its place.
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "something_else");
}

// A state holding two copies of one engine's data: the first counts, and no stale copy
// survives to be saved and read back later.
TEST_F (SavedState, DuplicateModulationDataNeverComesBack)
{
    const auto amp_0 = [] (const char* amp) { return juce::String (R"(<modulations_0 partial_amp_0=")") + amp + "\"/>"; };
    restore (processor, state_block ("<Orvessandre>" + amp_0 ("0.25") + amp_0 ("0.75") + "</Orvessandre>"));
    EXPECT_EQ (processor.drone_engines[0]->partials[0].amp.load(), 0.25f);

    processor.drone_engines[0]->partials[0].amp = 0.5f;   // as the randomizer would
    const auto block = saved_state (processor);
    EXPECT_EQ (juce::parseXML (text_of (block))->getNumChildElements(), 24 + 3);

    restore (processor, block);
    EXPECT_EQ (processor.drone_engines[0]->partials[0].amp.load(), 0.5f);
}

// Each bad block leaves the instrument exactly as it was, or clamps what is out of range.
TEST_F (SavedState, BadBlocksChangeNothingOrAreClamped)
{
    using namespace state_documents;

    auto header_only = state_block ("");
    header_only.setSize (8);

    const auto good_text = wrap (note_param ("72"));

    // Damaged blocks first; then every document from outside, as a host would hand it over.
    std::vector<Case> cases {
        { "empty", {} },
        { "header only", header_only },
        { "other magic", state_block (good_text, -1, 0x21324357) },
        { "zero length", state_block (good_text, 0) },
        { "negative length", state_block (good_text, 0x80000000LL) },
        { "length past the data: what is there is read", state_block (good_text, 100000), true, 72.0f },
        { "length short of the text: only what it counts is read",
          state_block (good_text + "<unclosed", good_text.length()), true, 72.0f },
        { "empty text", state_block ("", 10) },
        { "root in other case", state_block ("<orvessandre>" + note_param ("72") + "</orvessandre>") },
    };

    for (auto& c : hostile_cases())
    {
        c.text = state_block (c.text);
        cases.push_back (std::move (c));
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        OrvessandreAudioProcessor p;
        set (p, slot::note_0, 60.0f);
        auto expected_params = parameter_snapshot (p);
        auto expected_data = modulation_data (p);
        expect_restored (c, expected_params, expected_data);

        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ (p.restore_state (c.text.getData(), (int) c.text.getSize()), c.accepted);
        EXPECT_LT (std::chrono::steady_clock::now() - start, state_documents::quick);

        EXPECT_EQ (parameter_snapshot (p), expected_params);
        EXPECT_EQ (modulation_data (p), expected_data);
        expect_saved_state_reloads (p);
    }

    EXPECT_FALSE (processor.restore_state (nullptr, 100));

    // Only the bytes handed over count, whatever the length field says: the rest of this
    // block would complete the text.
    set (processor, slot::note_0, 60.0f);
    const auto whole = state_block (good_text);
    constexpr int cut_into_the_closing_tag = 10;
    EXPECT_FALSE (processor.restore_state (whole.getData(), (int) whole.getSize() - cut_into_the_closing_tag));
    EXPECT_EQ (value (processor, slot::note_0), 60.0f);
}

// Hosts restore on threads of their own, some with small stacks, and wait for the call.
TEST_F (SavedState, HostileStatesAreRefusedQuicklyOnASmallStack)
{
    constexpr size_t host_thread_stack = 128 * 1024;

    std::string attributes ("<Orvessandre><x");
    for (int i = 0; i < 1000000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    attributes += "/></Orvessandre>";

    const auto nested = [] (int depth)
    {
        return "<Orvessandre>" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
             + "</Orvessandre>";
    };

    const std::pair<const char*, juce::MemoryBlock> states[] {
        { "a million attributes", state_block (juce::String (attributes)) },
        { "nested 100,000 deep", state_block (nested (100000)) },
        { "nested 500 deep in a small text", state_block (nested (500)) },
    };

    set (processor, slot::note_0, 60.0f);
    const auto params_before = parameter_snapshot (processor);
    const auto data_before = modulation_data (processor);

    for (const auto& [what, block] : states)
    {
        SCOPED_TRACE (what);
        std::chrono::steady_clock::duration elapsed {};

        small_stack::run (host_thread_stack, [&, &block = block]
        {
            const auto start = std::chrono::steady_clock::now();
            restore (processor, block);
            elapsed = std::chrono::steady_clock::now() - start;
        });

        EXPECT_LT (elapsed, state_documents::quick);
        EXPECT_EQ (parameter_snapshot (processor), params_before);
        EXPECT_EQ (modulation_data (processor), data_before);
    }
}

// The one path every state from outside takes, host block or preset file: a clean tree of
// the instrument's own type, or nothing, and the processor untouched either way.
TEST_F (SavedState, StateDocumentsComeBackCleanOrNotAtAll)
{
    using Match = OrvessandreAudioProcessor::RootTagMatch;

    const auto read = [this] (const juce::String& text, Match match)
    {
        return processor.read_state_document (text.toRawUTF8(), text.getNumBytesAsUTF8(), match);
    };

    // A preset file as the framework writes one by default: declaration, indentation, lines.
    juce::ValueTree saved = processor.parameter_state.copyState();
    processor.add_modulations_data_to_valuetree (saved);
    const auto file_text = saved.createXml()->toString();
    ASSERT_TRUE (file_text.startsWith ("<?xml"));

    const struct
    {
        const char* what;
        juce::String text;
        Match match;
        bool accepted;
    } cases[] {
        { "host text", "<Orvessandre/>", Match::exact, true },
        { "root in other case for the host", "<orvessandre/>", Match::exact, false },
        { "root in other case for a preset", "<ORVESSANDRE/>", Match::ignoring_case, true },
        { "other root for a preset", "<Orvessandres/>", Match::ignoring_case, false },
        { "a preset file as written", file_text, Match::ignoring_case, true },
        { "nothing", "", Match::ignoring_case, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto tree = read (c.text, c.match);
        EXPECT_EQ (tree.isValid(), c.accepted);
        if (tree.isValid())
        {
            EXPECT_EQ (tree.getType().toString(), "Orvessandre");
        }
    }

    // Bounded before anything else is looked at, terminating zero or none.
    const juce::String big = "<Orvessandre " + juce::String::repeatedString (" ", (int) OrvessandreAudioProcessor::max_state_document_bytes) + "/>";
    EXPECT_FALSE (read (big, Match::exact).isValid());
    EXPECT_TRUE (processor.read_state_document ("<Orvessandre/>trailing", 14, Match::exact).isValid());

    // Values are cleaned in the tree itself, and nothing reaches the processor.
    set (processor, slot::note_0, 60.0f);
    const auto params_before = parameter_snapshot (processor);
    const auto data_before = modulation_data (processor);

    const auto tree = read (R"(<orvessandre><PARAM id="note_0" value="loud"/>)"
                            R"(<modulations_0 partial_amp_0="7" partial_mod_rate_0="slow" partial_amp_1="0.5"/>)"
                            R"(<modulations_0 partial_amp_0="0.25"/><modulations_9/></orvessandre>)",
                            Match::ignoring_case);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (parameter_snapshot (processor), params_before);
    EXPECT_EQ (modulation_data (processor), data_before);

    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ ((float) tree.getChild (0).getProperty ("value"), 60.0f);
    const auto modulations = tree.getChild (1);
    EXPECT_TRUE (modulations.hasType ("modulations_0"));
    EXPECT_EQ ((double) modulations.getProperty ("partial_amp_0"), 1.0);
    EXPECT_FALSE (modulations.hasProperty ("partial_mod_rate_0"));
    EXPECT_EQ ((double) modulations.getProperty ("partial_amp_1"), 0.5);

    // What the preset loader does with it: the data and parameters arrive, and a save holds
    // exactly the three current modulation children.
    auto loaded = tree;
    processor.suspendProcessing (true);
    processor.restore_modulations_data_and_purge_valuetree (loaded);
    processor.parameter_state.replaceState (loaded);
    processor.suspendProcessing (false);

    EXPECT_EQ (processor.drone_engines[0]->partials[0].amp.load(), 1.0f);
    EXPECT_EQ (processor.drone_engines[0]->partials[1].amp.load(), 0.5f);
    EXPECT_EQ (value (processor, slot::note_0), 60.0f);
    EXPECT_EQ (juce::parseXML (text_of (saved_state (processor)))->getNumChildElements(), 24 + 3);
}
