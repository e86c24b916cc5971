#include "lookandfeel/BrosquelLook.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qlum::gui::BrosquelLook;
using rendering::near;

const juce::Colour track (0xFF1C91AB);
const juce::Colour bar_background (0xFF000000);
const juce::Colour cap_dark (0xFF272727);

/** A 120 x 16 bar like the panels' faders, without the value text that lies over it. */
struct Bar
{
    explicit Bar (BrosquelLook& look, juce::Slider::SliderStyle style = juce::Slider::LinearBar,
                  int width = 120, int height = 16)
    {
        slider.setLookAndFeel (&look);
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setColour (juce::Slider::trackColourId, track);
        slider.setColour (juce::Slider::backgroundColourId, bar_background);
        // Without a text box the framework frames the bar in this colour; keep it out of the way.
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider.setRange (-24.0, 24.0, 1.0);
        slider.setBounds (0, 0, width, height);
    }

    ~Bar() { slider.setLookAndFeel (nullptr); }

    juce::Image draw (double value, bool bipolar)
    {
        qlum::gui::set_bipolar (slider, bipolar);
        slider.setValue (value, juce::dontSendNotification);
        return rendering::snapshot (slider);
    }

    juce::Slider slider;
};

/** The columns of a horizontal bar's middle row that show the track colour. */
std::vector<int> track_columns (const juce::Image& image)
{
    std::vector<int> columns;

    for (int x = 0; x < image.getWidth(); ++x)
        if (near (image.getPixelAt (x, image.getHeight() / 2), track))
            columns.push_back (x);

    return columns;
}

std::vector<int> span (int first, int last)
{
    std::vector<int> columns;

    for (int x = first; x <= last; ++x)
        columns.push_back (x);

    return columns;
}

struct BipolarCase
{
    double value;
    std::vector<int> track;
};

TEST (SliderDrawing, BipolarBarFillsFromTheCentreOfItsRange)
{
    BrosquelLook look;
    Bar bar (look);

    // The framework keeps a 1-unit border around a bar, so the range spans x 1 to 119: the
    // value 0 lies at x 60, the centre marker covers x 59 to 61, and 12 lies at x 89.5.
    const BipolarCase cases[] = {
        { -24.0, span (1, 60) },
        { 0.0, span (59, 60) },
        { 24.0, span (59, 118) },
        { 12.0, span (59, 88) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (track_columns (bar.draw (c.value, true)), c.track) << c.value;
}

TEST (SliderDrawing, BarFillLeavesHalfAUnitAtTheLongEdges)
{
    BrosquelLook look;
    Bar bar (look);
    const auto image = bar.draw (24.0, false);

    // Inside the framework's 1-unit border the fill spans y 1.5 to 14.5: the outer rows of
    // the bar blend half track, half background.
    const auto half = bar_background.interpolatedWith (track, 0.5f);

    for (int x : { 1, 60, 118 })
    {
        EXPECT_EQ (image.getPixelAt (x, 0).getAlpha(), 0) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 1), half, 3)) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 2), track)) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 13), track)) << x;
        EXPECT_TRUE (near (image.getPixelAt (x, 14), half, 3)) << x;
        EXPECT_EQ (image.getPixelAt (x, 15).getAlpha(), 0) << x;
    }
}

TEST (SliderDrawing, NormalBarFillsFromItsStart)
{
    BrosquelLook look;
    Bar bar (look);

    EXPECT_EQ (track_columns (bar.draw (-24.0, false)), std::vector<int>());
    EXPECT_EQ (track_columns (bar.draw (0.0, false)), span (1, 59));

    // At its minimum nothing but the background shows, over the whole bar.
    const auto empty = bar.draw (-24.0, false);

    for (int y = 1; y < empty.getHeight() - 1; ++y)
        for (int x = 1; x < empty.getWidth() - 1; ++x)
            ASSERT_EQ (empty.getPixelAt (x, y), bar_background) << x << ", " << y;
}

