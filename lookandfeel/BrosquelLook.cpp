/*
 * Restyles the framework's standard controls in one dark palette with an embedded typeface, by
 * overriding the look-and-feel's drawing hooks for scrollbars, buttons, tree expanders, bar and
 * rotary sliders, and tab bars. The constructor loads the typeface, takes the shared palette from
 * house_palette and sets colour ids, so components drawn by the stock code pick up the same
 * colours. Sliders whose properties mark them bipolar fill from their middle instead of their
 * start. Tabs are drawn in a fixed sequence: drawTabButton builds the shape, casts its shadow,
 * fills it and writes the text, so those hooks depend on being called from it.
 */
#include "lookandfeel/BrosquelLook.h"

#include <BinaryData.h>

namespace qlum::gui
{

namespace
{
    // Returned by getDefaultScrollbarWidth; the scrollbar's inset rules are sized against it.
    constexpr int scrollbar_width = 8;

    constexpr float button_corner = 6.0f;
    constexpr float button_outline_width = 1.0f;
    // Halves a colour's alpha when the button or tab outline belongs to a disabled control.
    constexpr float disabled_alpha = 0.5f;
    // Multiplies the button body's brightness only while the button is held down.
    constexpr float pressed_brightness = 0.7f;

    // Wider bars get a 1-unit gap around the slot; the thumb always sits 1 unit inside the slot.
    constexpr int scrollbar_inset_min_thickness = 15;
    // Colour and stroke width of the thin outline drawn around the scrollbar thumb.
    constexpr juce::uint32 scrollbar_thumb_outline_argb = 0x4C000000;
    constexpr float scrollbar_thumb_outline_width = 0.4f;

    // The expander box is 0.7 of the smaller of the area's sides and 16: for a 20 by 20 area it is
    // 16 × 0.7 = 11.2, rounded to 11 and kept odd.
    constexpr float expander_max_size = 16.0f;
    constexpr float expander_proportion = 0.7f;

    // The knob sits 2 units inside its area; the rest is in proportions of its radius.
    constexpr int knob_margin = 2;
    // Replaces the knob colour's alpha rather than multiplying it, so a disabled knob is always
    // half-opaque whatever alpha its colour had.
    constexpr juce::uint8 knob_enabled_alpha = 255;
    constexpr juce::uint8 knob_disabled_alpha = 127;
    // Multiplies on top of the knob alpha: an enabled knob's pie is about 255 × 0.8 = 204 opaque.
    constexpr float knob_pie_alpha = 0.8f;
    // For a radius of 20 these give a pie inset of 2, a cap inset of 5, and a pointer from 4 to 9
    // units out, 2 units thick.
    constexpr float knob_pie_inset = 0.1f;
    constexpr float knob_cap_inset = 0.25f;
    constexpr float knob_pointer_inner = 0.2f;
    constexpr float knob_pointer_outer = 0.45f;
    constexpr float knob_pointer_thickness = 0.1f;
    // Twelve o'clock, the middle of the default rotary arc: where a bipolar knob's pie starts.
    constexpr float knob_bipolar_origin = juce::MathConstants<float>::twoPi;
    // Compared with the slider value's proportion of its range, not with the drawn position.
    constexpr double bipolar_middle_proportion = 0.5;

    // Keeps the bar's fill half a unit off each long edge; the marker is the bipolar bar's centre
    // line on horizontal bars.
    constexpr float bar_edge_inset = 0.5f;
    constexpr float bipolar_marker_width = 2.0f;

    // The drop shadow cast under each tab; the offset moves it one unit down.
    constexpr juce::uint32 tab_shadow_argb = 0x7F000000;
    constexpr int tab_shadow_radius = 2;
    const juce::Point<int> tab_shadow_offset { 0, 1 };
    // How far the tab shape reaches past its box on the side joined to the content, so the rounded
    // corners there fall outside the visible tab.
    constexpr float tab_overhang = 4.0f;
    constexpr float tab_corner = 3.0f;
    constexpr float tab_back_brightness = 0.7f;
    constexpr float tab_line_width = 1.0f;
    // Font height as a share of the text area's depth, and the depth per allowed line of text.
    constexpr float tab_font_proportion = 0.6f;
    constexpr float tab_text_alpha_hot = 1.0f;
    constexpr float tab_text_alpha_idle = 0.8f;
    constexpr float tab_text_alpha_disabled = 0.3f;
    constexpr int tab_text_pixels_per_line = 12;

