#include "lookandfeel/BrosquelLook.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
using qlum::gui::BrosquelLook;
using rendering::near;

const juce::Colour outline (0xFF303030);
const juce::Colour light (0xFFBDBDBD);
const juce::Colour dark (0xFF272727);

//==============================================================================
/** A text button without text, so only its body and outline are drawn. */
struct BodyOnlyButton
{
    explicit BodyOnlyButton (BrosquelLook& look)
    {
        button.setLookAndFeel (&look);
        button.setColour (juce::TextButton::buttonColourId, body);
        button.setBounds (0, 0, 100, 30);
        parent.addAndMakeVisible (button);
    }

    ~BodyOnlyButton() { button.setLookAndFeel (nullptr); }

    juce::Image draw() { return rendering::snapshot (button); }

    const juce::Colour body { 0xFF3C6E80 };
    juce::Component parent;
    juce::TextButton button;
};

TEST (WidgetDrawing, ButtonBodyIsARoundedRectangleWithAThinOutline)
{
    BrosquelLook look;
    BodyOnlyButton b (look);
    const auto image = b.draw();

    // Body (0.5, 0.5, 99, 29): a 1-unit outline along the edges, the body colour inside.
    EXPECT_EQ (image.getPixelAt (50, 15), b.body);
    EXPECT_EQ (image.getPixelAt (1, 15), b.body);
    EXPECT_EQ (image.getPixelAt (98, 15), b.body);
    for (auto [x, y] : { std::pair { 0, 15 }, std::pair { 99, 15 }, std::pair { 50, 0 }, std::pair { 50, 29 } })
        EXPECT_TRUE (near (image.getPixelAt (x, y), outline)) << x << ", " << y;

    // Corner 6: the corners themselves stay clear.
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 99, 0 }, std::pair { 0, 29 }, std::pair { 99, 29 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (WidgetDrawing, ButtonBodyDarkensWhenHeldAndFadesWhenDisabled)
{
    BrosquelLook look;

    struct Case
    {
        const char* name;
        bool held, parent_enabled;
        juce::Colour expected_body;
    };

    const juce::Colour body (0xFF3C6E80);
    const Case cases[] = {
        { "idle", false, true, body },
        { "held", true, true, body.withMultipliedBrightness (0.7f) },
        { "disabled", false, false, body.withAlpha ((juce::uint8) 128) },
    };

    for (const auto& c : cases)
    {
        BodyOnlyButton b (look);
        b.parent.setEnabled (c.parent_enabled);

        if (c.held)
            b.button.setState (juce::Button::buttonDown);

        const auto image = b.draw();
        EXPECT_TRUE (near (image.getPixelAt (50, 15), c.expected_body)) << c.name;
        // The outline keeps its own alpha in every state.
        EXPECT_TRUE (near (image.getPixelAt (0, 15), outline)) << c.name;
    }

    // Held is about the button's state, not the flags the framework passes.
    BodyOnlyButton hovered (look);
    hovered.button.setState (juce::Button::buttonOver);
    EXPECT_EQ (hovered.draw().getPixelAt (50, 15), hovered.body);
}

TEST (WidgetDrawing, ConnectedButtonsSquareOnlyTheirConnectedSide)
{
    BrosquelLook look;

    struct Case
    {
        const char* name;
        int edges;
        bool left_square, right_square;
    };

    const Case cases[] = {
        { "left", juce::Button::ConnectedOnLeft, true, false },
        { "right", juce::Button::ConnectedOnRight, false, true },
        { "both", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, true, true },
        { "top only", juce::Button::ConnectedOnTop, false, false },
    };

    for (const auto& c : cases)
    {
        BodyOnlyButton b (look);
        b.button.setConnectedEdges (c.edges);
        const auto image = b.draw();

        // A square corner puts the outline into the very corner pixel; a rounded one leaves it clear.
        for (int y : { 0, 29 })
        {
            EXPECT_EQ (image.getPixelAt (0, y).getAlpha() > 128, c.left_square) << c.name << " left " << y;
            EXPECT_EQ (image.getPixelAt (99, y).getAlpha() > 128, c.right_square) << c.name << " right " << y;
        }

        EXPECT_EQ (image.getPixelAt (50, 15), b.body) << c.name;
    }
}

//==============================================================================
juce::Image draw_scrollbar (BrosquelLook& look, int width, int height, int thumb_start, int thumb_size,
                            bool vertical = true)
{
    juce::ScrollBar bar (vertical);
    return rendering::draw (width, height, [&] (juce::Graphics& g)
    {
        look.drawScrollbar (g, bar, 0, 0, width, height, vertical, thumb_start, thumb_size, false, false);
    });
}

struct ScrollbarCase
{
    int width;
    std::vector<juce::Colour> across_thumb; // one row through the thumb's middle, left to right
};

TEST (WidgetDrawing, ScrollbarIsALightPillSlotWithADarkPillThumb)
{
    BrosquelLook look;

    // Up to 15 wide: no slot inset, the thumb 1 unit inside the slot. Wider: slot inset 1,
    // thumb inset 2.
    const ScrollbarCase cases[] = {
        { 8, { light, dark, dark, dark, dark, dark, dark, light } },
        { 15, { light, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, light } },
        { 16, { dark, light, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, dark, light, dark } },
        { 20, { dark, light, dark, dark, dark, dark, dark, dark, dark, dark,
                dark, dark, dark, dark, dark, dark, dark, dark, light, dark } },
    };

    for (const auto& c : cases)
    {
        const auto image = draw_scrollbar (look, c.width, 100, 30, 40);

        // The thumb's faint outline darkens its edge pixels a little.
        for (int x = 0; x < c.width; ++x)
            EXPECT_TRUE (near (image.getPixelAt (x, 50), c.across_thumb[(size_t) x], 16))
                << c.width << " wide at x " << x << ": " << image.getPixelAt (x, 50).toString();

        // Outside the thumb the slot shows across the slot's width.
        const int inset = c.width > 15 ? 1 : 0;
        EXPECT_EQ (image.getPixelAt (c.width / 2, 20), light) << c.width;
        EXPECT_EQ (image.getPixelAt (c.width / 2, 80), light) << c.width;

        // Both are pills: the slot's ends are round, and so are the thumb's.
        EXPECT_EQ (image.getPixelAt (inset, inset), dark) << c.width;
        EXPECT_TRUE (near (image.getPixelAt (c.width / 2, inset), light, 30)) << c.width;
        EXPECT_TRUE (near (image.getPixelAt (inset + 1, 30 + inset + 1), light, 40)) << c.width;
    }
}

TEST (WidgetDrawing, ScrollbarWithoutThumbShowsOnlyItsSlot)
{
    BrosquelLook look;

    // The framework passes a thumb size of 0 when the bar is too short for a thumb, in either
    // direction; a thumb laid out from that size would be inside out and leave a dark mark.
    for (const bool vertical : { true, false })
    {
        const auto image = draw_scrollbar (look, vertical ? 8 : 100, vertical ? 100 : 8, 30, 0, vertical);

        for (int along = 5; along < 95; ++along)
            for (int across = 0; across < 8; ++across)
            {
                const int x = vertical ? across : along, y = vertical ? along : across;
                ASSERT_TRUE (near (image.getPixelAt (x, y), light, 3)) << vertical << " at " << x << ", " << y;
            }
    }
}

TEST (WidgetDrawing, HorizontalScrollbarLiesAlongItsLength)
{
    BrosquelLook look;
    const auto image = draw_scrollbar (look, 100, 8, 30, 40, false);

    EXPECT_EQ (image.getPixelAt (20, 4), light);
    EXPECT_EQ (image.getPixelAt (20, 0), light);
    EXPECT_EQ (image.getPixelAt (50, 4), dark);
    EXPECT_TRUE (near (image.getPixelAt (50, 0), light, 12)); // the thumb's outline shades it a little
    EXPECT_EQ (image.getPixelAt (80, 4), light);
}

//==============================================================================
TEST (WidgetDrawing, TreeExpanderIsALightBoxWithADarkSign)
{
    BrosquelLook look;

    const auto draw_expander = [&look] (bool open)
    {
        return rendering::draw (20, 20, [&] (juce::Graphics& g)
        {
            look.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::red, open, true);
        });
    };

    // b = 11: the box (4, 4, 11, 11), the minus bar (6.5, 9, 6, 1), the vertical bar (9, 6.5, 1, 6).
    for (const bool open : { true, false })
    {
        const auto image = draw_expander (open);
        const auto context = open ? "open" : "closed";

        EXPECT_EQ (image.getPixelAt (3, 9).getAlpha(), 0) << context;
        EXPECT_EQ (image.getPixelAt (15, 9).getAlpha(), 0) << context;
        EXPECT_EQ (image.getPixelAt (4, 4), dark) << context;
        EXPECT_EQ (image.getPixelAt (14, 14), dark) << context;
        EXPECT_EQ (image.getPixelAt (5, 5), light) << context;
        EXPECT_EQ (image.getPixelAt (13, 13), light) << context;

        for (int x = 7; x <= 11; ++x)
            EXPECT_EQ (image.getPixelAt (x, 9), dark) << context << " minus at " << x;

        EXPECT_TRUE (near (image.getPixelAt (6, 9), light.interpolatedWith (dark, 0.5f), 3)) << context;
        EXPECT_EQ (image.getPixelAt (9, 8) == dark, ! open) << context;
        EXPECT_EQ (image.getPixelAt (9, 11) == dark, ! open) << context;
        EXPECT_EQ (image.getPixelAt (8, 8), light) << context;
    }

    // The box never grows past 16 x 0.7 and stays odd in small areas.
    const auto small = rendering::draw (20, 20, [&] (juce::Graphics& g)
    {
        look.drawTreeviewPlusMinusBox (g, { 2.0f, 3.0f, 8.0f, 8.0f }, juce::Colours::red, true, false);
    });
    // 8 x 0.7 = 5.6 rounds to 6, made odd: 7; at (2 + 0, 3 + 0).
    EXPECT_EQ (small.getPixelAt (2, 3), dark);
    EXPECT_EQ (small.getPixelAt (8, 9), dark);
    EXPECT_EQ (small.getPixelAt (9, 10).getAlpha(), 0);
}

