#include "editor/EditorLook.h"
#include "editor/PanelFixture.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

// Where the six parameter panels put their controls and lines, at the sizes the editor's grid
// gives them, and pictures of them for people to judge.

namespace
{
const juce::Colour panel_background (0xFF232323);

/** A control with its fixed size and its cell in the panel's grid (counted from 0). */
struct Item
{
    const juce::Component* control;
    int width, height, row, column;
};

/** A panel as its layout is specified: a grid of equal rows and columns below the top 48 px,
    the controls in it, the faders the rail ticks, and the switch beside a fader's row. */
struct PanelLayout
{
    const char* name;
    juce::Component* panel;
    juce::Rectangle<int> area;
    juce::Point<float> unrounded_size; // before the framework makes whole pixels of it
    int rows, columns;
    std::vector<Item> items;
    std::vector<const juce::Component*> ticked;
    const juce::Component* image_switch = nullptr;
};

class PanelLayoutTest : public PanelFixture
{
protected:
    std::vector<PanelLayout> layouts()
    {
        auto& [notes, mixer, filter, delay, reverb, master] = panels;
        const auto faders = [] (std::initializer_list<const juce::Component*> column)
        {
            std::vector<Item> items;
            for (auto* c : column)
                items.push_back ({ c, 120, 16, (int) items.size(), 0 });
            return items;
        };

        return {
            { "notes", &notes, notes_area, { 596.67f, 172.5f }, 3, 2,
              { { &notes.osc_1_slider, 120, 16, 0, 0 }, { &notes.osc_2_slider, 120, 16, 1, 0 },
                { &notes.osc_3_slider, 120, 16, 2, 0 }, { &notes.scale_root_slider, 120, 16, 1, 1 },
                { &notes.scale_box, 136, 20, 2, 1 } },
              { &notes.osc_1_slider, &notes.osc_2_slider, &notes.osc_3_slider }, &notes.keytrack_button },
            { "mixer", &mixer, mixer_area, { 297.33f, 259.75f }, 5, 1,
              faders ({ &mixer.osc_1_slider, &mixer.osc_2_slider, &mixer.osc_3_slider, &mixer.sub_slider, &mixer.noise_slider }),
              { &mixer.osc_1_slider, &mixer.osc_2_slider, &mixer.osc_3_slider, &mixer.sub_slider, &mixer.noise_slider } },
            { "filter", &filter, filter_area, { 297.33f, 172.5f }, 3, 1,
              faders ({ &filter.cut_slider, &filter.res_slider, &filter.drive_slider }),
              { &filter.cut_slider, &filter.res_slider, &filter.drive_slider }, &filter.filter_type_button },
            { "delay", &delay, delay_area, { 297.33f, 259.75f }, 4, 1,
              faders ({ &delay.time_slider, &delay.feed_slider, &delay.damping_slider, &delay.mix_slider }),
              { &delay.time_slider, &delay.feed_slider, &delay.damping_slider, &delay.mix_slider } },
            { "reverb", &reverb, reverb_area, { 297.33f, 172.5f }, 3, 1,
              faders ({ &reverb.size_slider, &reverb.damping_slider, &reverb.mix_slider }),
              { &reverb.size_slider, &reverb.damping_slider, &reverb.mix_slider } },
            { "master", &master, master_area, { 297.33f, 172.5f }, 2, 1,
              faders ({ &master.harmonics_slider, &master.amp_slider }),
              { &master.harmonics_slider, &master.amp_slider } },
        };
    }
};

/** Where a control of the given size lands when centred in its cell, rounded out to whole
    pixels: cells share the panel's width and the height below 48 px equally. */
juce::Rectangle<int> centred_in_cell (const PanelLayout& layout, const Item& item, int width, int height)
{
    const float cell_width = (float) width / (float) layout.columns;
    const float cell_height = (float) juce::jmax (0, height - 48) / (float) layout.rows;
    const float centre_x = cell_width * ((float) item.column + 0.5f);
    const float centre_y = 48.0f + cell_height * ((float) item.row + 0.5f);
    const float left = centre_x - (float) item.width / 2.0f, top = centre_y - (float) item.height / 2.0f;

    const int x = (int) std::floor (left), y = (int) std::floor (top);
    return { x, y, (int) std::ceil (left + (float) item.width) - x, (int) std::ceil (top + (float) item.height) - y };
}

int centre_line (const juce::Component& c) { return c.getY() + c.getHeight() / 2; }

bool inked (const juce::Image& image, int x, int y)
{
    return ! rendering::near (image.getPixelAt (x, y), panel_background, 8);
}

/** The panel's own drawing, without its children on top. */
juce::Image own_paint (juce::Component& panel)
{
    return rendering::draw (panel.getWidth(), panel.getHeight(), [&panel] (juce::Graphics& g) { panel.paint (g); });
}

TEST_F (PanelLayoutTest, ControlsSitCentredInTheirCellsAtAnyHeight)
{
    for (auto& layout : layouts())
    {
        // The editor puts each edge of the panel's area on the nearest whole pixel, so a size
        // moves by less than one pixel.
        EXPECT_NEAR ((float) layout.area.getWidth(), layout.unrounded_size.x, 1.0f) << layout.name;
        EXPECT_NEAR ((float) layout.area.getHeight(), layout.unrounded_size.y, 1.0f) << layout.name;

        // The design size, a tall panel, and one too low for any grid (its rows are all 0 high).
        for (const int height : { layout.area.getHeight(), 400, 40 })
        {
            layout.panel->setSize (layout.area.getWidth(), height);
            SCOPED_TRACE (juce::String (layout.name) + " at height " + juce::String (height));

            for (const auto& item : layout.items)
                EXPECT_EQ (item.control->getBounds(), centred_in_cell (layout, item, layout.area.getWidth(), height))
                    << "row " << item.row << ", column " << item.column;

            // The switch sits centred on the first fader's row, midway in the strip left of it.
            if (layout.image_switch != nullptr)
            {
                const auto& row = *layout.items.front().control;
                const auto& s = *layout.image_switch;
                EXPECT_EQ (s.getWidth(), 52);
                EXPECT_EQ (s.getHeight(), 20);
                EXPECT_LE (std::abs ((s.getY() + 10) - (row.getY() + row.getHeight() / 2.0)), 1.0);
                EXPECT_LE (std::abs (s.getX() - (row.getX() - s.getRight())), 1);
            }
        }
    }
}

TEST_F (PanelLayoutTest, RailEndsOnTheLowestFaderAndTicksEndAtX59)
{
    for (auto& layout : layouts())
    {
        for (const int height : { layout.area.getHeight(), 400 })
        {
            layout.panel->setSize (layout.area.getWidth(), height);
            SCOPED_TRACE (juce::String (layout.name) + " at height " + juce::String (height));
            const auto image = own_paint (*layout.panel);

            // The rail is a 1 px line centred on x 9: half of it inks column 8, which no tick reaches.
            int top = -1, bottom = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                if (inked (image, 8, y))
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                }

            EXPECT_EQ (top, 24) << "the rail starts under the title bar";
            EXPECT_EQ (bottom + 1, centre_line (*layout.ticked.back())) << "the rail ends on the lowest fader's centre line";

            for (const auto* fader : layout.ticked)
            {
                const int y = centre_line (*fader);
                int last = -1;
                for (int x = 0; x < fader->getX(); ++x)
                    if (inked (image, x, y))
                        last = x;

                // A switch on the row hides the tick under it.
                const auto* s = layout.image_switch;
                const bool covered = s != nullptr && s->getBounds().contains (30, y);
                EXPECT_EQ (last + 1, covered ? s->getX() : 59) << "tick at y " << y;
                EXPECT_TRUE (inked (image, 12, y)) << "tick at y " << y;
                EXPECT_FALSE (inked (image, 30, y + 2)) << "a tick is one pixel thick";
            }
        }
    }
}