    // Shadow along the edge of the bar behind the front tab: the darker alpha when enabled, depth
    // as a share of the bar's thickness, and how far it spills past its strip.
    constexpr juce::uint8 tab_area_shadow_alpha = 0x3F;
    constexpr juce::uint8 tab_area_shadow_alpha_disabled = 0x26;
    constexpr float tab_area_shadow_depth = 0.2f;
    constexpr int tab_area_shadow_spread = 2;
    constexpr juce::uint32 tab_area_line_argb = 0x80000000;

    // The typeface is built from the font data compiled into the binary, so it does not depend on
    // fonts installed on the machine.
    juce::Typeface::Ptr make_house_typeface()
    {
        return juce::Typeface::createSystemTypefaceFor (BinaryData::roboto_medium_ttf,
                                                        (size_t) BinaryData::roboto_medium_ttfSize);
    }

    // Corner radius equal to half the thickness gives a pill with fully round ends.
    juce::Path rounded_pill (juce::Rectangle<float> area, float corner)
    {
        juce::Path pill;
        pill.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), corner);
        return pill;
    }

    // Left and right tab bars lay their tabs out top to bottom; the text and shape code swap width
    // and height for them.
    bool tabs_are_vertical (juce::TabbedButtonBar::Orientation orientation)
    {
        return orientation == juce::TabbedButtonBar::TabsAtLeft
            || orientation == juce::TabbedButtonBar::TabsAtRight;
    }
} // namespace

// Every caller gets the same palette object; entries are read by the index names such as
// light_colour and dark_colour.
const HousePalette& house_palette()
{
    // A function's static: built on first use, whichever thread asks first, and never again.
    static const HousePalette colours {
        juce::Colour (0xFF1C91AB), // 0  teal: file-list highlight, and the panels' accent
        juce::Colour (0xFF199143), // 1
        juce::Colour (0xFFCCB51F), // 2
        juce::Colour (0xFFD8504D), // 3
        juce::Colour (0xFFC67624), // 4
        juce::Colour (0xFF96CA30), // 5
        juce::Colour (0xFF4BC89A), // 6
        juce::Colour (0xFFDD42C2), // 7
        juce::Colour (0xFF9731C2), // 8
        juce::Colour (0xFF303030), // 9  outlines
        juce::Colour (0xFFBDBDBD), // 10 light grey: light texts, highlights, scrollbar slots
        juce::Colour (0xFF272727), // 11 dark grey: dark backgrounds and texts, thumbs, the bare knob cap
        juce::Colour (0xFF232323)  // 12
    };

    return colours;
}

// The typeface and palette are set in the initialiser list because the constructor body already
// reads palette entries.
BrosquelLook::BrosquelLook()
    : typeface (make_house_typeface()),
      palette (house_palette())
{
    const auto light = palette[light_colour];
    const auto dark = palette[dark_colour];

    // Popup menus and tooltips invert the scheme: a light background with dark text, so
    // highlighted items read as a light bar.
    setColour (juce::PopupMenu::textColourId, light);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, light);
    setColour (juce::PopupMenu::highlightedTextColourId, dark);
    setColour (juce::TooltipWindow::backgroundColourId, light);
    setColour (juce::TooltipWindow::textColourId, dark);
    setColour (juce::TooltipWindow::outlineColourId, juce::Colours::black);
    setColour (juce::ComboBox::backgroundColourId, dark);
    setColour (juce::ComboBox::textColourId, light);
    // Buttons take this same outline id in drawButtonBackground, so it sets both the combo box
    // outline and the button outline.
    setColour (juce::ComboBox::outlineColourId, palette[outline_colour]);
    setColour (juce::ComboBox::arrowColourId, light);
    setColour (juce::ListBox::backgroundColourId, dark);
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, light);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, palette[highlight_colour]);
    setColour (juce::TreeView::backgroundColourId, dark);
    setColour (juce::TreeView::linesColourId, light);
    // Drawable buttons get transparent backgrounds, so only their images show.
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentWhite);
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentWhite);
}