//==============================================================================
struct TabBar
{
    TabBar (BrosquelLook& look, juce::TabbedButtonBar::Orientation orientation, int width, int height)
        : bar (orientation)
    {
        bar.setLookAndFeel (&look);
        bar.addTab ("T", front_colour, -1);
        bar.addTab ("Other", back_colour, -1);
        bar.setCurrentTabIndex (0);
        bar.setBounds (0, 0, width, height);
        tab (0).setColour (juce::TabbedButtonBar::frontOutlineColourId, line_colour);
    }

    ~TabBar() { bar.setLookAndFeel (nullptr); }

    juce::TabBarButton& tab (int index) { return *bar.getTabButton (index); }

    const juce::Colour front_colour { 0xFF3C6E80 };
    const juce::Colour back_colour { 0xFF6E3C80 };
    const juce::Colour line_colour { 0xFFFFCC00 };
    juce::TabbedButtonBar bar;
};

TEST (WidgetDrawing, TopTabIsARoundedRectangleUnderlinedInItsOutlineColour)
{
    BrosquelLook look;
    TabBar tabs (look, juce::TabbedButtonBar::TabsAtTop, 300, 30);
    auto& tab = tabs.tab (0);

    juce::Path shape;
    look.createTabButtonShape (tab, shape, false, false);
    const auto w = (float) tab.getWidth(), h = (float) tab.getHeight();

    EXPECT_EQ (shape.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, w, h));
    EXPECT_FALSE (shape.contains (0.3f, 0.3f));
    EXPECT_FALSE (shape.contains (w - 0.3f, h - 0.3f));
    EXPECT_TRUE (shape.contains (1.5f, h * 0.5f));
    EXPECT_TRUE (shape.contains (w * 0.5f, 0.5f));
    EXPECT_TRUE (shape.contains (3.0f, 3.0f));

    // The front tab in its own colour, with the outline-colour line centred on its lower edge.
    const auto image = rendering::snapshot (tab);
    EXPECT_EQ (image.getPixelAt (5, (int) h / 2), tabs.front_colour);
    EXPECT_TRUE (near (image.getPixelAt (5, (int) h - 1), tabs.front_colour.interpolatedWith (tabs.line_colour, 0.5f), 3))
        << image.getPixelAt (5, (int) h - 1).toString();

    // Any other tab is 0.7 as bright, with the plain tab outline colour.
    const auto other = rendering::snapshot (tabs.tab (1));
    EXPECT_TRUE (near (other.getPixelAt (tabs.tab (1).getWidth() - 4, (int) h / 4),
                       tabs.back_colour.withMultipliedBrightness (0.7f)));
}

