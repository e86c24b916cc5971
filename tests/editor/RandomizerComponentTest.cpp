#include "editor/EditorLook.h"
#include "editor/RandomizerComponent.h"
#include "lookandfeel/BrosquelLook.h"
#include "processor/ProcessorFixture.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
/** The parameter groups the three parameter buttons draw. */
enum Group { notes_group, mixer_group, filter_group, no_group };

Group group_of (ParameterSlot slot)
{
    using namespace parameter_slot;
    // Each group's slots are consecutive.
    if (slot >= note_0 && slot <= note_2)
        return notes_group;
    if (slot >= level_0 && slot <= noise_level)
        return mixer_group;
    if (slot >= filter_type && slot <= filter_res)
        return filter_group;
    return no_group;
}

/** Hears what the host hears: every parameter change, in order, by slot. */
struct HostListener : juce::AudioProcessorListener
{
    explicit HostListener (OrvessandreAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        const auto slot = (int) std::distance (processor.parameter_ids.begin(),
                                               std::find (processor.parameter_ids.begin(), processor.parameter_ids.end(),
                                                          parameter->paramID));
        changed_slots.push_back ((ParameterSlot) slot);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    OrvessandreAudioProcessor& processor;
    std::vector<ParameterSlot> changed_slots;
    /** Gestures begun or ended: a host records those as a user holding a control. */
    int gestures = 0;
};

class RandomizerTest : public ProcessorFixture
{
protected:
    /** Which groups differ between two snapshots of the parameters. */
    static std::array<bool, 3> changed_groups (const std::array<float, num_parameters>& before,
                                               const std::array<float, num_parameters>& after)
    {
        std::array<bool, 3> changed {};
        for (int s = 0; s < num_parameters; ++s)
            if (const auto group = group_of ((ParameterSlot) s); group != no_group && before[(size_t) s] != after[(size_t) s])
                changed[(size_t) group] = true;
        return changed;
    }

    /** Each engine's modulation data changed. */
    static bool every_engine_changed (const std::vector<float>& before, const std::vector<float>& after)
    {
        const size_t per_engine = before.size() / 3;
        for (size_t e = 0; e < 3; ++e)
            if (std::equal (before.begin() + (long) (e * per_engine), before.begin() + (long) ((e + 1) * per_engine),
                            after.begin() + (long) (e * per_engine)))
                return false;
        return true;
    }

    /** Runs the button's click handler, after which the modulation data of every voice is new
        and no parameter has changed. */
    void expect_only_harmonics_redrawn_by (juce::TextButton& button)
    {
        const auto parameters = parameter_snapshot (processor);
        const auto modulations = modulation_data (processor);
        HostListener host (processor);

        button.onClick();

        EXPECT_TRUE (every_engine_changed (modulations, modulation_data (processor)));
        EXPECT_EQ (parameters, parameter_snapshot (processor));
        EXPECT_TRUE (host.changed_slots.empty());
    }