BrosquelLook::~BrosquelLook() = default;

// A slider whose properties lack the flag gives a void value, which converts to 0, so sliders are
// unipolar unless marked with a value converting to 1.
bool BrosquelLook::is_bipolar (const juce::Slider& slider)
{
    return static_cast<int> (slider.getProperties()[bipolar_property]) == 1;
}

//==============================================================================
int BrosquelLook::getDefaultScrollbarWidth()
{
    return scrollbar_width;
}

// Zero gives the scrollbar's arrow buttons no room, so the bar is all slot.
int BrosquelLook::getScrollbarButtonSize (juce::ScrollBar&)
{
    return 0;
}

// Every font the look draws, whatever its name or style, uses the embedded typeface.
juce::Typeface::Ptr BrosquelLook::getTypefaceForFont (const juce::Font&)
{
    return typeface;
}

//==============================================================================
void BrosquelLook::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                  bool is_vertical, int thumb_start, int thumb_size, bool, bool)
{
    // The dark fill shows at the corners the rounded slot leaves open.
    g.fillAll (palette[dark_colour]);

    // A bar 8 wide stays under the 15 threshold, so the slot fills it and the thumb sits 1 unit
    // in; at 16 wide the slot is inset 1 and the thumb 2.
    const int slot_inset = juce::jmin (width, height) > scrollbar_inset_min_thickness ? 1 : 0;
    const int thumb_inset = slot_inset + 1;

    const auto slot_area = juce::Rectangle<int> (x, y, width, height).reduced (slot_inset).toFloat();
    // The dimension across the bar, whose half is the corner radius that gives round ends.
    const auto thickness_of = [is_vertical] (juce::Rectangle<float> r) { return is_vertical ? r.getWidth() : r.getHeight(); };

    g.setColour (palette[light_colour]);
    g.fillPath (rounded_pill (slot_area, thickness_of (slot_area) / 2.0f));

    // Without a thumb only the slot is drawn.
    if (thumb_size <= 0)
        return;

    // The thumb spans the bar's full thickness from thumb_start along the axis, then shrinks by
    // its inset on all sides.
    const auto thumb_area = (is_vertical ? juce::Rectangle<int> (x, thumb_start, width, thumb_size)
                                         : juce::Rectangle<int> (thumb_start, y, thumb_size, height))
                                .reduced (thumb_inset)
                                .toFloat();
    const auto thumb = rounded_pill (thumb_area, thickness_of (thumb_area) / 2.0f);

    g.setColour (palette[dark_colour]);
    g.fillPath (thumb);
    g.setColour (juce::Colour (scrollbar_thumb_outline_argb));
    g.strokePath (thumb, juce::PathStrokeType (scrollbar_thumb_outline_width));
}

//==============================================================================
void BrosquelLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                         const juce::Colour& background_colour, bool, bool)
{
    // Shifted half a unit so the 1-unit outline, centred on the edge, lands on whole pixels inside
    // the button; jmax keeps a zero-sized button from a negative width.
    const auto body = juce::Rectangle<float> (0.5f, 0.5f,
                                              (float) juce::jmax (0, button.getWidth() - 1),
                                              (float) juce::jmax (0, button.getHeight() - 1));

    // Disabled halves the alpha; a pressed button is darkened to 0.7 brightness; both can apply
    // together.
    const auto body_colour = background_colour
                                 .withMultipliedAlpha (button.isEnabled() ? 1.0f : disabled_alpha)
                                 .withMultipliedBrightness (button.getState() == juce::Button::buttonDown
                                                                ? pressed_brightness
                                                                : 1.0f);
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    // A button joined to a neighbour squares off the joined side: one connected on its right only
    // gets rounded corners on the left and square corners on the right.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight())
    {
        const bool round_left = ! button.isConnectedOnLeft();
        const bool round_right = ! button.isConnectedOnRight();

        // The four flags are top-left, top-right, bottom-left, bottom-right, hence left and right
        // each appear twice.
        juce::Path shape;
        shape.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(),
                                   button_corner, button_corner,
                                   round_left, round_right, round_left, round_right);

        g.setColour (body_colour);
        g.fillPath (shape);
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (button_outline_width));
        return;
    }

    g.setColour (body_colour);
    g.fillRoundedRectangle (body, button_corner);
    g.setColour (outline);
    g.drawRoundedRectangle (body, button_corner, button_outline_width);
}

