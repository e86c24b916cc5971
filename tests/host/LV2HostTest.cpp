// The built LV2 instrument in a host made on lilv, the library jalv and Ardour keep and restore
// plug-in states with: a state saved, turned to text as a session keeps it, and restored from
// that text, also with the framework's state string in it damaged in the ways that once took the
// host down.
// Usage: orvessandre_lv2_host_test <path of Orvessandre.lv2>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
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

    class LV2HostState : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            world = lilv_world_new();
            auto* bundle = lilv_new_file_uri (world, nullptr, (bundle_path + "/").c_str());
            lilv_world_load_bundle (world, bundle);
            lilv_node_free (bundle);
        }

        static void TearDownTestSuite()
        {
            lilv_world_free (world);
            world = nullptr;
        }

        void SetUp() override
        {
            auto* uri = lilv_new_uri (world, plugin_uri.c_str());
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
            ASSERT_NE (plugin, nullptr) << "no plug-in " << plugin_uri << " in " << bundle_path;

            instance = lilv_plugin_instantiate (plugin, sample_rate, features);
            ASSERT_NE (instance, nullptr);

            connect_ports();
            lilv_instance_activate (instance);
        }

        void TearDown() override
        {
            if (instance == nullptr)
                return;

            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }

        /** Sets one of the instrument's settings as a host does, by a patch message in the next
            block the plug-in runs. */
        void set_parameter (const std::string& property_uri, float value)
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.map_feature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (input_events), atom_buffer_bytes);

            LV2_Atom_Forge_Frame sequence, message;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &message, 0, urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, urids.map (property_uri.c_str()));
            lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &message);
            lv2_atom_forge_pop (&forge, &sequence);

            run_one_block();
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

    private:
        void connect_ports()
        {
            const auto num_ports = lilv_plugin_get_num_ports (plugin);
            std::vector<float> defaults (num_ports);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

            auto* atom_port = lilv_new_uri (world, LV2_ATOM__AtomPort);
            auto* input_port = lilv_new_uri (world, LV2_CORE__InputPort);
            port_buffers.resize (num_ports);

            for (uint32_t i = 0; i < num_ports; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                const bool is_atom = lilv_port_is_a (plugin, port, atom_port);

                // Eight-byte words keep the atoms aligned; an audio port takes a block of floats.
                auto& buffer = port_buffers[i];
                buffer.assign (is_atom ? atom_buffer_bytes / sizeof (std::uint64_t) : (size_t) block_size, 0);

                if (is_atom)
                    (lilv_port_is_a (plugin, port, input_port) ? input_events : output_events)
                        = reinterpret_cast<LV2_Atom_Sequence*> (buffer.data());
                else
                    *reinterpret_cast<float*> (buffer.data()) = defaults[i];

                lilv_instance_connect_port (instance, i, buffer.data());
            }

            lilv_node_free (input_port);
            lilv_node_free (atom_port);
            clear_input_events();
        }

        void clear_input_events()
        {
            input_events->atom = { sizeof (LV2_Atom_Sequence_Body), urids.map (LV2_ATOM__Sequence) };
            input_events->body = { 0, 0 };
        }

        void run_one_block()
        {
            // The output port's size says how much room there is, as hosts hand it over.
            output_events->atom = { (uint32_t) (atom_buffer_bytes - sizeof (LV2_Atom)), urids.map (LV2_ATOM__Chunk) };
            lilv_instance_run (instance, block_size);
            clear_input_events();
        }

        static inline LilvWorld* world = nullptr;

        Urids urids;

        // What the framework's client asks for: the URID map, the largest block as an option,
        // and the promise that no block is larger.
        const std::int32_t largest_block = block_size;
        const LV2_Options_Option options[2] {
            { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (largest_block),
              urids.map (LV2_ATOM__Int), &largest_block },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature map_feature { LV2_URID__map, &urids.map_feature };
        const LV2_Feature unmap_feature { LV2_URID__unmap, &urids.unmap_feature };
        const LV2_Feature options_feature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        const LV2_Feature bounded_block_feature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* const features[5] { &map_feature, &unmap_feature, &options_feature, &bounded_block_feature, nullptr };

        const LilvPlugin* plugin = nullptr;
        LilvInstance* instance = nullptr;
        std::vector<std::vector<std::uint64_t>> port_buffers;
        LV2_Atom_Sequence* input_events = nullptr;
        LV2_Atom_Sequence* output_events = nullptr;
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
    const auto before = saved();
    set_parameter (drive_uri, 12.0f);
    const auto changed = saved();
    restore (before);
    ASSERT_EQ (saved(), before);

    // Each size comes with the characters of a good state with a setting changed: a reader that
    // believed the size would load that state, or give up trying to allocate it.
    const auto place = state_string_in (changed);
    ASSERT_NE (place.start, std::string::npos) << changed;
    const auto state_string = changed.substr (place.start, place.length);
    const auto dot = state_string.find ('.');
    ASSERT_NE (dot, std::string::npos) << state_string;
    const auto characters = state_string.substr (dot);
    const auto one_byte_more = std::to_string (std::stoull (state_string.substr (0, dot)) + 1);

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