TEST (WidgetDrawing, SideAndBottomTabsOverhangTowardsTheContent)
{
    BrosquelLook look;

    // Each shape reaches 4 units past the tab's base towards the content, and no further.
    struct Case
    {
        juce::TabbedButtonBar::Orientation orientation;
        int width, height;
        juce::Point<float> (*inside) (float w, float h);
        juce::Point<float> (*beyond) (float w, float h);
    };

    const Case cases[] = {
        { juce::TabbedButtonBar::TabsAtBottom, 300, 30,
          [] (float w, float) { return juce::Point<float> (w / 2, -3.5f); },
          [] (float w, float) { return juce::Point<float> (w / 2, -4.5f); } },
        { juce::TabbedButtonBar::TabsAtLeft, 30, 300,
          [] (float w, float h) { return juce::Point<float> (w + 3.5f, h / 2); },
          [] (float w, float h) { return juce::Point<float> (w + 4.5f, h / 2); } },
        { juce::TabbedButtonBar::TabsAtRight, 30, 300,
          [] (float, float h) { return juce::Point<float> (-3.5f, h / 2); },
          [] (float, float h) { return juce::Point<float> (-4.5f, h / 2); } },
    };

    for (const auto& c : cases)
    {
        TabBar tabs (look, c.orientation, c.width, c.height);
        auto& tab = tabs.tab (0);
        juce::Path shape;
        look.createTabButtonShape (tab, shape, false, false);

        const auto w = (float) tab.getWidth(), h = (float) tab.getHeight();
        EXPECT_TRUE (shape.contains (c.inside (w, h))) << c.orientation;
        EXPECT_FALSE (shape.contains (c.beyond (w, h))) << c.orientation;
        EXPECT_TRUE (shape.contains (w / 2, h / 2)) << c.orientation;
    }
}