//==============================================================================
void BrosquelLook::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                             juce::Colour, bool is_open, bool)
{
    // An odd box keeps the sign's 1-unit bars on the box's centre line.
    const int box = juce::roundToInt (juce::jmin (expander_max_size, area.getWidth(), area.getHeight())
                                      * expander_proportion) | 1;
    // Centres the box in the area: for a 20-wide area starting at 0 and an 11-unit box, box_x is
    // (20 − 11) / 2 = 4.
    const int box_x = ((int) area.getWidth() - box) / 2 + (int) area.getX();
    const int box_y = ((int) area.getHeight() - box) / 2 + (int) area.getY();

    g.setColour (palette[light_colour]);
    g.fillRect (box_x, box_y, box, box);
    g.setColour (palette[dark_colour]);
    g.drawRect (box_x, box_y, box, box);

    // For an 11-unit box: half 5, bar length 6, offset (11 − 6) × 0.5 = 2.5, so the bar runs 2.5
    // to 8.5, centred on 5.5, the box's middle.
    const int half = box / 2;
    const int bar_length = half + 1;
    const float bar_offset = (float) (box - bar_length) * 0.5f;

    g.fillRect (juce::Rectangle<float> ((float) box_x + bar_offset, (float) (box_y + half), (float) bar_length, 1.0f));

    // The vertical bar is added only when closed, turning the minus into a plus.
    if (! is_open)
        g.fillRect (juce::Rectangle<float> ((float) (box_x + half), (float) box_y + bar_offset, 1.0f, (float) bar_length));
}

//==============================================================================
void BrosquelLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                     float slider_pos, float min_slider_pos, float max_slider_pos,
                                     juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only the bar styles are drawn here; every other style goes to the stock drawing.
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, slider_pos, min_slider_pos,
                                                max_slider_pos, style, slider);
        return;
    }

    // The background covers the whole area; the track colour then fills the value's span.
    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (x, y, width, height);
    g.setColour (slider.findColour (juce::Slider::trackColourId));

    // Across the bar the fill starts half a unit in and is one unit shorter: a 20-high horizontal
    // bar fills from y + 0.5 for 19 units.
    const bool horizontal = style == juce::Slider::LinearBar;
    const auto across_start = (float) (horizontal ? y : x) + bar_edge_inset;
    const auto across_size = (float) (horizontal ? height : width) - 2.0f * bar_edge_inset;

    // Bars are laid out along the slider's axis first; this turns (along, across) into pixels.
    const auto fill_span = [&] (float from, float length)
    {
        g.fillRect (horizontal ? juce::Rectangle<float> (from, across_start, length, across_size)
                               : juce::Rectangle<float> (across_start, from, across_size, length));
    };

    // A unipolar horizontal bar fills from the left edge to the value; a vertical one fills from
    // the value down to the bottom, since vertical values grow upward.
    if (! is_bipolar (slider))
    {
        if (horizontal)
            fill_span ((float) x, slider_pos - (float) x);
        else
            fill_span (slider_pos, (float) (y + height) - slider_pos);

        return;
    }

    // For a single-value slider both positions are where the value 0 lies.
    const auto mid = min_slider_pos + (max_slider_pos - min_slider_pos) * 0.5f;

    // Only horizontal bars get the 2-unit marker centred on the middle.
    if (horizontal)
        fill_span (mid - bipolar_marker_width * 0.5f, bipolar_marker_width);

    // The fill runs between the middle and the value on whichever side the value lies: with
    // positions 0 and 100, mid is 50, and a value at 30 fills 30 to 50.
    if (mid > slider_pos)
        fill_span (slider_pos, mid - slider_pos);
    else
        fill_span (mid, slider_pos - mid);
}

