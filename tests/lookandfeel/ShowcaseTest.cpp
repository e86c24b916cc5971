/*
 * Renders the house look on a sample window and writes the pictures out as build artefacts,
 * without checking their content. A Showcase component prepares the borrowed look through
 * EditorLook with the shared colour scheme and attaches it to itself, so every child inherits it.
 * It then lays out four titled panels and a footer holding knobs, faders, text and icon buttons, a
 * combo box, scrollbars and a tab bar, and paints the footer artwork and two tree expanders over
 * its children. One test paints the Showcase at 2x and 1x. The other lays out each embedded SVG on
 * a sheet at 1x and 2x, plus a 4x enlargement of the 1x sheet.
 */
#include "editor/ColourScheme.h"
#include "editor/EditorLook.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/UIHelpers.h"
#include "lookandfeel/BrosquelLook.h"
#include "support/Rendering.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

// Draws the house style's widgets side by side and writes the pictures to the build's artefact
// folder, for people to judge the look by eye: a showcase of the widgets, and every piece of
// artwork at 1x and 2x.

namespace
{
using qlum::gui::BrosquelLook;

using UIHelpers::make_icon;

/** A panel as the editor builds them: background, header bar and its widgets. */
struct Panel : juce::Component
{
    // The header is a child from the start; resized() pins it to the top 24 pixels at the full
    // width.
    explicit Panel (const juce::String& title) : header (title) { addAndMakeVisible (header); }

    void paint (juce::Graphics& g) override { g.fillAll (colour_scheme->colours[ColourScheme::background]); }
    void resized() override { header.setBounds (0, 0, getWidth(), 24); }