TEST_F (PanelLayoutTest, NotesDiagramJoinsTheNoteFadersToTheKey)
{
    // The editor shows the panel at 597 x 172: edges 2 and 598.67 across, 2 and 174.5 down, an
    // exact half going to the even pixel. Below 48 px that leaves rows of 124 / 3 px and columns
    // of 298.5 px. A 120 x 16 fader centred in column 1 spans x 89.25 to 209.25, and the grid
    // hands it the whole pixels covering that: x 89, 121 wide. Row 1 is centred on 68.67 (the
    // fader covers y 60.67 to 76.67: y 60, 17 high, centre line 68), row 2 on 110 exactly
    // (y 102, 16 high, centre line 110), row 3 on 151.33 (y 143, 17 high, centre line 151). The
    // key fader is centred on 447.75 in column 2, middle row: x 387, y 102. The switch goes to
    // x (89 - 52) / 2 = 18 and y 60 + (17 - 20) / 2 = 59, the division truncating toward zero.
    auto& notes = panels.notes;
    ASSERT_EQ (notes.getBounds(), juce::Rectangle<int> (0, 0, 597, 172));
    ASSERT_EQ (notes.osc_1_slider.getBounds(), juce::Rectangle<int> (89, 60, 121, 17));
    ASSERT_EQ (notes.osc_2_slider.getBounds(), juce::Rectangle<int> (89, 102, 121, 16));
    ASSERT_EQ (notes.osc_3_slider.getBounds(), juce::Rectangle<int> (89, 143, 121, 17));
    ASSERT_EQ (notes.scale_root_slider.getBounds(), juce::Rectangle<int> (387, 102, 121, 16));
    EXPECT_EQ (notes.keytrack_button.getBounds(), juce::Rectangle<int> (18, 59, 52, 20));

    // So the gap past the ticks is 89 - 59 = 30, the short lines start at 89 + 121 + 30 = 240
    // and meet at 240 + (387 - 30 - 240) / 2 = 298.5, and the top line runs on to x 387 + 121 / 2
    // = 447 (the key's middle) and turns down to 102 - 0.75 x 30 = 79.5, 22.5 px above the key.
    struct Point
    {
        int x, y;
        bool ink;
        const char* what;
    };

    const Point points[] = {
        { 240, 68, true, "row 1 starts one gap past the fader" },   { 239, 68, false, "nothing in the gap" },
        { 225, 110, false, "nothing in the gap on row 2" },          { 240, 110, true, "row 2 starts" },
        { 240, 151, true, "row 3 starts" },                          { 299, 110, false, "row 2 stops at the joint" },
        { 299, 151, false, "row 3 stops at the joint" },             { 298, 90, true, "the joint runs from row 1" },
        { 298, 130, true, "... to row 3" },                          { 298, 153, false, "and no further" },
        { 298, 64, false, "nor above row 1" },                       { 400, 68, true, "row 1 runs on to the key" },
        { 449, 68, false, "and stops at its middle" },               { 447, 78, true, "then turns down" },
        { 447, 81, false, "stopping 22.5 px above the key fader" },  { 447, 60, false, "never up" },
        { 40, 68, false, "the key-tracking switch hides its tick" }, { 12, 68, true, "left of the switch it shows" },
    };

    const auto image = own_paint (notes);

    for (const auto& p : points)
        EXPECT_EQ (inked (image, p.x, p.y), p.ink) << p.what << " (" << p.x << ", " << p.y << ")";
}

