#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/SlotAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** What the panels have in common: the captioned fader, the frame of a title bar over a grid of
    controls, the rail of lines on the left edge, the image switch beside a fader's row, and
    the icons the switches show. */
namespace UIHelpers
{
    /** The title bar's height; the controls' grid starts one more bar's height below it,
        leaving room for the captions above the first row. */
    constexpr int header_height = 24;
    constexpr int grid_top = 2 * header_height;

    constexpr int fader_width = 120;
    constexpr int fader_height = 16;

    /** The rail runs down at x 9 and every tick reaches x 59, whatever the panel's width. */
    constexpr float rail_x = 9.0f;
    constexpr int tick_end_x = 59;

    /** Size of the image switches placed left of a fader's row. */
    constexpr int switch_width = 52;
    constexpr int switch_height = 20;

    /** Turns slider into one of the panels' captioned faders: a horizontal bar with its
        read-only value over it in track_colour, and caption, showing text, kept directly above
        it. Both are added to parent and made visible. */
    void initialize_fader (juce::Slider& slider, juce::Component& parent, const juce::Colour& track_colour,
                           juce::Label& caption, const juce::String& text);

    /** One fader of a panel, as the panel lists them top to bottom: the members that make it
        and the parameter it shows. */
    struct Fader
    {
        juce::Slider& slider;
        juce::Label& caption;
        const char* text;
        ParameterSlot slot;
        std::unique_ptr<SliderAttachment>& attachment;
        /** Offsets in both directions fill the bar from the value 0. */
        bool bipolar = false;
    };

    using Faders = std::vector<Fader>;

    /** initialize_fader for each in turn, marking the bipolar ones right after theirs. */
    void initialize_faders (juce::Component& panel, const juce::Colour& track_colour, const Faders&);

    /** Binds each fader to its slot, in turn. */
    void attach_faders (OrvessandreAudioProcessor&, const Faders&);

    /** Refreshes each fader's text box, so that it shows the value text the binding brought in. */
    void update_texts (const Faders&);

    /** The whole construction of a panel that is a title bar over a column of faders: the
        faders, their bindings, the bar (the last child, so it paints over everything), then
        the texts. */
    void build_fader_column (juce::Component& panel, ModuleHeaderBar& header, OrvessandreAudioProcessor&,
                             const juce::Colour& track_colour, const Faders&);

    /** Gives the title bar the top strip of the panel and returns the area of the controls'
        grid: everything from grid_top down, and empty rather than negative on a low panel. */
    juce::Rectangle<int> place_header (ModuleHeaderBar& header, const juce::Component& panel);

    /** A grid of equal tracks that centres each item in its cell; items without an area of
        their own go into further rows of the same share. */
    juce::Grid make_panel_grid (int rows, int columns);

    /** How the faders of a column find their rows. */
    enum class RowPlacement
    {
        automatic,       ///< one explicit row, and the framework adds a row per further fader
        explicit_areas   ///< one explicit row per fader, each fader given its own
    };

    /** The title bar on top and the faders, each fader_width x fader_height, centred one per
        row of the grid below it. Captions follow their faders by themselves. */
    void layout_fader_column (const juce::Component& panel, ModuleHeaderBar& header, const Faders&, RowPlacement);

    /** Centres the switch on the fader's row in the strip left of it. Integer division
        truncates toward zero, so a fader close to the left edge gives a negative x. */
    void place_switch (juce::Component& image_switch, const juce::Component& fader);

    /** The centre line of a control in whole pixels, as the panels' lines meet it. */
    int centre_y (const juce::Component&);
    int centre_x (const juce::Component&);

    /** Fills the panel with its background and draws the rail: a line down the left edge from
        the title bar to the lowest of the faders, and a tick from it towards each. Leaves the
        line colour set for whatever the panel draws next. */
    void paint_rail (juce::Graphics&, const ColourScheme&, const ModuleHeaderBar& header,
                     const std::vector<const juce::Component*>& ticked_faders);

    /** paint_rail with a tick for every fader of the column. */
    void paint_fader_column (juce::Graphics&, const ColourScheme&, const ModuleHeaderBar& header, const Faders&);

    /** Paints the background behind a switch: drawable buttons have a transparent background,
        and the tick of its row must not show through. */
    void cover_switch (juce::Graphics&, const ColourScheme&, const juce::Component& image_switch);

    /** An embedded image as stored. */
    std::unique_ptr<juce::Drawable> make_icon (const char* data, int size);

    /** An embedded image with its white parts in the given colour. */
    std::unique_ptr<juce::Drawable> make_icon (const char* data, int size, juce::Colour instead_of_white);
}