    // Shared through SharedResourcePointer, so every panel and the footer read one ColourScheme
    // instance.
    juce::SharedResourcePointer<ColourScheme> colour_scheme;
    ModuleHeaderBar header;
};

struct Showcase : juce::Component
{
    // The look is borrowed: it must outlive the Showcase, whose destructor detaches it.
    explicit Showcase (BrosquelLook& look)
    {
        const auto& colours = colour_scheme->colours;
        const auto accent = colours[ColourScheme::accent];

        // The look is prepared and attached before any child is added, and the children inherit it
        // from this component.
        EditorLook::prepare (look, *colour_scheme);
        setLookAndFeel (&look);

        // The casts give the initializer list one element type, since Panel and Footer are
        // different types.
        for (juce::Component* panel : { (juce::Component*) &knobs, (juce::Component*) &faders, (juce::Component*) &buttons, (juce::Component*) &others, (juce::Component*) &footer })
            addAndMakeVisible (panel);

        // Knobs: plain, bipolar and disabled.
        const std::pair<double, bool> knob_settings[] = { { 0.45, false }, { -0.55, true }, { 0.7, true } };

        // Each pair gives a knob its value and bipolar flag; the range is set before the value, so
        // -0.55 is not clamped to the slider's default range.
        for (size_t i = 0; i < knob_sliders.size(); ++i)
        {
            auto& knob = knob_sliders[i];
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            knob.setColour (juce::Slider::rotarySliderFillColourId, accent);
            knob.setRange (-1.0, 1.0);
            qlum::gui::set_bipolar (knob, knob_settings[i].second);
            knob.setValue (knob_settings[i].first);
            knobs.addAndMakeVisible (knob);
        }

        // The third knob is shown disabled.
        knob_sliders[2].setEnabled (false);

        // Faders as the panels make them.
        const char* captions[] = { "OSC 1", "OSC 2", "OSC 3", "CUT", "RES", "DRIVE" };

        for (size_t i = 0; i < fader_sliders.size(); ++i)
            UIHelpers::initialize_fader (fader_sliders[i], faders, accent, fader_captions[i], captions[i]);

        // Here too the range comes before the value, so 72.4 is kept at a 0.1 step.
        fader_sliders[0].setRange (0.0, 100.0, 0.1);
        fader_sliders[0].setValue (72.4);
        fader_sliders[0].setTextValueSuffix (" %");

        // Faders 1 and 2 become bipolar semitone controls from -24 to 24, holding -7 and 12.
        for (auto [index, value] : { std::pair { 1, -7.0 }, std::pair { 2, 12.0 } })
        {
            fader_sliders[(size_t) index].setRange (-24.0, 24.0, 1.0);
            qlum::gui::set_bipolar (fader_sliders[(size_t) index], true);
            fader_sliders[(size_t) index].setValue (value);
            fader_sliders[(size_t) index].setTextValueSuffix (" st");
        }

        fader_sliders[3].setRange (20.0, 20000.0, 1.0);
        // The skew puts 1000 Hz at mid-travel of the 20 to 20000 Hz range.
        fader_sliders[3].setSkewFactorFromMidPoint (1000.0);
        fader_sliders[3].setValue (2400.0);
        fader_sliders[3].setTextValueSuffix (" Hz");
        fader_sliders[4].setRange (0.0, 100.0, 1.0);
        fader_sliders[4].setValue (35.0);
        fader_sliders[4].setTextValueSuffix (" %");
        fader_sliders[5].setRange (0.0, 24.0, 0.1);
        fader_sliders[5].setValue (0.0);
        fader_sliders[5].setTextValueSuffix (" dB");

        for (auto& slider : fader_sliders)
            slider.updateText();

        // Text buttons: the randomizer's five, one held down and one disabled, and the preset bar.
        const char* actions[] = { "NOTES", "MIXER", "FILTER", "HARMONICS", "EVERYTHING" };

        for (size_t i = 0; i < action_buttons.size(); ++i)
        {
            action_buttons[i].setButtonText (actions[i]);
            action_buttons[i].setColour (juce::TextButton::textColourOnId, accent);
            buttons.addAndMakeVisible (action_buttons[i]);
        }

        // setState shows the pressed look without any click.
        action_buttons[1].setState (juce::Button::buttonDown);
        action_buttons[3].setEnabled (false);

        previous_button.setButtonText ("<");
        preset_button.setButtonText ("Slow Tide");
        next_button.setButtonText (">");
        // The connected edges make the three buttons draw as one segmented bar.
        previous_button.setConnectedEdges (juce::Button::ConnectedOnRight);
        preset_button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        next_button.setConnectedEdges (juce::Button::ConnectedOnLeft);

        for (auto* b : { &previous_button, &preset_button, &next_button })
            footer.addAndMakeVisible (b);

        // Icon switches: white when off, accent when on.
        const auto notes_white = make_icon (BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize);
        const auto notes_accent = make_icon (BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize, accent);
        // The arguments fill the normal, over, down, disabled and toggled-on slots: white
        // normally, accent when pressed or switched on. The icons are locals, so this relies on
        // setImages keeping its own copies.
        keytrack_off.setImages (notes_white.get(), nullptr, notes_accent.get(), nullptr, notes_accent.get());
        keytrack_on.setImages (notes_white.get(), nullptr, notes_accent.get(), nullptr, notes_accent.get());
        // Only this one toggles and starts on, so the pair shows both states side by side.
        keytrack_on.setClickingTogglesState (true);
        keytrack_on.setToggleState (true, juce::dontSendNotification);

        const auto falling = make_icon (BinaryData::filter_curve_falling_svg, BinaryData::filter_curve_falling_svgSize, accent);
        const auto rising = make_icon (BinaryData::filter_curve_rising_svg, BinaryData::filter_curve_rising_svgSize, accent);
        // Falling is the normal image and rising the toggled-on one, so filter_high, switched on
        // below, shows the rising curve.
        filter_low.setImages (falling.get(), nullptr, nullptr, nullptr, rising.get());
        filter_high.setImages (falling.get(), nullptr, nullptr, nullptr, rising.get());
        filter_high.setClickingTogglesState (true);
        filter_high.setToggleState (true, juce::dontSendNotification);

        const auto cog = make_icon (BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize);
        const auto cog_down = make_icon (BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize, accent);
        // Plain cog normally, accent cog while pressed.
        config_button.setImages (cog.get(), nullptr, cog_down.get());

        for (auto* b : { &keytrack_off, &keytrack_on, &filter_low, &filter_high })
            buttons.addAndMakeVisible (b);

        footer.addAndMakeVisible (config_button);

        // Scale menu, scrollbars, a tab bar and tree expanders.
        const char* scales[] = { "CHROMATIC", "MAJOR", "MINOR", "HIRA_JOSHI" };

        // Item ids start at 1, because a ComboBox reserves 0 for no selection.
        for (int i = 0; i < 4; ++i)
            scale_box.addItem (scales[i], i + 1);

        // Id 2 selects MAJOR.
        scale_box.setSelectedId (2, juce::dontSendNotification);
        others.addAndMakeVisible (scale_box);

        for (auto* bar : { &vertical_bar, &wide_bar, &horizontal_bar })
        {
            bar->setAutoHide (false);
            bar->setRangeLimits (0.0, 100.0);
            // Each bar gets a thumb starting at 20 and 35 long, out of 100.
            bar->setCurrentRange (20.0, 35.0);
            others.addAndMakeVisible (bar);
        }

        for (const auto* name : { "PRESETS", "BANKS", "RECENT" })
            tabs.addTab (name, colours[ColourScheme::background].brighter (0.25f), -1);

        tabs.setCurrentTabIndex (0);
        others.addAndMakeVisible (tabs);

        // Kept as members because paintOverChildren draws them on every paint.
        wordmark = make_icon (BinaryData::wordmark_svg, BinaryData::wordmark_svgSize);
        emblem = make_icon (BinaryData::emblem_svg, BinaryData::emblem_svgSize);

        // setSize triggers resized(); 760 x 384 leaves a 4-pixel margin around the panels placed
        // there.
        setSize (760, 384);
    }