//==============================================================================
void BrosquelLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float slider_pos,
                                     float rotary_start_angle, float rotary_end_angle, juce::Slider& slider)
{
    // Integer halves minus the margin: a 50 by 40 area gives min(25, 20) − 2 = 18.
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - knob_margin);

    // A knob without room shows nothing: its pie and cap have no size, and a negative radius
    // would turn the pointer and the back face inside out.
    if (radius <= 0.0f)
        return;

    const bool bipolar = is_bipolar (slider);
    const auto centre_x = (float) x + (float) width * 0.5f;
    const auto centre_y = (float) y + (float) height * 0.5f;
    // A square of side twice the radius centred in the area, even when the area is not square.
    const juce::Rectangle<float> knob_area (centre_x - radius, centre_y - radius, 2.0f * radius, 2.0f * radius);

    const auto fill_colour = slider.findColour (juce::Slider::rotarySliderFillColourId)
                                 .withAlpha (slider.isEnabled() ? knob_enabled_alpha : knob_disabled_alpha);
    const auto pie_colour = fill_colour.withMultipliedAlpha (knob_pie_alpha);

    // Stretches an image to fill its area; a missing image is skipped.
    const auto draw_image = [&g] (const std::unique_ptr<juce::Drawable>& image, juce::Rectangle<float> area)
    {
        if (image != nullptr)
            image->drawWithin (g, area, juce::RectanglePlacement::fillDestination, 1.0f);
    };

    // The back image goes first, so the pie, cap and pointer are painted over it.
    draw_image (knob_back_image, knob_area);

    // Linear between the arc's ends: for the arc 1.2π to 2.8π, a position of 0.25 gives 1.2π +
    // 0.25 × 1.6π = 1.6π.
    const auto angle = rotary_start_angle + slider_pos * (rotary_end_angle - rotary_start_angle);
    auto pie_from = rotary_start_angle;
    auto pie_to = angle;

    // A bipolar pie spans from the value to twelve o'clock; below the middle the value comes first
    // so the pie's start stays before its end.
    if (bipolar)
    {
        const bool below_middle = slider.valueToProportionOfLength (slider.getValue()) < bipolar_middle_proportion;
        pie_from = below_middle ? angle : knob_bipolar_origin;
        pie_to = below_middle ? knob_bipolar_origin : angle;
    }

    juce::Path pie;
    // An inner proportion of 0 makes a solid wedge, inset a tenth of the radius from the knob's
    // edge.
    pie.addPieSegment (knob_area.reduced (knob_pie_inset * radius), pie_from, pie_to, 0.0f);
    g.setColour (pie_colour);
    g.fillPath (pie);

    const auto cap_area = knob_area.reduced (knob_cap_inset * radius);

    // A front image takes the place of the dark cap.
    if (knob_front_image != nullptr)
    {
        draw_image (knob_front_image, cap_area);
    }
    else
    {
        g.setColour (palette[dark_colour]);
        g.fillEllipse (cap_area);
    }

    // Built pointing straight up from the origin, then rotated by the value's angle and moved to
    // the centre, which matches the pie since an angle of 2π points up.
    juce::Path pointer;
    pointer.addLineSegment ({ 0.0f, -knob_pointer_inner * radius, 0.0f, -knob_pointer_outer * radius },
                            knob_pointer_thickness * radius);
    // The pointer uses the knob colour without the pie's extra transparency.
    g.setColour (fill_colour);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre_x, centre_y));
}

