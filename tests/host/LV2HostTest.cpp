// The built LV2 instrument in a host made on lilv, the library jalv and Ardour keep and restore
// plug-in states with: a state saved, turned to text as a session keeps it, and restored from
// that text, also with the framework's state string in it damaged in the ways that once took the
// host down; and the numbers a host announces when it makes an instance, its sample rate and its
// largest block, whatever they are.
// Usage: orvessandre_lv2_host_test <path of Orvessandre.lv2>

#include "support/AllocationCounter.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    // A refusal is made by looking at the string, never by allocating what it says; a second
    // leaves room for a slow machine and a sanitizer build.
    constexpr auto prompt = std::chrono::seconds (1);

    const std::string plugin_uri = "https://brosquel.audio/plugins/orvessandre";

    // The framework names the plug-in's properties after its URI.
    const std::string state_string_uri = plugin_uri + ":StateString";
    const std::string drive_uri = plugin_uri + ":drive";

    std::string bundle_path;

    constexpr double sample_rate = 48000.0;
    constexpr std::int32_t block_size = 512;

    // Eight blocks in one: far more than announced, well within what a host's buffers hold.
    constexpr std::uint32_t long_block = 8 * block_size;

    // Past the output stage's fade-in the drone is heard all through a block, in its last
    // samples too.
    constexpr double fade_in_seconds = 0.1;
    constexpr std::uint32_t tail_samples = 512;
    constexpr float audible = 1.0e-3f;

    // Room for the patch messages the plug-in may send back; its description asks for 9920 bytes.
    constexpr size_t atom_buffer_bytes = 64 * 1024;

    /** The host's URIDs, handed out in order from 1, and their URIs back. */
    class Urids
    {
    public:
        LV2_URID map (const char* uri)
        {
            for (size_t i = 0; i < uris.size(); ++i)
                if (uris[i] == uri)
                    return (LV2_URID) i + 1;

            uris.emplace_back (uri);
            return (LV2_URID) uris.size();
        }

        LV2_URID_Map map_feature { this, [] (LV2_URID_Map_Handle self, const char* uri)
                                   { return static_cast<Urids*> (self)->map (uri); } };

        LV2_URID_Unmap unmap_feature { this, [] (LV2_URID_Unmap_Handle self, LV2_URID urid) -> const char*
                                       {
                                           const auto& uris = static_cast<Urids*> (self)->uris;
                                           return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
                                       } };

    private:
        // A deque, so the texts handed out by unmap stay where they are as more are added.
        std::deque<std::string> uris;
    };

    /** The framework's state string in a state's text: the literal after its property. */
    struct StateStringPlace
    {
        size_t start = std::string::npos, length = 0;
    };

    StateStringPlace state_string_in (const std::string& text)
    {
        const auto property = text.find ("<" + state_string_uri + ">");
        const auto open = text.find ('"', property);
        const auto close = text.find ('"', open + 1);

        if (property == std::string::npos || open == std::string::npos || close == std::string::npos)
            return {};

        return { open + 1, close - open - 1 };
    }

    std::string with_state_string (std::string text, const std::string& state_string)
    {
        const auto place = state_string_in (text);
        return place.start == std::string::npos ? text : text.replace (place.start, place.length, state_string);
    }

    /** The largest block a host announces, in the atom it builds for the option: an Int, or a
        Long for what an Int cannot hold. */
    struct Announcement
    {
        std::int64_t samples = block_size;
        bool as_long = false;
    };

    /** What a block left in the plug-in's audio outputs. */
    struct Played
    {
        bool finite = true;
        float peak = 0.0f;
        float tail_peak = 0.0f;
    };

    /** One instance of the plug-in, made and driven by a host on lilv. */
    class Host
    {
    public:
        Host (LilvWorld* world_in, const LilvPlugin* plugin_in, double rate, Announcement largest)
            : world (world_in), plugin (plugin_in),
              largest_int ((std::int32_t) largest.samples), largest_long (largest.samples)
        {
            options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength),
                           largest.as_long ? (uint32_t) sizeof (largest_long) : (uint32_t) sizeof (largest_int),
                           urids.map (largest.as_long ? LV2_ATOM__Long : LV2_ATOM__Int),
                           largest.as_long ? (const void*) &largest_long : (const void*) &largest_int };
            options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };

            instance = lilv_plugin_instantiate (plugin, rate, features);

            if (instance != nullptr)
            {
                connect_ports();
                lilv_instance_activate (instance);
            }
        }

        ~Host()
        {
            if (instance == nullptr)
                return;

            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        bool made() const { return instance != nullptr; }

        /** Sets one of the instrument's settings as a host does, by a patch message in the next
            block the plug-in runs. */
        void set_parameter (const std::string& property_uri, float value)
        {
            send ([&] (LV2_Atom_Forge& forge)
            {
                LV2_Atom_Forge_Frame message;
                lv2_atom_forge_object (&forge, &message, 0, urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                lv2_atom_forge_urid (&forge, urids.map (property_uri.c_str()));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &message);
            });

            run (block_size);
        }

        enum class PositionParts { all, frame_only };

        /** Puts the transport's place in the next block, by default every part the framework
            reads, as a rolling host does in 4/4 at 120 beats a minute: the plug-in turns the
            frame into seconds at the rate it was made at. A host may send any of the parts. */
        void send_position (std::int64_t frame, PositionParts parts = PositionParts::all)
        {
            constexpr float beats_per_bar = 4.0f, beats_per_minute = 120.0f;
            constexpr std::int32_t beat_unit = 4;
            const double beat = (double) frame / sample_rate * beats_per_minute / 60.0;

            send ([&] (LV2_Atom_Forge& forge)
            {
                LV2_Atom_Forge_Frame position;
                lv2_atom_forge_object (&forge, &position, 0, urids.map (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__frame));
                lv2_atom_forge_long (&forge, frame);

                if (parts == PositionParts::frame_only)
                {
                    lv2_atom_forge_pop (&forge, &position);
                    return;
                }

                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, 1.0f);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__bar));
                lv2_atom_forge_long (&forge, (std::int64_t) (beat / beats_per_bar));
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beat));
                lv2_atom_forge_double (&forge, beat);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatUnit));
                lv2_atom_forge_int (&forge, beat_unit);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerBar));
                lv2_atom_forge_float (&forge, beats_per_bar);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float (&forge, beats_per_minute);
                lv2_atom_forge_pop (&forge, &position);
            });
        }

        /** Runs one block. The outputs hold NaN before, so a sample the plug-in did not write
            shows as not finite. */
        Played run (std::uint32_t samples)
        {
            for (auto* output : audio_outputs)
                std::fill (output, output + samples, std::numeric_limits<float>::quiet_NaN());

            // The output port's size says how much room there is, as hosts hand it over.
            output_events->atom = { (uint32_t) (atom_buffer_bytes - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };
            lilv_instance_run (instance, samples);
            clear_input_events();

            Played played;
            for (const auto* output : audio_outputs)
                for (std::uint32_t i = 0; i < samples; ++i)
                {
                    played.finite = played.finite && std::isfinite (output[i]);
                    played.peak = std::max (played.peak, std::abs (output[i]));
                    if (i + tail_samples >= samples)
                        played.tail_peak = std::max (played.tail_peak, std::abs (output[i]));
                }

            return played;
        }

        /** Runs blocks of a length until the output stage has faded in. */
        void fade_in (std::uint32_t samples)
        {
            for (double played = 0.0; played < fade_in_seconds * sample_rate; played += samples)
                run (samples);
        }

        /** The plug-in's state as a session keeps it: saved through lilv, in lilv's text. */
        std::string saved()
        {
            auto* state = lilv_state_new_from_instance (plugin, instance, &urids.map_feature, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                        features);
            if (state == nullptr)
                return {};

            char* text = lilv_state_to_string (world, &urids.map_feature, &urids.unmap_feature, state,
                                               "urn:orvessandre:test:state", nullptr);
            std::string result = text != nullptr ? text : "";
            lilv_free (text);
            lilv_state_free (state);
            return result;
        }

        /** Restores a state from its text as a host loading a session does. */
        void restore (const std::string& text)
        {
            auto* state = lilv_state_new_from_string (world, &urids.map_feature, text.c_str());
            ASSERT_NE (state, nullptr) << text;

            const auto start = Clock::now();
            lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
            EXPECT_LT (Clock::now() - start, prompt);

            lilv_state_free (state);
        }

        /** Hands the plug-in a state string through its own state interface, which answers
            whether it took it (lilv's restore keeps the answer to itself). */
        LV2_State_Status restore_state_string (const std::string& state_string)
        {
            const auto* state_interface = static_cast<const LV2_State_Interface*> (
                lilv_instance_get_extension_data (instance, LV2_STATE__interface));

            if (state_interface == nullptr)
            {
                ADD_FAILURE() << "the plug-in has no state interface";
                return LV2_STATE_ERR_UNKNOWN;
            }

            struct Stored
            {
                LV2_URID key, type;
                const std::string& text;
            } stored { urids.map (state_string_uri.c_str()), urids.map (LV2_ATOM__String), state_string };

            const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                                      uint32_t* flags) -> const void*
            {
                const auto& s = *static_cast<const Stored*> (handle);
                if (key != s.key)
                    return nullptr;

                *size = s.text.size() + 1;
                *type = s.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return s.text.c_str();
            };

            return state_interface->restore (lilv_instance_get_handle (instance), retrieve, &stored, 0, features);
        }

        Host (const Host&) = delete;
        Host& operator= (const Host&) = delete;

    private:
        void connect_ports()
        {
            const auto num_ports = lilv_plugin_get_num_ports (plugin);
            std::vector<float> defaults (num_ports);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

            auto* atom_port = lilv_new_uri (world, LV2_ATOM__AtomPort);
            auto* audio_port = lilv_new_uri (world, LV2_CORE__AudioPort);
            auto* input_port = lilv_new_uri (world, LV2_CORE__InputPort);
            port_buffers.resize (num_ports);

            for (uint32_t i = 0; i < num_ports; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                const bool is_atom = lilv_port_is_a (plugin, port, atom_port);
                const bool is_input = lilv_port_is_a (plugin, port, input_port);

                // Eight-byte words keep the atoms aligned; an audio port takes the longest block
                // of floats run.
                auto& buffer = port_buffers[i];
                buffer.assign (is_atom ? atom_buffer_bytes / sizeof (std::uint64_t) : (size_t) long_block, 0);

                if (is_atom)
                    (is_input ? input_events : output_events) = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                else if (lilv_port_is_a (plugin, port, audio_port) && ! is_input)
                    audio_outputs.push_back (reinterpret_cast<float*> (buffer.data()));
                else if (! lilv_port_is_a (plugin, port, audio_port))
                    *reinterpret_cast<float*> (buffer.data()) = defaults[i];

                lilv_instance_connect_port (instance, i, buffer.data());
            }

            lilv_node_free (input_port);
            lilv_node_free (audio_port);
            lilv_node_free (atom_port);
            clear_input_events();
        }

        /** Writes one event at the start of the next block's input. */
        void send (const std::function<void (LV2_Atom_Forge&)>& write_event)
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.map_feature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (input_events), atom_buffer_bytes);

            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            lv2_atom_forge_frame_time (&forge, 0);
            write_event (forge);
            lv2_atom_forge_pop (&forge, &sequence);
        }

        void clear_input_events()
        {
            input_events->atom = { sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
            input_events->body = { 0, 0 };
        }

        LilvWorld* const world;
        const LilvPlugin* const plugin;

        Urids urids;

        // What the framework's client asks for: the URID map, the largest block as an option,
        // and the promise that no block is larger.
        const std::int32_t largest_int;
        const std::int64_t largest_long;
        LV2_Options_Option options[2] {};
        const LV2_Feature map_feature { LV2_URID__map, &urids.map_feature };
        const LV2_Feature unmap_feature { LV2_URID__unmap, &urids.unmap_feature };
        const LV2_Feature options_feature { LV2_OPTIONS__options, options };
        const LV2_Feature bounded_block_feature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* const features[5] { &map_feature, &unmap_feature, &options_feature, &bounded_block_feature, nullptr };

        LilvInstance* instance = nullptr;
        std::vector<std::vector<std::uint64_t>> port_buffers;
        std::vector<float*> audio_outputs;
        LV2_Atom_Sequence* input_events = nullptr;
        LV2_Atom_Sequence* output_events = nullptr;
    };

    /** The plug-in, found once in its bundle, and instances of it made at will. */
    class LV2Host : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            world = lilv_world_new();
            auto* bundle = lilv_new_file_uri (world, nullptr, (bundle_path + "/").c_str());
            lilv_world_load_bundle (world, bundle);
            lilv_node_free (bundle);

            auto* uri = lilv_new_uri (world, plugin_uri.c_str());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
        }

        static void TearDownTestSuite()
        {
            lilv_world_free (world);
            world = nullptr;
            plugin = nullptr;
        }

        void SetUp() override
        {
            ASSERT_NE (plugin, nullptr) << "no plug-in " << plugin_uri << " in " << bundle_path;
        }

        static std::unique_ptr<Host> make (double rate = sample_rate, Announcement largest = {})
        {
            return std::make_unique<Host> (world, plugin, rate, largest);
        }

    private:
        static inline LilvWorld* world = nullptr;
        static inline const LilvPlugin* plugin = nullptr;
    };

    /** One instance at 48 kHz and 512 samples, whose states are saved and restored. */
    class LV2HostState : public LV2Host
    {
    protected:
        void SetUp() override
        {
            LV2Host::SetUp();
            host = make();
            ASSERT_TRUE (host->made());
        }

        void set_parameter (const std::string& property_uri, float value) { host->set_parameter (property_uri, value); }
        std::string saved() { return host->saved(); }
        void restore (const std::string& text) { host->restore (text); }

        /** Saves the instrument's state, changes a setting and saves again, then restores the
            first: the two as a session keeps them, and the second's state string, which rows
            damage so that a reader that took it anyway would load the changed setting. */
        void save_a_state_and_a_changed_one()
        {
            before = saved();
            set_parameter (drive_uri, 12.0f);
            changed = saved();
            restore (before);
            ASSERT_EQ (saved(), before);

            const auto place = state_string_in (changed);
            ASSERT_NE (place.start, std::string::npos) << changed;
            changed_string = changed.substr (place.start, place.length);
            dot = changed_string.find ('.');
            ASSERT_NE (dot, std::string::npos) << changed_string;
        }

        std::unique_ptr<Host> host;
        std::string before, changed, changed_string;
        size_t dot = std::string::npos;
    };
}