    // Detaches the look before the members go.
    ~Showcase() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void paintOverChildren (juce::Graphics& g) override
    {
        // The footer's artwork, placed as the preset bar places it.
        const juce::Rectangle<float> wordmark_area ((float) footer.getRight() - 239.0f, footer.getY() + 30.0f, 231.0f, 24.0f);
        // The wordmark's box is 231 x 24 and ends 8 pixels inside the footer's right edge: with
        // the footer at x 4 to 756, it spans x 517 to 748, 30 below the footer's top.
        wordmark->drawWithin (g, wordmark_area, juce::RectanglePlacement::centred, 1.0f);
        // The emblem's 70 x 30 box starts 20 left of and 3 above the wordmark's box, so the two
        // overlap.
        emblem->drawWithin (g, { wordmark_area.getX() - 20.0f, wordmark_area.getY() - 3.0f, 70.0f, 30.0f },
                            juce::RectanglePlacement::centred, 1.0f);

        // Tree expanders, closed and open.
        auto& lf = getLookAndFeel();
        // Drawn through the look directly, as no TreeView exists; the fourth argument picks closed
        // or open, and {} passes the default background colour.
        lf.drawTreeviewPlusMinusBox (g, { others.getX() + 14.0f, others.getY() + 96.0f, 20.0f, 20.0f }, {}, false, false);
        lf.drawTreeviewPlusMinusBox (g, { others.getX() + 38.0f, others.getY() + 96.0f, 20.0f, 20.0f }, {}, true, false);
    }

    void resized() override
    {
        // Knobs sit above faders on the left, with the button and other panels beside them and the
        // footer across the bottom, all 4 pixels apart.
        knobs.setBounds (4, 4, 300, 130);
        faders.setBounds (4, 138, 300, 154);
        buttons.setBounds (308, 4, 218, 288);
        others.setBounds (530, 4, 226, 288);
        footer.setBounds (4, 296, 752, 84);

        for (size_t i = 0; i < knob_sliders.size(); ++i)
            knob_sliders[i].setBounds (14 + (int) i * 94, 32, 84, 84);

        for (size_t i = 0; i < fader_sliders.size(); ++i)
            fader_sliders[i].setBounds (i < 3 ? 20 : 164, 50 + (int) (i % 3) * 36, 120, 16);

        for (size_t i = 0; i < action_buttons.size(); ++i)
            action_buttons[i].setBounds (14, 34 + (int) i * 34, 190, 28);

        // The preset bar's three segments leave 2-pixel gaps.
        previous_button.setBounds (246, 28, 26, 28);
        preset_button.setBounds (274, 28, 204, 28);
        next_button.setBounds (480, 28, 26, 28);
        config_button.setBounds (10, 28, 26, 28);

        keytrack_off.setBounds (14, 216, 52, 20);
        keytrack_on.setBounds (76, 216, 52, 20);
        filter_low.setBounds (14, 250, 52, 20);
        filter_high.setBounds (76, 250, 52, 20);

        scale_box.setBounds (14, 34, 150, 24);
        // The 8-pixel bar matches the look's scrollbar thickness; the 20-pixel one shows how a
        // wider bar draws.
        vertical_bar.setBounds (180, 34, 8, 120);
        wide_bar.setBounds (196, 34, 20, 120);
        horizontal_bar.setBounds (14, 72, 150, 8);
        tabs.setBounds (14, 170, 200, 28);
    }

    juce::SharedResourcePointer<ColourScheme> colour_scheme;
    // Each panel's title goes to its header bar.
    Panel knobs { "NOTES" }, faders { "FILTER" }, buttons { "RANDOMIZER" }, others { "MASTER" };
    // The footer has no header bar, only the background fill.
    struct Footer : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (colour_scheme->colours[ColourScheme::background]); }
        juce::SharedResourcePointer<ColourScheme> colour_scheme;
    } footer;
    std::array<juce::Slider, 3> knob_sliders;
    std::array<juce::Slider, 6> fader_sliders;
    std::array<juce::Label, 6> fader_captions;
    std::array<juce::TextButton, 5> action_buttons;
    juce::TextButton previous_button, preset_button, next_button;
    // ImageFitted scales each icon to fit the button's bounds.
    juce::DrawableButton keytrack_off { "keytrack", juce::DrawableButton::ImageFitted };
    juce::DrawableButton keytrack_on { "keytrack", juce::DrawableButton::ImageFitted };
    juce::DrawableButton filter_low { "filter_type", juce::DrawableButton::ImageFitted };
    juce::DrawableButton filter_high { "filter_type", juce::DrawableButton::ImageFitted };
    juce::DrawableButton config_button { "config", juce::DrawableButton::ImageFitted };
    juce::ComboBox scale_box;
    juce::ScrollBar vertical_bar { true }, wide_bar { true }, horizontal_bar { false };
    juce::TabbedButtonBar tabs { juce::TabbedButtonBar::TabsAtTop };
    std::unique_ptr<juce::Drawable> wordmark, emblem;
};