//==============================================================================
void BrosquelLook::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool is_mouse_over, bool is_mouse_down)
{
    // The shape is made at the origin of the active area and moved onto it; the shadow is drawn
    // before the fill so it lies beneath, and the text comes last.
    juce::Path shape;
    createTabButtonShape (button, shape, is_mouse_over, is_mouse_down);

    const auto active_area = button.getActiveArea();
    shape.applyTransform (juce::AffineTransform::translation ((float) active_area.getX(), (float) active_area.getY()));

    juce::DropShadow (juce::Colour (tab_shadow_argb), tab_shadow_radius, tab_shadow_offset).drawForPath (g, shape);

    fillTabButtonShape (button, g, shape, is_mouse_over, is_mouse_down);
    drawTabButtonText (button, g, is_mouse_over, is_mouse_down);
}

void BrosquelLook::createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    const auto active_area = button.getActiveArea();
    const auto w = (float) active_area.getWidth();
    const auto h = (float) active_area.getHeight();
    // Depth is the tab's thickness across the bar; the overlap taken from it narrows the tab's
    // outer edge at each end.
    const auto orientation = button.getTabbedButtonBar().getOrientation();

    const auto depth = tabs_are_vertical (orientation) ? w : h;
    const auto indent = (float) getTabButtonOverlap ((int) depth);
    const auto o = tab_overhang;

    juce::Path outline;

    // Reads the first point unconditionally, so every call passes at least one point.
    const auto add_polygon = [&outline] (std::initializer_list<juce::Point<float>> points)
    {
        auto point = points.begin();
        outline.startNewSubPath (*point);

        while (++point != points.end())
            outline.lineTo (*point);

        outline.closeSubPath();
    };

    switch (orientation)
    {
        // With indent 5, overhang 4, width 100 and height 30, the tab narrows to 5 to 95 at its
        // outer edge and reaches 4 units past its box toward the content.
        case juce::TabbedButtonBar::TabsAtBottom:
            add_polygon ({ { 0, 0 }, { indent, h }, { w - indent, h }, { w, 0 }, { w + o, -o }, { -o, -o } });
            break;

        case juce::TabbedButtonBar::TabsAtLeft:
            add_polygon ({ { w, 0 }, { 0, indent }, { 0, h - indent }, { w, h }, { w + o, h + o }, { w + o, -o } });
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            add_polygon ({ { 0, 0 }, { w, indent }, { w, h - indent }, { 0, h }, { -o, h + o }, { -o, -o } });
            break;

        // Tabs on top are a plain rectangle: no narrowing and no overhang.
        case juce::TabbedButtonBar::TabsAtTop:
        default:
            add_polygon ({ { 0, h }, { w, h }, { w, 0 }, { 0, 0 } });
            break;
    }

    // Every corner of the polygon is rounded by the same radius.
    path = outline.createPathWithRoundedCorners (tab_corner);
}

void BrosquelLook::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool, bool)
{
    const auto tab_colour = button.getTabBackgroundColour();
    const bool front = button.isFrontTab();

    // Tabs behind the front one are drawn at 0.7 brightness of the same colour.
    g.setColour (front ? tab_colour : tab_colour.withMultipliedBrightness (tab_back_brightness));
    g.fillPath (path);

    // Only one line is drawn, along the bottom of the shape's bounds, whatever the orientation;
    // the bounds include the overhang.
    g.setColour (button.findColour (front ? juce::TabbedButtonBar::frontOutlineColourId
                                          : juce::TabbedButtonBar::tabOutlineColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : disabled_alpha));

    const auto bounds = path.getBounds();
    g.drawLine (bounds.getX(), bounds.getBottom(), bounds.getRight(), bounds.getBottom(), tab_line_width);
}