TEST_F (PanelLayoutTest, SwitchesShowTheirStateInTheirIcons)
{
    // The house style gives image switches no background of their own, on or off.
    qlum::gui::BrosquelLook look;
    rendering::ScopedDefaultLookAndFeel installed (look);

    struct Ink
    {
        int white = 0, accent = 0, bottom_left = 0, bottom_right = 0;
    };

    const auto ink_of = [] (juce::Component& button)
    {
        const auto image = rendering::snapshot (button);
        Ink ink;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                if (pixel.getAlpha() < 200)
                    continue;

                ink.white += rendering::near (pixel, juce::Colours::white, 40) ? 1 : 0;
                ink.accent += rendering::near (pixel, juce::Colour (0xFF1C91AB), 40) ? 1 : 0;

                if (y >= image.getHeight() / 2 && pixel.getAlpha() == 255)
                    (x < image.getWidth() / 2 ? ink.bottom_left : ink.bottom_right) += 1;
            }

        return ink;
    };

    // Key tracking: the white keyboard while off, the accent-coloured one while on.
    auto& keytrack = panels.notes.keytrack_button;
    const auto keytrack_off = ink_of (keytrack);
    set (processor, parameter_slot::key_tracking, 1.0f);
    const auto keytrack_on = ink_of (keytrack);

    EXPECT_GT (keytrack_off.white, 20);
    EXPECT_EQ (keytrack_off.accent, 0);
    EXPECT_GT (keytrack_on.accent, 20);
    EXPECT_EQ (keytrack_on.white, 0);

    // Filter type: always the accent; low-pass falls to the bottom on the right, high-pass rises
    // from the bottom on the left.
    auto& filter_type = panels.filter.filter_type_button;
    const auto low_pass = ink_of (filter_type);
    set (processor, parameter_slot::filter_type, 1.0f);
    const auto high_pass = ink_of (filter_type);

    for (const auto& ink : { low_pass, high_pass })
    {
        EXPECT_GT (ink.accent, 20);
        EXPECT_EQ (ink.white, 0);
    }

    EXPECT_GT (low_pass.bottom_right, low_pass.bottom_left);
    EXPECT_GT (high_pass.bottom_left, high_pass.bottom_right);
}

TEST_F (PanelLayoutTest, PicturesOfThePanels)
{
    qlum::gui::BrosquelLook look;
    EditorLook::prepare (look, *panels.notes.colour_scheme);
    rendering::ScopedDefaultLookAndFeel installed (look);

    // One key-tracking and one high-pass switch on, to show both images.
    set (processor, parameter_slot::key_tracking, 1.0f);
    set (processor, parameter_slot::filter_type, 1.0f);
    panels.notes.update_from_processor();
    panels.filter.update();

    auto sheet = juce::Image (juce::Image::ARGB, 900, 700, true);
    juce::Graphics on_sheet (sheet);
    on_sheet.fillAll (juce::Colours::black);

    for (auto& layout : layouts())
    {
        const auto picture = rendering::draw_scaled (*layout.panel, 2);
        EXPECT_TRUE (rendering::write_artefact (picture, juce::String ("panel_") + layout.name + ".png"));
        on_sheet.drawImageAt (rendering::snapshot (*layout.panel), layout.area.getX(), layout.area.getY());

        // The picture is the point; this only guards against an empty one.
        EXPECT_NE (picture.getPixelAt (2 * 8, 2 * 12), picture.getPixelAt (2, picture.getHeight() - 2))
            << layout.name;
    }

    EXPECT_TRUE (rendering::write_artefact (sheet, "panels_at_design_size.png"));
}
} // namespace