    RandomizerComponent panel { processor };
};

// Over this many clicks a uniform draw lands in the outer 2 % of its span with a probability
// of 1 - 0.98^2000, short of certainty by about 1e-17.
constexpr int many_clicks = 2000;

TEST_F (RandomizerTest, MixerDrawsKeepToTheirShareOfEachLevelRange)
{
    // The level range in closed form: -70..0 dB with skew 1.5 puts dB value v at the
    // normalised position ((v + 70) / 70)^1.5.
    const auto normalised = [] (float db) { return std::pow ((db + 70.0) / 70.0, 1.5); };

    struct Share { ParameterSlot slot; double low, high; };
    const Share shares[] = {
        { parameter_slot::level_0, 0.5, 1.0 },
        { parameter_slot::level_1, 0.5, 1.0 },
        { parameter_slot::level_2, 0.5, 1.0 },
        { parameter_slot::sub_level, 0.0, 0.75 },
        { parameter_slot::noise_level, 0.0, 0.3 },
    };

    std::vector<double> lowest (std::size (shares), 2.0), highest (std::size (shares), -1.0);

    for (int click = 0; click < many_clicks; ++click)
    {
        panel.mixer_button.onClick();

        for (size_t i = 0; i < std::size (shares); ++i)
        {
            const double p = normalised (value (processor, shares[i].slot));
            lowest[i] = std::min (lowest[i], p);
            highest[i] = std::max (highest[i], p);
        }
    }

    // The parameter snaps to steps of 0.001 dB, a few millionths of the normalised range.
    constexpr double snap = 1.0e-4;
    constexpr double coverage = 0.02;

    for (size_t i = 0; i < std::size (shares); ++i)
    {
        SCOPED_TRACE (processor.parameter_ids[(size_t) shares[i].slot]);
        EXPECT_GE (lowest[i], shares[i].low - snap);
        EXPECT_LE (highest[i], shares[i].high + snap);
        // ...and the draws fill their share rather than a corner of it.
        EXPECT_LT (lowest[i], shares[i].low + coverage);
        EXPECT_GT (highest[i], shares[i].high - coverage);
    }
}

TEST_F (RandomizerTest, FilterPicksTheHighPassAboutThreeTimesInTen)
{
    constexpr int clicks = 4000;
    int high_pass = 0;

    for (int click = 0; click < clicks; ++click)
    {
        panel.filter_button.onClick();
        const float type = value (processor, parameter_slot::filter_type);
        ASSERT_TRUE (type == 0.0f || type == 1.0f) << type;
        high_pass += type == 1.0f ? 1 : 0;
    }

    // Eight standard deviations of the binomial count: a correct panel never fails, while a
    // threshold of 0.5 or a reversed comparison (0.2 or 0.7 of the clicks) always does.
    const double share = (double) high_pass / clicks;
    const double bound = 8.0 * std::sqrt (0.3 * 0.7 / clicks);
    EXPECT_NEAR (share, 0.3, bound);
}

TEST_F (RandomizerTest, HarmonicsRedrawsEveryVoiceWithoutTellingTheHost)
{
    expect_only_harmonics_redrawn_by (panel.harmonics_button);
}

TEST_F (RandomizerTest, EverythingRedrawsHarmonicsAtOnceThenNotesMixerAndFilterInTurn)
{
    const auto parameters = parameter_snapshot (processor);

    // The harmonics are new before the handler returns; the three clicks are only posted.
    expect_only_harmonics_redrawn_by (panel.everything_button);
    HostListener host (processor);

    const auto all_changed = [&]
    {
        const auto changed = changed_groups (parameters, parameter_snapshot (processor));
        return std::all_of (changed.begin(), changed.end(), [] (bool c) { return c; });
    };

    constexpr int slice_ms = 5, patience_ms = 5000;
    for (int waited = 0; waited < patience_ms && ! all_changed(); waited += slice_ms)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (slice_ms);

    EXPECT_TRUE (all_changed());

    // The host saw ordinary parameter changes, group after group, with no gesture around
    // them: no one holds a control.
    EXPECT_EQ (host.gestures, 0);
    std::vector<Group> groups;
    for (auto slot : host.changed_slots)
        groups.push_back (group_of (slot));

    EXPECT_TRUE (std::is_sorted (groups.begin(), groups.end()));
    EXPECT_EQ (std::count (groups.begin(), groups.end(), no_group), 0);
}

TEST_F (RandomizerTest, EachButtonDrawsOncePerParameterInItsGroupsOrder)
{
    // Each row: the normalised value as low + span x r for the row's own draw r, or, for the
    // filter type, 1 when r is above 0.7 and 0 otherwise. A swapped row, a skipped or extra
    // draw, or a wrong formula moves at least one value away from what a second source with
    // the same seed predicts.
    struct Row { ParameterSlot slot; float low, span; bool high_pass_switch = false; };
    struct ButtonDraws { juce::TextButton& button; std::vector<Row> rows; };

    using namespace parameter_slot;
    const ButtonDraws groups[] = {
        { panel.notes_button, { { note_0, 0.0f, 1.0f }, { note_1, 0.0f, 1.0f }, { note_2, 0.0f, 1.0f } } },
        { panel.mixer_button, { { level_0, 0.5f, 0.5f }, { level_1, 0.5f, 0.5f }, { level_2, 0.5f, 0.5f },
                                { sub_level, 0.0f, 0.75f }, { noise_level, 0.0f, 0.3f } } },
        { panel.filter_button, { { filter_type, 0.0f, 0.0f, true }, { filter_cut, 0.0f, 1.0f }, { filter_res, 0.0f, 1.0f } } },
    };

    for (const juce::int64 seed : { 7, 1234, 987654321 })
        for (const auto& group : groups)
        {
            SCOPED_TRACE (group.button.getButtonText() + " with seed " + juce::String (seed));
            panel.random.setSeed (seed);
            juce::Random reference (seed);
            group.button.onClick();

            for (const auto& row : group.rows)
            {
                const float r = reference.nextFloat();
                const float p = row.high_pass_switch ? (r > 0.7f ? 1.0f : 0.0f) : row.low + row.span * r;
                const auto range = processor.parameter_state.getParameterRange (processor.parameter_ids[(size_t) row.slot]);
                const float expected = range.snapToLegalValue (range.convertFrom0to1 (p));
                // The value passes through the parameter's normalised form on its way in.
                EXPECT_NEAR (value (processor, row.slot), expected, range.interval + 1.0e-4f * std::abs (expected))
                    << processor.parameter_ids[(size_t) row.slot];
            }
        }
}

TEST_F (RandomizerTest, EachPanelDrawsItsOwnSequence)
{
    OrvessandreAudioProcessor other_processor;
    RandomizerComponent other_panel (other_processor);

    panel.mixer_button.onClick();
    other_panel.mixer_button.onClick();

    EXPECT_NE (parameter_snapshot (processor), parameter_snapshot (other_processor));
}

TEST_F (RandomizerTest, ButtonsAreCentredInFiveEqualRowsBelowTheHeader)
{
    // The panel's share of the editor's grid at the design size.
    panel.setSize (297, 260);

    EXPECT_EQ (panel.header.getBounds(), juce::Rectangle<int> (0, 0, 297, 24));

    // Rows of (260 - 48) / 5 = 42.4 px from y = 48, a 120 x 20 button in the middle of each.
    // The grid hands each component the whole pixels that cover its area, so a button whose
    // edges fall between pixels grows by one.
    const juce::TextButton* buttons[] = { &panel.notes_button, &panel.mixer_button, &panel.filter_button,
                                          &panel.harmonics_button, &panel.everything_button };
    const char* texts[] = { "NOTES", "MIXER", "FILTER", "HARMONICS", "EVERYTHING" };

    for (int row = 0; row < 5; ++row)
    {
        const auto& button = *buttons[row];
        SCOPED_TRACE (texts[row]);
        EXPECT_EQ (button.getButtonText(), texts[row]);
        EXPECT_NEAR (button.getWidth(), 120, 1);
        EXPECT_NEAR (button.getHeight(), 20, 1);
        EXPECT_NEAR (button.getBounds().toFloat().getCentreX(), 297.0f / 2.0f, 1.0f);
        EXPECT_NEAR (button.getBounds().toFloat().getCentreY(), 48.0f + 42.4f * ((float) row + 0.5f), 1.0f);
        EXPECT_FALSE (button.getWantsKeyboardFocus());
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), panel.colour_scheme->colours[ColourScheme::accent]);
    }
}

TEST_F (RandomizerTest, PictureAtItsGridSize)
{
    qlum::gui::BrosquelLook look;
    EditorLook::prepare (look, *panel.colour_scheme);
    rendering::ScopedDefaultLookAndFeel installed (look);
    panel.sendLookAndFeelChange();
    panel.setSize (297, 260);

    const auto image = rendering::snapshot (panel);
    ASSERT_TRUE (rendering::write_artefact (image, "panel_randomizer.png"));
    EXPECT_EQ (image.getPixelAt (150, 36), panel.colour_scheme->colours[ColourScheme::background]);
}
} // namespace
