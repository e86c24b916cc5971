#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace qlum::gui
{

/** The thirteen house colours. */
using HousePalette = std::array<juce::Colour, 13>;

/** The house colours, built once for the process: the look-and-feel's palette is a copy, and
    the editor's panel palette starts with the same thirteen. */
const HousePalette& house_palette();

/** The slider property that asks the bar drawing to fill from the position of the value 0
    instead of from the left end. */
inline const juce::Identifier bipolar_property { "bipolar" };

/** Marks a slider as one whose bar fills from the value 0 (offsets in both directions). */
inline void set_bipolar (juce::Slider& slider, bool bipolar)
{
    slider.getProperties().set (bipolar_property, bipolar);
}

/** The maker's drawing style for the framework's widgets: a dark palette, the embedded
    Roboto Medium for every text, knobs built from two vector images with a value pie
    between them, flat bars that can fill from their centre ("bipolar"), rounded buttons,
    pill scrollbars and a tab style.

    The owner hands over the two knob images after construction; everything else is fixed
    once the constructor has run, apart from colour ids the owner sets itself. */
class BrosquelLook : public juce::LookAndFeel_V4
{
public:
    /** Indices into palette that the drawing reads. */
    enum PaletteIndex
    {
        highlight_colour = 0,
        outline_colour = 9,
        light_colour = 10,
        dark_colour = 11
    };

    BrosquelLook();
    ~BrosquelLook() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool is_vertical, int thumb_start, int thumb_size,
                        bool is_mouse_over, bool is_mouse_down) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background_colour,
                               bool is_highlighted, bool is_down) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour background_colour, bool is_open, bool is_mouse_over) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float slider_pos, float min_slider_pos, float max_slider_pos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float slider_pos,
                           float rotary_start_angle, float rotary_end_angle, juce::Slider&) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool is_mouse_over, bool is_mouse_down) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool is_mouse_over, bool is_mouse_down) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void createTabButtonShape (juce::TabBarButton&, juce::Path&, bool is_mouse_over, bool is_mouse_down) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&,
                             bool is_mouse_over, bool is_mouse_down) override;

    /** The embedded Roboto Medium, returned for every font. */
    const juce::Typeface::Ptr typeface;
    const HousePalette palette;

    /** Set by the owner; the rotary drawing reads them and copes with either being empty. */
    std::unique_ptr<juce::Drawable> knob_back_image;
    std::unique_ptr<juce::Drawable> knob_front_image;

private:
    /** True when the slider asks for a fill from the centre of its range. */
    static bool is_bipolar (const juce::Slider&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrosquelLook)
};

} // namespace qlum::gui