TEST_F (LV2HostState, RestoresAStateWithASettingChanged)
{
    const auto defaults = saved();
    set_parameter (drive_uri, 12.0f);
    const auto changed = saved();
    ASSERT_NE (state_string_in (defaults).start, std::string::npos) << defaults;
    ASSERT_NE (changed, defaults) << "the patch message changed nothing";

    restore (defaults);
    EXPECT_EQ (saved(), defaults);

    restore (changed);
    EXPECT_EQ (saved(), changed);
}

TEST_F (LV2HostState, RefusesAStateStringWhoseSizeIsNotWhatItsTextHoldsAndStaysAsItWas)
{
    ASSERT_NO_FATAL_FAILURE (save_a_state_and_a_changed_one());

    // Each size comes with the characters of a good state with a setting changed: a reader that
    // believed the size would load that state, or give up trying to allocate it.
    const auto characters = changed_string.substr (dot);
    const auto one_byte_more = std::to_string (std::stoull (changed_string.substr (0, dot)) + 1);

    const struct
    {
        const char* what;
        std::string size;
    } cases[] = {
        { "a negative size, as large as a size can be once it is taken as one", "-1" },
        { "a size whose int wraps to 276 MB", "99999999999999" },
        { "one byte more than its text holds", one_byte_more },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (with_state_string (changed, c.size + characters));
        EXPECT_EQ (saved(), before);
    }
}

