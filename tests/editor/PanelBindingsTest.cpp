#include "editor/PanelFixture.h"
#include "editor/SlotAttachment.h"
#include "lookandfeel/BrosquelLook.h"
#include "processor/NoteScaler.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

// Every one of the 24 parameters is bound to one control of the six panels, both ways: the host
// moves the control (and a fader's text box shows the parameter's own value text), the control
// moves the parameter.

namespace
{
/** One parameter and its control: a value the host sets and the text a fader then shows (for
    the combo box, its item), and a value the user picks on the control. */
struct Binding
{
    ParameterSlot slot;
    std::function<juce::Component& (Panels&)> control;
    float host_value;
    const char* text;
    float user_value;
};

namespace slot = parameter_slot;

const Binding bindings[] = {
    { slot::note_0, [] (Panels& p) -> juce::Component& { return p.notes.osc_1_slider; }, 60.0f, "C4", 36.0f },
    { slot::note_1, [] (Panels& p) -> juce::Component& { return p.notes.osc_2_slider; }, -7.0f, "-7", 5.0f },
    { slot::note_2, [] (Panels& p) -> juce::Component& { return p.notes.osc_3_slider; }, 12.0f, "+12", -3.0f },
    { slot::key_tracking, [] (Panels& p) -> juce::Component& { return p.notes.keytrack_button; }, 1.0f, "", 0.0f },
    { slot::scale, [] (Panels& p) -> juce::Component& { return p.notes.scale_root_slider; }, 4.0f, "E", 9.0f },
    { slot::scale_root, [] (Panels& p) -> juce::Component& { return p.notes.scale_box; }, 13.0f, "GNOSSIENNES", 2.0f },
    { slot::level_0, [] (Panels& p) -> juce::Component& { return p.mixer.osc_1_slider; }, -12.0f, "-12.000 dB", -30.0f },
    { slot::level_1, [] (Panels& p) -> juce::Component& { return p.mixer.osc_2_slider; }, -24.0f, "-24.000 dB", -3.0f },
    { slot::level_2, [] (Panels& p) -> juce::Component& { return p.mixer.osc_3_slider; }, -3.5f, "-3.500 dB", -40.0f },
    { slot::sub_level, [] (Panels& p) -> juce::Component& { return p.mixer.sub_slider; }, -20.0f, "-20.000 dB", -9.0f },
    { slot::noise_level, [] (Panels& p) -> juce::Component& { return p.mixer.noise_slider; }, -40.0f, "-40.000 dB", -18.0f },
    { slot::filter_type, [] (Panels& p) -> juce::Component& { return p.filter.filter_type_button; }, 1.0f, "", 0.0f },
    { slot::filter_cut, [] (Panels& p) -> juce::Component& { return p.filter.cut_slider; }, 2400.0f, "2400 Hz", 500.0f },
    { slot::filter_res, [] (Panels& p) -> juce::Component& { return p.filter.res_slider; }, 35.0f, "35 %", 70.5f },
    { slot::drive, [] (Panels& p) -> juce::Component& { return p.filter.drive_slider; }, 6.0f, "6.000 dB", 12.0f },
    { slot::delay_time, [] (Panels& p) -> juce::Component& { return p.delay.time_slider; }, 500.0f, "500 Ms", 120.0f },
    { slot::delay_feed, [] (Panels& p) -> juce::Component& { return p.delay.feed_slider; }, 40.0f, "40 %", 65.0f },
    { slot::delay_damp, [] (Panels& p) -> juce::Component& { return p.delay.damping_slider; }, 5000.0f, "5000 Hz", 900.0f },
    { slot::delay_mix, [] (Panels& p) -> juce::Component& { return p.delay.mix_slider; }, 25.0f, "25 %", 60.0f },
    { slot::reverb_size, [] (Panels& p) -> juce::Component& { return p.reverb.size_slider; }, 60.0f, "60 %", 30.0f },
    { slot::reverb_damp, [] (Panels& p) -> juce::Component& { return p.reverb.damping_slider; }, 45.0f, "45 %", 90.0f },
    { slot::reverb_mix, [] (Panels& p) -> juce::Component& { return p.reverb.mix_slider; }, 75.0f, "75 %", 10.0f },
    { slot::output_level, [] (Panels& p) -> juce::Component& { return p.master.amp_slider; }, -3.0f, "-3.000 dB", -20.0f },
    { slot::num_harmonics, [] (Panels& p) -> juce::Component& { return p.master.harmonics_slider; }, 20.0f, "20.00", 8.0f },
};

/** The text a slider's value box shows. */
juce::String text_box (const juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->getText();

    return "(no text box)";
}

/** Checks that the control shows the value, in the way its kind of control shows one. */
void expect_shows (juce::Component& control, float value, const juce::String& text)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        EXPECT_NEAR (slider->getValue(), value, 1.0e-3);
        EXPECT_EQ (text_box (*slider), text);
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        EXPECT_EQ (box->getSelectedId(), juce::roundToInt (value) + 1);
        EXPECT_EQ (box->getText(), text);
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        EXPECT_EQ (button->getToggleState(), value > 0.5f);
    }
    else
    {
        ADD_FAILURE() << "not a control";
    }
}