TEST (SliderDrawing, VerticalBarsFillUpFromTheBottomOrFromTheCentre)
{
    BrosquelLook look;
    Bar bar (look, juce::Slider::LinearBarVertical, 16, 120);

    const auto rows_with_track = [] (const juce::Image& image)
    {
        std::vector<int> rows;

        for (int y = 0; y < image.getHeight(); ++y)
            if (near (image.getPixelAt (image.getWidth() / 2, y), track))
                rows.push_back (y);

        return rows;
    };

    // The range spans y 119 (minimum) to 1 (maximum); 0 lies at y 60 and 12 at y 30.5.
    EXPECT_EQ (rows_with_track (bar.draw (0.0, false)), span (60, 118));
    EXPECT_EQ (rows_with_track (bar.draw (12.0, true)), span (31, 59));
    EXPECT_EQ (rows_with_track (bar.draw (-24.0, true)), span (60, 118));

    // A vertical bipolar bar has no centre marker.
    EXPECT_EQ (rows_with_track (bar.draw (0.0, true)), std::vector<int>());
}

TEST (SliderDrawing, OtherLinearStylesAreTheFrameworksOwn)
{
    BrosquelLook look;
    juce::LookAndFeel_V4 framework_look;

    for (auto style : { juce::Slider::LinearHorizontal, juce::Slider::LinearVertical, juce::Slider::TwoValueHorizontal })
    {
        const auto draw_with = [style] (juce::LookAndFeel& laf, bool bipolar)
        {
            juce::Slider slider (style, juce::Slider::NoTextBox);
            slider.setLookAndFeel (&laf);
            qlum::gui::set_bipolar (slider, bipolar);
            slider.setRange (-24.0, 24.0);

            if (style == juce::Slider::TwoValueHorizontal)
                slider.setMinAndMaxValues (-6.0, 12.0);
            else
                slider.setValue (6.0);

            slider.setBounds (0, 0, 120, 120);
            auto image = rendering::snapshot (slider);
            slider.setLookAndFeel (nullptr);
            return image;
        };

        const auto ours = draw_with (look, true);
        const auto theirs = draw_with (framework_look, false);

        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ (ours.getPixelAt (x, y), theirs.getPixelAt (x, y)) << style << " at " << x << ", " << y;
    }
}

//==============================================================================
/** A knob drawn straight through the look-and-feel into a transparent image. */
struct Knob
{
    explicit Knob (BrosquelLook& look_to_use) : look (look_to_use)
    {
        slider.setRange (-1.0, 1.0);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
    }

    /** The area (x, y, width, height) inside an image reaching to its bottom-right corner. */
    juce::Image draw (double value, bool bipolar, int width = 100, int height = 100, int x = 0, int y = 0)
    {
        qlum::gui::set_bipolar (slider, bipolar);
        slider.setValue (value, juce::dontSendNotification);
        const auto params = slider.getRotaryParameters();
        const auto proportion = (float) slider.valueToProportionOfLength (value);

        return rendering::draw (x + width, y + height, [&] (juce::Graphics& g)
        {
            look.drawRotarySlider (g, x, y, width, height, proportion, params.startAngleRadians,
                                   params.endAngleRadians, slider);
        });
    }