TEST (WidgetDrawing, SideTabTextIsTurnedToReadAlongTheBar)
{
    BrosquelLook look;
    look.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colours::white);

    // A "T": the lines of ink from the top of the letter down are its bar, long, then its
    // stem, short. Where the top of the letter lies says how the text is turned: on the left
    // for tabs at left (read from bottom to top), on the right for tabs at right, up for
    // tabs at top or bottom.
    struct Case
    {
        juce::TabbedButtonBar::Orientation orientation;
        int width, height;
        bool columns;          // lines of ink run as columns, not rows
        bool from_far_end;     // the top of the letter is at the right or bottom
    };

    for (const auto c : { Case { juce::TabbedButtonBar::TabsAtLeft, 60, 300, true, false },
                          Case { juce::TabbedButtonBar::TabsAtRight, 60, 300, true, true },
                          Case { juce::TabbedButtonBar::TabsAtBottom, 300, 40, false, false } })
    {
        TabBar tabs (look, c.orientation, c.width, c.height);
        auto& tab = tabs.tab (0);

        const auto image = rendering::draw (tab.getWidth(), tab.getHeight(), [&] (juce::Graphics& g)
        {
            look.drawTabButtonText (tab, g, true, false);
        });

        std::vector<int> ink;
        const int lines = c.columns ? image.getWidth() : image.getHeight();
        const int across = c.columns ? image.getHeight() : image.getWidth();

        for (int i = 0; i < lines; ++i)
        {
            const int line = c.from_far_end ? lines - 1 - i : i;
            int count = 0;

            for (int j = 0; j < across; ++j)
                count += (c.columns ? image.getPixelAt (line, j) : image.getPixelAt (j, line)).getAlpha() > 128 ? 1 : 0;

            if (count > 0 || ! ink.empty())
                ink.push_back (count);
        }

        while (! ink.empty() && ink.back() == 0)
            ink.pop_back();

        ASSERT_GT (ink.size(), 3u) << c.orientation;
        EXPECT_GT (ink[1], 3 * ink[ink.size() - 2]) << c.orientation;
    }
}