/** Moves the control to the value as a user would. */
void move (juce::Component& control, float value)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        slider->setValue (value, juce::sendNotificationSync);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        box->setSelectedId (juce::roundToInt (value) + 1, juce::sendNotificationSync);
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        // What a click does to a switch that toggles on clicking.
        ASSERT_TRUE (button->getClickingTogglesState());
        if (button->getToggleState() != (value > 0.5f))
            button->setToggleState (value > 0.5f, juce::sendNotificationSync);
    }
}

juce::String trace (const Binding& binding)
{
    return "parameter " + juce::String (parameter_definition (binding.slot).id);
}

TEST (PanelBindings, TheTableCoversEveryParameterOnce)
{
    std::set<int> slots;

    for (const auto& binding : bindings)
        EXPECT_TRUE (slots.insert (binding.slot).second) << trace (binding);

    EXPECT_EQ ((int) slots.size(), num_parameters);
}

class PanelBindingsTest : public ProcessorFixture
{
};

TEST_F (PanelBindingsTest, PanelsBuiltAfterTheHostChangedEverythingShowTheCurrentValues)
{
    for (const auto& binding : bindings)
        set (processor, binding.slot, binding.host_value);

    Panels panels (processor);

    for (const auto& binding : bindings)
    {
        SCOPED_TRACE (trace (binding));
        expect_shows (binding.control (panels), binding.host_value, binding.text);
    }
}

TEST_F (PanelBindingsTest, FreshPanelsShowEachDefaultInTheParametersOwnText)
{
    // Values that leave a fader where it starts (0) must show the parameter's text too.
    Panels panels (processor);

    for (const auto& binding : bindings)
        if (auto* slider = dynamic_cast<juce::Slider*> (&binding.control (panels)))
        {
            const auto& definition = parameter_definition (binding.slot);
            EXPECT_EQ (text_box (*slider), definition.value_to_text (definition.default_value)) << trace (binding);
        }
}

TEST_F (PanelBindingsTest, OnlyTheTwoVoiceOffsetsFillFromZero)
{
    // The offsets of OSC 2 and OSC 3 run both ways from 0; every other fader fills from its
    // left end, as the look reads the property.
    Panels panels (processor);
    std::set<const juce::Component*> bound;

    for (const auto& binding : bindings)
    {
        bound.insert (&binding.control (panels));
        if (auto* slider = dynamic_cast<juce::Slider*> (&binding.control (panels)))
        {
            EXPECT_EQ ((int) slider->getProperties()[qlum::gui::bipolar_property] == 1,
                       binding.slot == slot::note_1 || binding.slot == slot::note_2) << trace (binding);
        }
    }

    // ...and the panels hold no slider beyond those the table lists.
    const std::pair<const char*, juce::Component*> all_panels[] = {
        { "notes", &panels.notes }, { "mixer", &panels.mixer }, { "filter", &panels.filter },
        { "delay", &panels.delay }, { "reverb", &panels.reverb }, { "master", &panels.master },
    };

    for (const auto& [name, panel] : all_panels)
        for (auto* child : panel->getChildren())
            if (dynamic_cast<juce::Slider*> (child) != nullptr)
            {
                EXPECT_EQ (bound.count (child), 1u) << name << " holds a slider the table does not list";
            }
}