    BrosquelLook& look;
    juce::Slider slider { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
    const juce::Colour fill { 0xFFE04020 };
};

/** The point at a knob angle (0 at twelve o'clock, clockwise) and distance from the centre. */
juce::Point<int> at_angle (juce::Point<float> centre, float angle, float distance)
{
    return { juce::roundToInt (centre.x + distance * std::sin (angle)),
             juce::roundToInt (centre.y - distance * std::cos (angle)) };
}

juce::Colour colour_at (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}

TEST (SliderDrawing, KnobGeometryInA100By60Area)
{
    BrosquelLook look;
    // Solid stand-ins for the artwork make the squares they are fitted into visible.
    auto solid = [] (juce::Colour colour)
    {
        auto drawable = std::make_unique<juce::DrawablePath>();
        juce::Path square;
        square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        drawable->setPath (square);
        drawable->setFill (colour);
        return drawable;
    };
    const juce::Colour back (0xFF0000FF), front (0xFF00FF00);
    look.knob_back_image = solid (back);
    look.knob_front_image = solid (front);

    Knob knob (look);
    const auto image = knob.draw (0.0, false, 100, 60); // at the middle the pointer is upright

    // R = 28: knob square (22, 2, 56, 56), cap square (29, 9, 42, 42).
    EXPECT_EQ (image.getPixelAt (21, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (22, 30), back);
    EXPECT_EQ (image.getPixelAt (22, 2), back);
    EXPECT_EQ (image.getPixelAt (77, 57), back);
    EXPECT_EQ (image.getPixelAt (78, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (29, 50), front);
    EXPECT_EQ (image.getPixelAt (70, 9), front);
    EXPECT_NE (image.getPixelAt (28, 50), front);
    EXPECT_NE (image.getPixelAt (71, 30), front);

    // The pie (radius 25.2) shows between the cap and the back face's edge: left of the cap
    // on the value side, back face beyond it.
    const auto pie = juce::Colour (0xFF0000FF).overlaidWith (knob.fill.withAlpha ((juce::uint8) 204));
    EXPECT_TRUE (near (image.getPixelAt (26, 30), pie));
    EXPECT_EQ (image.getPixelAt (23, 30), back);

    // Pointer: 2.8 wide, from 5.6 to 12.6 above the centre (50, 30).
    for (int y = 18; y <= 23; ++y)
    {
        EXPECT_EQ (image.getPixelAt (49, y), knob.fill) << y;
        EXPECT_EQ (image.getPixelAt (50, y), knob.fill) << y;
    }

    EXPECT_EQ (image.getPixelAt (50, 16), front);
    EXPECT_EQ (image.getPixelAt (50, 26), front);
    EXPECT_EQ (image.getPixelAt (46, 20), front);

    // Anywhere and at any size, odd ones included, whose centres fall between pixels: the
    // same geometry around the area's centre, checked one pixel clear of every edge.
    struct Area { int x, y, width, height; };

    for (const auto a : { Area { 10, 20, 101, 61 }, Area { 7, 3, 61, 99 }, Area { 5, 11, 47, 47 } })
    {
        SCOPED_TRACE (juce::String (a.width) + " x " + juce::String (a.height) + " at " + juce::String (a.x) + ", " + juce::String (a.y));
        const auto area = knob.draw (0.0, false, a.width, a.height, a.x, a.y);

        const float r = (float) (std::min (a.width / 2, a.height / 2) - 2);
        const float cx = (float) a.x + (float) a.width * 0.5f, cy = (float) a.y + (float) a.height * 0.5f;
        const auto at = [&area] (float x, float y) { return area.getPixelAt ((int) std::floor (x), (int) std::floor (y)); };

        EXPECT_EQ (at (cx - r - 1.0f, cy).getAlpha(), 0);
        EXPECT_EQ (at (cx + r + 0.5f, cy).getAlpha(), 0);
        EXPECT_EQ (at (cx, cy - r - 1.0f).getAlpha(), 0);
        EXPECT_EQ (at (cx - r + 1.0f, cy), back);
        EXPECT_EQ (at (cx + r - 1.5f, cy + r - 1.5f), back);
        EXPECT_TRUE (near (at (cx - 0.825f * r, cy), pie));
        EXPECT_EQ (at (cx - 0.75f * r + 1.0f, cy + 0.5f * r), front);
        EXPECT_NE (at (cx - 0.75f * r - 1.0f, cy + 0.5f * r), front);

        // The pointer's one column of fully covered pixels, over its fully covered rows.
        const float column = std::floor (cx - 0.05f * r) + 1.0f;
        for (float y = std::floor (cy - 0.45f * r) + 1.0f; y + 1.0f <= cy - 0.2f * r; y += 1.0f)
            EXPECT_EQ (at (column, y), knob.fill) << y;

        EXPECT_EQ (at (cx, cy - 0.45f * r - 1.5f), front);
        EXPECT_EQ (at (cx, cy - 0.2f * r + 1.5f), front);
    }
}

TEST (SliderDrawing, KnobWithoutImagesDrawsADarkCapOverItsPie)
{
    BrosquelLook look;
    Knob knob (look);
    const auto image = knob.draw (1.0, false);
    const juce::Point<float> centre (50.0f, 50.0f);

    // R = 48; without a back face the pie alone shows in the ring from 36 to 43.2.
    const auto nine_o_clock = 1.5f * juce::MathConstants<float>::pi;
    EXPECT_TRUE (near (colour_at (image, at_angle (centre, nine_o_clock, 40.0f)), knob.fill.withAlpha ((juce::uint8) 204)));
    EXPECT_EQ (colour_at (image, at_angle (centre, nine_o_clock, 46.0f)).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 80), cap_dark);
    EXPECT_EQ (image.getPixelAt (50, 50), cap_dark);
}

struct PieCase
{
    const char* name;
    double value;
    bool bipolar;
    std::vector<float> lit_angles, dark_angles; // in units of pi, twelve o'clock = 2
};

TEST (SliderDrawing, KnobPieRunsFromTheStartOrFromTwelveOClock)
{
    BrosquelLook look;
    Knob knob (look);
    const juce::Point<float> centre (50.0f, 50.0f);
    const float ring = 40.0f; // between the cap (36) and the pie's edge (43.2)

    // The default arc runs from 1.2 pi (value -1) to 2.8 pi (value 1).
    const PieCase cases[] = {
        { "bipolar at the middle", 0.0, true, {}, { 1.3f, 1.7f, 1.95f, 2.05f, 2.3f, 2.7f } },
        { "bipolar below the middle", -0.5, true, { 1.65f, 1.8f, 1.95f }, { 1.3f, 1.55f, 2.05f, 2.3f } },
        { "bipolar above the middle", 0.5, true, { 2.05f, 2.2f, 2.35f }, { 1.3f, 1.95f, 2.45f, 2.7f } },
        { "bipolar at the minimum", -1.0, true, { 1.25f, 1.6f, 1.95f }, { 2.05f, 2.7f } },
        { "normal below the middle", -0.5, false, { 1.25f, 1.4f, 1.55f }, { 1.65f, 2.0f, 2.5f } },
        { "normal above the middle", 0.5, false, { 1.25f, 1.7f, 2.0f, 2.35f }, { 2.45f, 2.7f } },
    };

    for (const auto& c : cases)
    {
        const auto image = knob.draw (c.value, c.bipolar);
        const auto pi = juce::MathConstants<float>::pi;

        for (float angle : c.lit_angles)
            EXPECT_EQ (colour_at (image, at_angle (centre, angle * pi, ring)).getAlpha(), 204)
                << c.name << " at " << angle << " pi";

        for (float angle : c.dark_angles)
            EXPECT_EQ (colour_at (image, at_angle (centre, angle * pi, ring)).getAlpha(), 0)
                << c.name << " at " << angle << " pi";
    }
}

TEST (SliderDrawing, KnobAlphasFollowTheEnabledStateNotTheFillColour)
{
    BrosquelLook look;
    // An empty cap image draws nothing, so the pointer lands on a transparent image.
    look.knob_front_image = std::make_unique<juce::DrawableComposite>();

    juce::Component parent;
    Knob knob (look);
    parent.addChildComponent (knob.slider);
    knob.slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0x40E04020));