using rendering::draw_scaled;
using rendering::write_artefact;

TEST (Showcase, WidgetsDrawnInTheHouseStyle)
{
    BrosquelLook look;
    // Installed as the default as well, so fonts the widgets create resolve through it.
    rendering::ScopedDefaultLookAndFeel installed (look);
    // Declared after installed, so the Showcase is destroyed before the default is restored.
    Showcase showcase (look);

    const auto image = draw_scaled (showcase, 2);
    // ASSERT stops the test if the file cannot be written.
    ASSERT_TRUE (write_artefact (image, "look_showcase.png"));
    ASSERT_TRUE (write_artefact (draw_scaled (showcase, 1), "look_showcase_1x.png"));

    // The picture is the point; this only guards against an empty one.
    EXPECT_NE (image.getPixelAt (100, 100), image.getPixelAt (2, 2));
}

TEST (Showcase, ArtworkAt1xAnd2x)
{
    struct Piece
    {
        const char* data;
        int size;
        int width, height; // as the editor shows it at 1x
        bool recoloured;
    };

    // The settings and notes icons appear twice, once in their own colours and once recoloured.
    const Piece pieces[] = {
        { BinaryData::emblem_svg, BinaryData::emblem_svgSize, 30, 30, false },
        { BinaryData::wordmark_svg, BinaryData::wordmark_svgSize, 160, 24, false },
        { BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize, 20, 20, false },
        { BinaryData::settings_icon_svg, BinaryData::settings_icon_svgSize, 20, 20, true },
        { BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize, 46, 14, false },
        { BinaryData::notes_icon_svg, BinaryData::notes_icon_svgSize, 46, 14, true },
        { BinaryData::filter_curve_falling_svg, BinaryData::filter_curve_falling_svgSize, 46, 14, true },
        { BinaryData::filter_curve_rising_svg, BinaryData::filter_curve_rising_svgSize, 46, 14, true },
        { BinaryData::knob_back_svg, BinaryData::knob_back_svgSize, 80, 80, false },
        { BinaryData::knob_front_svg, BinaryData::knob_front_svgSize, 60, 60, false },
    };

    // The sheet width is one gap plus each piece's width and a gap after it: 12 + 554 + 120 = 686,
    // and the tallest piece is 80, so the 1x sheet is 686 x 104.
    const int gap = 12;
    int width = gap, height = 0;

    for (const auto& piece : pieces)
    {
        width += piece.width + gap;
        height = juce::jmax (height, piece.height);
    }

    // The scale multiplies both the image size and each piece's area, so the 2x sheet is the 1x
    // layout doubled.
    const auto sheet = [&] (int scale)
    {
        return rendering::draw (width * scale, (height + 2 * gap) * scale, [&] (juce::Graphics& g)
        {
            g.fillAll (juce::Colour (0xFF232323));
            float x = (float) gap;

            for (const auto& piece : pieces)
            {
                // A fresh drawable is built for each piece on every draw.
                const auto drawable = piece.recoloured ? make_icon (piece.data, piece.size, juce::Colour (0xFF1C91AB))
                                                       : make_icon (piece.data, piece.size);

                const juce::Rectangle<float> area (x, (float) gap, (float) piece.width, (float) piece.height);
                // Centred placement keeps each piece's aspect ratio inside its box.
                drawable->drawWithin (g, area * (float) scale, juce::RectanglePlacement::centred, 1.0f);
                x += (float) (piece.width + gap);
            }
        });
    };

    const auto at_1x = sheet (1);
    EXPECT_TRUE (write_artefact (at_1x, "artwork_1x.png"));
    EXPECT_TRUE (write_artefact (sheet (2), "artwork_2x.png"));

    // The 1x pixels blown up, to judge how crisp the artwork stays at its smallest.
    constexpr int magnification = 4;
    // Low resampling quality keeps the 4x enlargement from smoothing the 1x pixels together.
    EXPECT_TRUE (write_artefact (at_1x.rescaled (at_1x.getWidth() * magnification, at_1x.getHeight() * magnification,
                                            juce::Graphics::lowResamplingQuality),
                            "artwork_1x_magnified.png"));
}
} // namespace