TEST_F (PanelBindingsTest, ScaleBoxListsEveryScaleByNameInParameterOrder)
{
    Panels panels (processor);
    const auto& box = panels.notes.scale_box;

    ASSERT_EQ (box.getNumItems(), NoteScaler::num_scales);
    for (int i = 0; i < NoteScaler::num_scales; ++i)
    {
        EXPECT_EQ (box.getItemText (i), NoteScaler::get_scale_name (i)) << "item " << i;
        // The binding maps the scale index i to the item ID i + 1.
        EXPECT_EQ (box.getItemId (i), i + 1) << "item " << i;
    }
}

TEST_F (PanelBindingsTest, HostMovesTheControlAndTheControlMovesTheParameter)
{
    Panels panels (processor);

    for (const auto& binding : bindings)
    {
        SCOPED_TRACE (trace (binding));
        auto& control = binding.control (panels);

        set (processor, binding.slot, binding.host_value);
        expect_shows (control, binding.host_value, binding.text);

        move (control, binding.user_value);
        EXPECT_NEAR (processor.parameter_value (binding.slot), binding.user_value, 1.0e-3);
    }
}

TEST_F (PanelBindingsTest, KeyTrackingGreysOutTheFirstNote)
{
    Panels panels (processor);
    auto& notes = panels.notes;
    set (processor, slot::note_0, 55.0f);

    // Whoever switches key tracking (here the host), the next poll follows it.
    for (const bool tracking : { true, false, true })
    {
        set (processor, slot::key_tracking, tracking ? 1.0f : 0.0f);
        notes.update_from_processor();

        EXPECT_EQ (notes.osc_1_slider.isEnabled(), ! tracking);
        EXPECT_FLOAT_EQ (notes.osc_1_label.getAlpha(), tracking ? 0.2f : 1.0f);
        // The note itself stays as it is.
        EXPECT_EQ (notes.osc_1_slider.getValue(), 55.0);
        EXPECT_EQ (text_box (notes.osc_1_slider), "G3");
    }

    EXPECT_TRUE (notes.osc_2_slider.isEnabled());
    EXPECT_FLOAT_EQ (notes.osc_2_label.getAlpha(), 1.0f);
}

TEST_F (PanelBindingsTest, FilterSwitchIsNamedAfterItsState)
{
    Panels panels (processor);
    auto& filter = panels.filter;

    for (const auto& [type, text] : { std::pair { 1.0f, "HPF" }, std::pair { 0.0f, "LPF" }, std::pair { 1.0f, "HPF" } })
    {
        set (processor, slot::filter_type, type);
        filter.update();
        EXPECT_EQ (filter.filter_type_button.getButtonText(), text);
    }
}

TEST_F (PanelBindingsTest, AnAttachmentIsMadeOnlyForAParameterThatExists)
{
    juce::Slider slider;
    juce::ComboBox box;
    juce::ToggleButton button;

    auto known = SlotAttachment::make (processor, slot::drive, slider);
    ASSERT_NE (known, nullptr);
    set (processor, slot::drive, 6.0f);
    EXPECT_NEAR (slider.getValue(), 6.0, 1.0e-3);

    // A slot past the table, and a processor whose table names a parameter it does not have.
    EXPECT_EQ (SlotAttachment::make (processor, (ParameterSlot) num_parameters, slider), nullptr);
    processor.parameter_ids[(size_t) slot::scale_root] = "no_such_parameter";
    EXPECT_EQ (SlotAttachment::make (processor, slot::scale_root, box), nullptr);
    processor.parameter_ids[(size_t) slot::filter_type] = "";
    EXPECT_EQ (SlotAttachment::make (processor, slot::filter_type, button), nullptr);
}
} // namespace