    const juce::Point<float> centre (50.0f, 50.0f);
    const float value_angle = 2.4f * juce::MathConstants<float>::pi; // value 0.5

    struct Case
    {
        bool enabled;
        int pie_alpha, pointer_alpha;
    };

    for (const Case c : { Case { true, 204, 255 }, Case { false, 102, 127 } })
    {
        // Disabling the parent disables the knob as well.
        parent.setEnabled (c.enabled);
        const auto image = knob.draw (0.5, false);

        const auto pie = colour_at (image, at_angle (centre, 1.5f * juce::MathConstants<float>::pi, 40.0f));
        const auto pointer = colour_at (image, at_angle (centre, value_angle, 16.0f));

        EXPECT_EQ (pie.getAlpha(), c.pie_alpha) << c.enabled;
        EXPECT_EQ (pointer.getAlpha(), c.pointer_alpha) << c.enabled;
        EXPECT_TRUE (near (pointer.withAlpha (1.0f), juce::Colour (0xFFE04020), 3)) << c.enabled;
    }
}

TEST (SliderDrawing, KnobWithoutRoomDrawsNothing)
{
    BrosquelLook look;
    look.knob_back_image = std::make_unique<juce::DrawableRectangle>();
    Knob knob (look);

    for (const auto& [width, height] : { std::pair { 5, 40 }, std::pair { 40, 5 }, std::pair { 3, 3 } })
    {
        const auto image = knob.draw (0.7, false, width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << width << " x " << height;
    }
}
} // namespace