void BrosquelLook::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool is_mouse_over, bool is_mouse_down)
{
    const auto area = button.getTextArea().toFloat();
    const auto orientation = button.getTabbedButtonBar().getOrientation();

    // Text is laid out along the tab's length; for vertical tabs the area's height is that length,
    // so the two swap.
    auto length = area.getWidth();
    auto depth = area.getHeight();

    if (tabs_are_vertical (orientation))
        std::swap (length, depth);

    // A depth of 25 gives a 15-unit font; the underline marks keyboard focus.
    juce::Font font (depth * tab_font_proportion);
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform transform;

    switch (orientation)
    {
        // Left tabs turn the text a quarter turn back so it reads bottom to top from the area's
        // bottom-left corner; right tabs turn it forward from the top-right.
        case juce::TabbedButtonBar::TabsAtLeft:
            transform = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                            .translated (area.getX(), area.getBottom());
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            transform = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                            .translated (area.getRight(), area.getY());
            break;

        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            transform = juce::AffineTransform::translation (area.getX(), area.getY());
            break;
    }

    // A colour counts as chosen if the button or this look sets it.
    const auto specified = [&] (int colour_id)
    {
        return button.isColourSpecified (colour_id) || isColourSpecified (colour_id);
    };

    juce::Colour colour;

    // The front tab prefers its own text colour; otherwise the shared tab text colour; otherwise
    // one that contrasts with the tab's background.
    if (button.isFrontTab() && specified (juce::TabbedButtonBar::frontTextColourId))
        colour = findColour (juce::TabbedButtonBar::frontTextColourId);
    else if (specified (juce::TabbedButtonBar::tabTextColourId))
        colour = findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting();

    // Disabled wins over hover; a hovered or pressed tab is fully opaque, an idle one slightly
    // faded.
    const auto alpha = ! button.isEnabled() ? tab_text_alpha_disabled
                     : (is_mouse_over || is_mouse_down) ? tab_text_alpha_hot
                                                        : tab_text_alpha_idle;

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    g.addTransform (transform);
    // Lines allowed grow with depth: 30 units deep gives 2, anything under 24 gives 1.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int) length, (int) depth,
                      juce::Justification::centred,
                      juce::jmax (1, (int) depth / tab_text_pixels_per_line));
}

// Left empty, so the bar has no background of its own.
void BrosquelLook::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&)
{
}

void BrosquelLook::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    // The gradient runs from the shadow colour to transparent; its two points are set per
    // orientation below.
    juce::ColourGradient gradient (juce::Colours::black.withAlpha (bar.isEnabled() ? tab_area_shadow_alpha
                                                                                    : tab_area_shadow_alpha_disabled),
                                   0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 0.0f, false);
    juce::Rectangle<int> shadow, line;

    const auto fw = (float) w;
    const auto fh = (float) h;
    const auto far_side = 1.0f - tab_area_shadow_depth;

    switch (bar.getOrientation())
    {
        // For a bar 30 wide on the left, the gradient runs from x 30 back to 24, the shadow strip
        // covers 24 to 30, and the line sits on column 29, the edge facing the content.
        case juce::TabbedButtonBar::TabsAtLeft:
            gradient.point1 = { fw, 0.0f };
            gradient.point2 = { fw * far_side, 0.0f };
            shadow.setBounds ((int) gradient.point2.x, 0, w - (int) gradient.point2.x, h);
            line.setBounds (w - 1, 0, 1, h);
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            gradient.point1 = { 0.0f, 0.0f };
            gradient.point2 = { fw * tab_area_shadow_depth, 0.0f };
            shadow.setBounds (0, 0, (int) gradient.point2.x, h);
            line.setBounds (0, 0, 1, h);
            break;

        case juce::TabbedButtonBar::TabsAtTop:
            gradient.point1 = { 0.0f, fh };
            gradient.point2 = { 0.0f, fh * far_side };
            shadow.setBounds (0, (int) gradient.point2.y, w, h - (int) gradient.point2.y);
            line.setBounds (0, h - 1, w, 1);
            break;

        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            gradient.point1 = { 0.0f, 0.0f };
            gradient.point2 = { 0.0f, fh * tab_area_shadow_depth };
            shadow.setBounds (0, 0, w, (int) gradient.point2.y);
            line.setBounds (0, 0, w, 1);
            break;
    }

    g.setGradientFill (gradient);
    // The strip grows 2 units on every side; the gradient keeps its end colours beyond its points.
    g.fillRect (shadow.expanded (tab_area_shadow_spread));
    g.setColour (juce::Colour (tab_area_line_argb));
    // The line is drawn last, over the shadow, along the edge next to the content.
    g.fillRect (line);
}

} // namespace qlum::gui