TEST_F (LV2HostState, AnswersWhetherItTookAStateString)
{
    ASSERT_NO_FATAL_FAILURE (save_a_state_and_a_changed_one());

    // Another character of the framework's alphabet in the first place after the dot changes
    // the block's first byte, which begins the header that marks the instrument's state.
    auto other_header = changed_string;
    other_header[dot + 1] = other_header[dot + 1] == 'A' ? 'B' : 'A';

    // The refused first, while the instrument still holds the state before the change.
    const struct
    {
        const char* what;
        std::string state_string;
        LV2_State_Status answer;
        const std::string& state_after;
    } cases[] = {
        { "a block whose header is not the instrument's", other_header, LV2_STATE_ERR_UNKNOWN, before },
        { "an empty block", "0.", LV2_STATE_ERR_UNKNOWN, before },
        { "the instrument's own state", changed_string, LV2_STATE_SUCCESS, changed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (host->restore_state_string (c.state_string), c.answer);
        EXPECT_EQ (saved(), c.state_after);
    }
}

// At a rate the chain cannot be sound at, the instrument is made, stays silent and writes no
// non-number, while the host's transport runs.
TEST_F (LV2Host, IsSilentAtRatesItCannotPlayAt)
{
    constexpr int blocks = 8;

    const struct
    {
        const char* what;
        double rate;
    } cases[] = {
        { "190 Hz, where the reverb's shortest all-pass gets no sample", 190.0 },
        { "0 Hz", 0.0 },
        { "a negative rate", -sample_rate },
        { "not a number", std::numeric_limits<double>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto host = make (c.rate);
        ASSERT_TRUE (host->made());

        for (int block = 0; block < blocks; ++block)
        {
            host->send_position ((std::int64_t) block * block_size);
            const auto played = host->run (block_size);
            EXPECT_TRUE (played.finite);
            EXPECT_EQ (played.peak, 0.0f);
        }
    }
}

// Whatever largest block a host announces, the instrument plays blocks of a common length and
// blocks far longer, and its audio thread never touches the heap for them.
TEST_F (LV2Host, PlaysWhateverLargestBlockIsAnnouncedWithoutTouchingTheHeap)
{
    constexpr int counted_blocks = 4;
    constexpr std::int64_t beyond_an_int = (std::int64_t) 1 << 32;

    const struct
    {
        const char* what;
        Announcement largest;
    } cases[] = {
        { "0, which says nothing", { 0 } },
        { "a negative length", { -1 } },
        { "the largest Long", { std::numeric_limits<std::int64_t>::max(), true } },
        { "a Long that a cast to int reads as 512", { beyond_an_int + block_size, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto host = make (sample_rate, c.largest);
        ASSERT_TRUE (host->made());
        host->fade_in (block_size);

        std::size_t allocations = 0;
        Played played;

        for (int block = 0; block < counted_blocks; ++block)
            for (const auto samples : { (std::uint32_t) block_size, long_block })
            {
                const AllocationCounter counter;
                played = host->run (samples);
                allocations += counter.allocations();
                EXPECT_TRUE (played.finite) << samples << " samples";
            }

        EXPECT_GT (played.tail_peak, audible);
        EXPECT_EQ (allocations, 0u);
    }
}

TEST_F (LV2Host, PlaysABlockLongerThanAnnouncedWholeAndGrowsOnlyOnce)
{
    const auto host = make (sample_rate, { block_size });
    ASSERT_TRUE (host->made());
    host->fade_in (block_size);

    const auto played = host->run (long_block);
    EXPECT_TRUE (played.finite);
    EXPECT_GT (played.tail_peak, audible);

    // Grown once for the longest block yet, the buffer holds every block up to it, in any order.
    const AllocationCounter counter;
    for (const auto samples : { (std::uint32_t) block_size / 2, long_block, (std::uint32_t) block_size / 2, (std::uint32_t) block_size })
        EXPECT_TRUE (host->run (samples).finite);

    EXPECT_EQ (counter.allocations(), 0u);
}

// Every part of a transport position is optional. The framework's reader looks for each and
// must not read one that is not there (a sanitizer build stops on the attempt).
TEST_F (LV2Host, PlaysWhileTheTransportSendsOnlyPartsOfItsPosition)
{
    const auto host = make (sample_rate, { block_size });
    ASSERT_TRUE (host->made());
    host->fade_in (block_size);

    Played played;
    for (int block = 0; block < 4; ++block)
    {
        host->send_position ((std::int64_t) block * block_size, Host::PositionParts::frame_only);
        played = host->run (block_size);
        EXPECT_TRUE (played.finite);
    }

    EXPECT_GT (played.tail_peak, audible);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <path of Orvessandre.lv2>\n", argv[0]);
        return 2;
    }

    // lilv takes the bundle as a file URI, which only an absolute path makes.
    bundle_path = std::filesystem::absolute (argv[1]).string();
    return RUN_ALL_TESTS();
}
