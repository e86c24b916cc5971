/*
 * Renders module header bars at several sizes to find where the marker lands and where the title
 * label goes, then checks the label's text, colour, font and parent. A last test checks that every
 * header holds the same shared colour scheme. Pixels come from rendering::snapshot images and are
 * compared with the panel background.
 */
#include "editor/ModuleHeaderBar.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
// Any other colour in the first 16 columns counts as marker.
const juce::Colour background (0xFF232323);

/** The bounds of the pixels that differ from the panel background. */
juce::Rectangle<int> marker_bounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;

    // Only columns 0 to 15 are scanned, because the title label starts at x 16 in every case, so
    // its text cannot widen the bounds.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < 16; ++x)
            if (image.getPixelAt (x, y) != background)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

struct HeaderCase
{
    int width, height;
    juce::Rectangle<int> marker, title;
};

// The cases fit a title at { 16, 2, width - 18, height - 4 } and a 10 px marker at x 4, lowered by
// (height - 10) / 2. That gives 7 at 24 px high, 0 at 11 px, and -1 / 2 = 0 at 9 px.
TEST (ModuleHeaderBar, MarkerAndTitleFollowTheBarsSize)
{
    // The marker is cut off where the bar is lower than it; truncating division keeps it at the top.
    const HeaderCase cases[] = {
        { 200, 24, { 4, 7, 10, 10 }, { 16, 2, 182, 20 } },
        { 200, 11, { 4, 0, 10, 10 }, { 16, 2, 182, 7 } },
        { 200, 9, { 4, 0, 10, 9 }, { 16, 2, 182, 5 } },
        { 18, 24, { 4, 7, 10, 10 }, { 16, 2, 0, 20 } },
        { 200, 4, { 4, 0, 10, 4 }, { 16, 2, 182, 0 } },
    };

    for (const auto& c : cases)
    {
        ModuleHeaderBar header ("NOTES");
        header.title_label.setVisible (false); // the marker alone
        header.setBounds (0, 0, c.width, c.height);

        const auto image = rendering::snapshot (header);
        EXPECT_EQ (marker_bounds (image), c.marker) << c.width << " x " << c.height;
        // The marker's top row is white at its centre column, whatever its height.
        EXPECT_EQ (image.getPixelAt (c.marker.getCentreX(), c.marker.getY()), juce::Colours::white);
        EXPECT_EQ (header.title_label.getBounds(), c.title) << c.width << " x " << c.height;
    }
}

TEST (ModuleHeaderBar, ShowsItsTitleInWhiteOnThePanelBackground)
{
    ModuleHeaderBar header ("FILTER");
    header.setBounds (0, 0, 200, 24);

    EXPECT_EQ (header.title_label.getText(), "FILTER");
    EXPECT_EQ (header.title_label.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (header.title_label.getJustificationType(), juce::Justification (juce::Justification::left));
    EXPECT_FLOAT_EQ (header.title_label.getFont().getHeight(), 14.0f);
    EXPECT_EQ (header.title_label.getParentComponent(), &header);
    EXPECT_TRUE (header.title_label.isVisible());

    const auto image = rendering::snapshot (header);
    EXPECT_EQ (image.getPixelAt (199, 0), background);
    EXPECT_EQ (image.getPixelAt (150, 23), background);

    bool title_inked = false;

    // This is the title label's area at 200 x 24, and one pixel brighter than 0.9 counts as text
    // drawn.
    for (int y = 2; y < 22; ++y)
        for (int x = 16; x < 80; ++x)
            title_inked = title_inked || image.getPixelAt (x, y).getBrightness() > 0.9f;

    EXPECT_TRUE (title_inked);
}

TEST (ModuleHeaderBar, SharesThePanelPalette)
{
    juce::SharedResourcePointer<ColourScheme> editor_hold;
    ModuleHeaderBar first ("MIXER"), second ("DELAY");

    EXPECT_EQ (&first.colour_scheme.getObject(), &editor_hold.getObject());
    EXPECT_EQ (&second.colour_scheme.getObject(), &editor_hold.getObject());
    // The count is this holder plus one member in each of the two headers.
    EXPECT_EQ (editor_hold.getReferenceCount(), 3);
}
} // namespace