TEST (WidgetDrawing, TabTextColourFollowsTheSpecifiedIdsOrContrastsTheTab)
{
    BrosquelLook look;
    TabBar tabs (look, juce::TabbedButtonBar::TabsAtTop, 400, 40);
    tabs.bar.clearTabs();
    tabs.bar.addTab ("III", juce::Colours::white, -1);
    tabs.bar.addTab ("III", juce::Colour (0xFF202020), -1);
    tabs.bar.setCurrentTabIndex (0);

    const auto strongest_text_pixel = [&] (int index, bool mouse_over)
    {
        auto& tab = tabs.tab (index);
        const auto image = rendering::draw (tab.getWidth(), tab.getHeight(), [&] (juce::Graphics& g)
        {
            look.drawTabButtonText (tab, g, mouse_over, false);
        });

        juce::Colour strongest;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        return strongest;
    };

    // Nothing specified: black on the light tab, white on the dark one, 0.8 alpha when idle.
    EXPECT_TRUE (near (strongest_text_pixel (0, true), juce::Colours::black));
    EXPECT_TRUE (near (strongest_text_pixel (1, true), juce::Colours::white));
    EXPECT_NEAR (strongest_text_pixel (1, false).getAlpha(), 204, 2);

    // Once specified, the look-and-feel's value is used.
    look.setColour (juce::TabbedButtonBar::tabTextColourId, juce::Colours::red);
    EXPECT_TRUE (near (strongest_text_pixel (0, true), juce::Colours::red));
    look.setColour (juce::TabbedButtonBar::frontTextColourId, juce::Colours::blue);
    EXPECT_TRUE (near (strongest_text_pixel (0, true), juce::Colours::blue));
    EXPECT_TRUE (near (strongest_text_pixel (1, true), juce::Colours::red));

    tabs.bar.setEnabled (false);
    EXPECT_NEAR (strongest_text_pixel (1, true).getAlpha(), 77, 2);
}

TEST (WidgetDrawing, AreaBehindTheFrontTabShadesTowardsTheTabs)
{
    BrosquelLook look;

    // In every orientation: the line along the content edge over a shadow fading from it
    // across a fifth of the bar, nothing beyond. at (depth) is the pixel that far from the
    // content edge, half-way along the bar.
    struct Case
    {
        juce::TabbedButtonBar::Orientation orientation;
        int width, height;
        juce::Point<int> (*at) (int w, int h, int depth);
    };

    const Case cases[] = {
        { juce::TabbedButtonBar::TabsAtTop, 200, 40, [] (int w, int h, int d) { return juce::Point<int> (w / 2, h - 1 - d); } },
        { juce::TabbedButtonBar::TabsAtBottom, 200, 40, [] (int w, int, int d) { return juce::Point<int> (w / 2, d); } },
        { juce::TabbedButtonBar::TabsAtLeft, 40, 200, [] (int w, int h, int d) { return juce::Point<int> (w - 1 - d, h / 2); } },
        { juce::TabbedButtonBar::TabsAtRight, 40, 200, [] (int, int h, int d) { return juce::Point<int> (d, h / 2); } },
    };

    for (const auto& c : cases)
    {
        TabBar tabs (look, c.orientation, c.width, c.height);

        const auto image = rendering::draw (c.width, c.height, [&] (juce::Graphics& g)
        {
            look.drawTabAreaBehindFrontButton (tabs.bar, g, c.width, c.height);
        });

        const auto pixel = [&] (int depth)
        {
            const auto p = c.at (c.width, c.height, depth);
            return image.getPixelAt (p.x, p.y);
        };

        EXPECT_EQ (pixel (0).withAlpha (1.0f), juce::Colours::black) << c.orientation;
        EXPECT_GT (pixel (0).getAlpha(), 0x80) << c.orientation;
        EXPECT_GT (pixel (2).getAlpha(), pixel (6).getAlpha()) << c.orientation;
        EXPECT_GT (pixel (6).getAlpha(), 0) << c.orientation;
        EXPECT_EQ (pixel (20).getAlpha(), 0) << c.orientation;
    }
}
} // namespace
