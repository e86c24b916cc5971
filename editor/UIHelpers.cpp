/*
 * Shared construction, layout and painting for the editor's panels. A fader column goes through
 * build_fader_column once and through layout_fader_column on each resize, which places the title
 * bar with place_header and lays the sliders out in a make_panel_grid grid; paint_fader_column
 * draws the rail from the same fader list. Captions are attached to their sliders, so the grid
 * only ever positions the sliders. The icon helpers load embedded images, optionally recoloured.
 */
#include "editor/UIHelpers.h"

#include "lookandfeel/BrosquelLook.h"

namespace UIHelpers
{
    namespace
    {
        // Size of the read-only value box beside the bar.
        constexpr int value_box_width = 60;
        constexpr int value_box_height = 14;
        constexpr float caption_height = 12.0f;

        // One fractional unit: every track made with it gets an equal share of the free space.
        juce::Grid::TrackInfo share() { return juce::Grid::TrackInfo (juce::Grid::Fr (1)); }
    }

    void initialize_fader (juce::Slider& slider, juce::Component& parent, const juce::Colour& track_colour,
                           juce::Label& caption, const juce::String& text)
    {
        slider.setSliderStyle (juce::Slider::LinearBar);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, true, value_box_width, value_box_height);
        // Set on the slider itself, so they win over whatever the look-and-feel says about sliders.
        slider.setColour (juce::Slider::trackColourId, track_colour);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colours::black);
        parent.addAndMakeVisible (slider);

        caption.setText (text, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setFont (juce::Font (caption_height, juce::Font::plain));
        // Passing false puts the caption above the slider rather than to its left, and the label
        // then follows the slider whenever the slider moves.
        caption.attachToComponent (&slider, false);
        parent.addAndMakeVisible (caption);
    }

    void initialize_faders (juce::Component& panel, const juce::Colour& track_colour, const Faders& faders)
    {
        for (const auto& fader : faders)
        {
            initialize_fader (fader.slider, panel, track_colour, fader.caption, fader.text);

            if (fader.bipolar)
                qlum::gui::set_bipolar (fader.slider, true);
        }
    }

    void attach_faders (OrvessandreAudioProcessor& processor, const Faders& faders)
    {
        for (const auto& fader : faders)
            fader.attachment = SlotAttachment::make (processor, fader.slot, fader.slider);
    }

    void update_texts (const Faders& faders)
    {
        for (const auto& fader : faders)
            fader.slider.updateText();
    }

    void build_fader_column (juce::Component& panel, ModuleHeaderBar& header, OrvessandreAudioProcessor& processor,
                             const juce::Colour& track_colour, const Faders& faders)
    {
        initialize_faders (panel, track_colour, faders);
        attach_faders (processor, faders);
        panel.addAndMakeVisible (header);
        // Runs after attach_faders, once each slider holds its parameter's value.
        update_texts (faders);
    }

    juce::Rectangle<int> place_header (ModuleHeaderBar& header, const juce::Component& panel)
    {
        header.setBounds (0, 0, panel.getWidth(), header_height);
        // Example: a 200-pixel-high panel gives a grid from y 48 with height 152; a 30-pixel panel
        // gives height 0.
        return { 0, grid_top, panel.getWidth(), juce::jmax (0, panel.getHeight() - grid_top) };
    }

    juce::Grid make_panel_grid (int rows, int columns)
    {
        juce::Grid grid;
        // Items keep the fixed size they are given and are centred in their cells in both
        // directions.
        grid.justifyItems = juce::Grid::JustifyItems::center;
        grid.alignItems = juce::Grid::AlignItems::center;
        grid.autoFlow = juce::Grid::AutoFlow::row;
        // Rows added implicitly for further items get the same equal share as the template rows.
        grid.autoRows = share();
        grid.rowGap = juce::Grid::Px (0);
        grid.columnGap = juce::Grid::Px (0);

        for (int r = 0; r < rows; ++r)
            grid.templateRows.add (share());

        for (int c = 0; c < columns; ++c)
            grid.templateColumns.add (share());

        return grid;
    }

    void layout_fader_column (const juce::Component& panel, ModuleHeaderBar& header, const Faders& faders,
                              RowPlacement placement)
    {
        const auto area = place_header (header, panel);
        const bool explicit_areas = placement == RowPlacement::explicit_areas;
        // With automatic placement only one template row exists and the other faders flow into
        // implicit rows of equal share, so three faders give three equal rows either way.
        auto grid = make_panel_grid (explicit_areas ? (int) faders.size() : 1, 1);

        for (size_t i = 0; i < faders.size(); ++i)
        {
            auto item = juce::GridItem (faders[i].slider).withSize ((float) fader_width, (float) fader_height);

            if (explicit_areas)
            {
                const int row = (int) i + 1;
                item = item.withArea (row, 1, row + 1, 2);
            }

            grid.items.add (item);
        }

        grid.performLayout (area);
    }

    void place_switch (juce::Component& image_switch, const juce::Component& fader)
    {
        // Example: a fader at x 70, y 100 and height 16 gives a switch at x 9 and y 98.
        image_switch.setBounds ((fader.getX() - switch_width) / 2,
                                fader.getY() + (fader.getHeight() - switch_height) / 2,
                                switch_width, switch_height);
    }

    // Integer division drops the odd pixel: a control at y 10 with height 15 has its centre at 17.
    int centre_y (const juce::Component& c) { return c.getY() + c.getHeight() / 2; }
    int centre_x (const juce::Component& c) { return c.getX() + c.getWidth() / 2; }

    void paint_rail (juce::Graphics& g, const ColourScheme& scheme, const ModuleHeaderBar& header,
                     const std::vector<const juce::Component*>& ticked_faders)
    {
        g.fillAll (scheme.colours[ColourScheme::background]);
        g.setColour (scheme.colours[ColourScheme::lines_and_text]);

        // With no faders the panel is only filled; back() below needs at least one.
        if (ticked_faders.empty())
            return;

        // The rail ends at the last fader of the list, which is the lowest when the list runs top
        // to bottom.
        g.drawLine (rail_x, (float) header.getBottom(), rail_x, (float) centre_y (*ticked_faders.back()));

        for (const auto* fader : ticked_faders)
        {
            const auto y = (float) centre_y (*fader);
            g.drawLine (rail_x, y, (float) tick_end_x, y);
        }
    }

    void paint_fader_column (juce::Graphics& g, const ColourScheme& scheme, const ModuleHeaderBar& header,
                             const Faders& faders)
    {
        // Only the sliders get ticks; their captions get none.
        std::vector<const juce::Component*> sliders;

        for (const auto& fader : faders)
            sliders.push_back (&fader.slider);

        paint_rail (g, scheme, header, sliders);
    }

    void cover_switch (juce::Graphics& g, const ColourScheme& scheme, const juce::Component& image_switch)
    {
        g.setColour (scheme.colours[ColourScheme::background]);
        // The switch's bounds are in its parent's coordinates, so g must be the graphics of the
        // panel that holds the switch.
        g.fillRect (image_switch.getBounds());
    }

    std::unique_ptr<juce::Drawable> make_icon (const char* data, int size)
    {
        // The result is null when the data is not a supported image format.
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }

    std::unique_ptr<juce::Drawable> make_icon (const char* data, int size, juce::Colour instead_of_white)
    {
        auto icon = make_icon (data, size);

        // Only exact white is replaced; other shades keep their colour.
        if (icon != nullptr)
            icon->replaceColour (juce::Colours::white, instead_of_white);

        return icon;
    }
}
