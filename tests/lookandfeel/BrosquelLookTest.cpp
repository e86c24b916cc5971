/*
 * Tests the house look-and-feel class. They check that one embedded typeface answers every font
 * request, both when asked directly and once the class is installed as the default. They check
 * that text drawn through it matches text set explicitly in that face and differs from the
 * framework's text, that it sets a fixed table of colour ids and a palette while other ids keep
 * the framework's values, and that its scrollbars are thin and have no buttons. The last test
 * checks that destroying it frees its knob images and drops exactly one typeface reference.
 */
#include "lookandfeel/BrosquelLook.h"
#include "support/Rendering.h"

#include <gtest/gtest.h>

namespace
{
using qlum::gui::BrosquelLook;

TEST (BrosquelLook, EveryFontResolvesToTheEmbeddedRobotoMedium)
{
    BrosquelLook look;
    // ASSERT rather than EXPECT, so the dereferences below never run on a null pointer.
    ASSERT_NE (look.typeface, nullptr);
    EXPECT_EQ (look.typeface->getName(), "Roboto");
    EXPECT_EQ (look.typeface->getStyle(), "Medium");

    // The default font, each of the three default family names at various sizes and styles, and a
    // family and style that don't exist: every one must land on the same face.
    const juce::Font fonts[] = {
        juce::Font(),
        juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::bold),
        juce::Font (juce::Font::getDefaultSerifFontName(), 3.0f, juce::Font::italic),
        juce::Font (juce::Font::getDefaultMonospacedFontName(), 40.0f, juce::Font::plain),
        juce::Font ("No Such Family", "Condensed Black", 12.0f),
    };

    // Comparing raw pointers demands the very same typeface object, not merely one with an equal
    // name.
    for (const auto& font : fonts)
        EXPECT_EQ (look.getTypefaceForFont (font).get(), look.typeface.get()) << font.toString();

    // Installed as the default, as the editor does, every font object the widgets make uses it.
    rendering::ScopedDefaultLookAndFeel installed (look);

    // With the look now the default, the font resolves its own typeface pointer, and that must be
    // the look's object.
    for (const auto& font : fonts)
        EXPECT_EQ (juce::Font (font).getTypefacePtr().get(), look.typeface.get()) << font.toString();
}

TEST (BrosquelLook, TextDrawnThroughItIsSetInTheEmbeddedFace)
{
    BrosquelLook look;
    juce::LookAndFeel_V4 framework_look;

    // The label is created inside the scope, so it is painted while laf is the default.
    const auto draw_label = [] (juce::LookAndFeel& laf)
    {
        rendering::ScopedDefaultLookAndFeel installed (laf);
        juce::Label label ({}, "Drone 440 Hz");
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::bold));
        label.setBounds (0, 0, 160, 30);
        return rendering::snapshot (label);
    };

    // The reference draws the same string at the same size straight into a 160 x 30 image, naming
    // the look's typeface rather than relying on any lookup.
    const auto draw_with_face = [&look]
    {
        return rendering::draw (160, 30, [&look] (juce::Graphics& g)
        {
            // The label's own inset and justification, with the typeface given explicitly.
            g.setColour (juce::Colours::white);
            g.setFont (juce::Font (look.typeface).withHeight (20.0f));
            g.drawFittedText ("Drone 440 Hz", juce::Rectangle<int> (0, 0, 160, 30).reduced (5, 1),
                              juce::Justification::centredLeft, 1, 0.5f);
        });
    };

    // Three pictures of the same text: through the look, with the face given explicitly, and
    // through the framework's own look.
    const auto ours = draw_label (look);
    const auto reference = draw_with_face();
    const auto framework = draw_label (framework_look);

    // Counts the pixels that rendering::near, with a tolerance of 8, does not accept as matching.
    const auto differing_pixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += rendering::near (a.getPixelAt (x, y), b.getPixelAt (x, y), 8) ? 0 : 1;

        return count;
    };

    EXPECT_EQ (differing_pixels (ours, reference), 0);
    // The framework comparison shows the pictures really differ between faces, so the zero above
    // is not just the result of a blank or too-coarse image.
    EXPECT_GT (differing_pixels (ours, framework), 50);
}

// One row per colour id: the framework constant, the value it is expected to have, and the ARGB
// colour the look should give it.
struct ColourSetting
{
    int id;
    int documented_id;
    juce::uint32 argb;
};

TEST (BrosquelLook, SetsItsSeventeenColourIdsToThePalette)
{
    const ColourSetting settings[] = {
        { juce::PopupMenu::textColourId, 0x1000600, 0xFFBDBDBD },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x1000900, 0xFFBDBDBD },
        { juce::PopupMenu::highlightedTextColourId, 0x1000800, 0xFF272727 },
        { juce::TooltipWindow::backgroundColourId, 0x1001b00, 0xFFBDBDBD },
        { juce::TooltipWindow::textColourId, 0x1001c00, 0xFF272727 },
        { juce::TooltipWindow::outlineColourId, 0x1001c10, 0xFF000000 },
        { juce::ComboBox::backgroundColourId, 0x1000b00, 0xFF272727 },
        { juce::ComboBox::textColourId, 0x1000a00, 0xFFBDBDBD },
        { juce::ComboBox::outlineColourId, 0x1000c00, 0xFF303030 },
        { juce::ComboBox::arrowColourId, 0x1000e00, 0xFFBDBDBD },
        { juce::ListBox::backgroundColourId, 0x1002800, 0xFF272727 },
        { juce::DirectoryContentsDisplayComponent::textColourId, 0x1000541, 0xFFBDBDBD },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, 0x1000540, 0xFF1C91AB },
        { juce::TreeView::backgroundColourId, 0x1000500, 0xFF272727 },
        { juce::TreeView::linesColourId, 0x1000501, 0xFFBDBDBD },
        { juce::DrawableButton::backgroundOnColourId, 0x1004012, 0x00FFFFFF },
        { juce::DrawableButton::backgroundColourId, 0x1004011, 0x00FFFFFF },
    };

    BrosquelLook look;

    for (const auto& setting : settings)
    {
        // Fails if the framework's constant no longer equals the listed number, instead of
        // silently checking a different id.
        EXPECT_EQ (setting.id, setting.documented_id);
        // The id is printed in hex on failure to match the table.
        EXPECT_EQ (look.findColour (setting.id).getARGB(), setting.argb) << std::hex << setting.id;
    }

    // Everything else keeps the framework's dark scheme.
    juce::LookAndFeel_V4 framework_look;

    // Ids outside the table must come out exactly as the framework's look gives them.
    for (const int id : { (int) juce::TextButton::buttonColourId, (int) juce::Slider::thumbColourId,
                          (int) juce::Label::textColourId, (int) juce::ResizableWindow::backgroundColourId })
        EXPECT_EQ (look.findColour (id), framework_look.findColour (id)) << std::hex << id;

    // The owner's later settings replace these.
    look.setColour (juce::ComboBox::backgroundColourId, juce::Colours::red);
    // setColour after construction overrides the look's own setting.
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), juce::Colours::red);
}

TEST (BrosquelLook, PaletteHoldsTheThirteenHouseColours)
{
    BrosquelLook look;
    const juce::uint32 expected[] = { 0xFF1C91AB, 0xFF199143, 0xFFCCB51F, 0xFFD8504D, 0xFFC67624,
                                      0xFF96CA30, 0xFF4BC89A, 0xFFDD42C2, 0xFF9731C2, 0xFF303030,
                                      0xFFBDBDBD, 0xFF272727, 0xFF232323 };

    // ASSERT on the size first, so the indexed loop below cannot read past expected.
    ASSERT_EQ (look.palette.size(), std::size (expected));

    for (size_t i = 0; i < look.palette.size(); ++i)
        EXPECT_EQ (look.palette[i].getARGB(), expected[i]) << i;
}

TEST (BrosquelLook, ScrollbarsAreEightWideWithoutArrowButtons)
{
    BrosquelLook look;

    juce::Viewport viewport;
    viewport.setLookAndFeel (&look);
    // The viewport takes its scrollbar thickness from the attached look.
    EXPECT_EQ (viewport.getScrollBarThickness(), 8);

    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&look);
    bar.setAutoHide (false);
    bar.setRangeLimits (0.0, 100.0);
    // A thumb starting at 25 and 25 long, so the slot shows on both sides of it.
    bar.setCurrentRange (25.0, 25.0);
    bar.setBounds (0, 0, 8, 100);

    // The scrollbar's children are its arrow buttons; empty bounds mean the look gives them no
    // room.
    for (auto* child : bar.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());

    // With no buttons the slot runs the whole length: its rounded ends touch both edges.
    const auto image = rendering::snapshot (bar);
    const juce::Colour slot (0xFFBDBDBD);
    // x 4 is the middle of the 8-wide bar; rows 1 and 98 lie just inside its two ends.
    EXPECT_TRUE (rendering::near (image.getPixelAt (4, 1), slot, 8));
    EXPECT_TRUE (rendering::near (image.getPixelAt (4, 98), slot, 8));

    // Detach the look from both components before the test ends.
    viewport.setLookAndFeel (nullptr);
    bar.setLookAndFeel (nullptr);
}

TEST (BrosquelLook, DestructionReleasesTheKnobImagesAndOneTypefaceReference)
{
    juce::Typeface::Ptr held;
    int count_with_look = 0;
    // A SafePointer turns null when its Drawable is deleted, which is how the test sees the images
    // released.
    juce::Component::SafePointer<juce::Drawable> back, front;

    {
        BrosquelLook look;
        held = look.typeface;
        // The count taken here includes both the look's reference and held's.
        count_with_look = held->getReferenceCount();

        look.knob_back_image = std::make_unique<juce::DrawableComposite>();
        look.knob_front_image = std::make_unique<juce::DrawableComposite>();
        back = look.knob_back_image.get();
        front = look.knob_front_image.get();
    }

    EXPECT_EQ (back, nullptr);
    EXPECT_EQ (front, nullptr);
    // Once the look is gone, held alone keeps the typeface, one reference fewer.
    EXPECT_EQ (held->getReferenceCount(), count_with_look - 1);

    {
        // Repeated without knob images, so the typeface reference is dropped even when the images
        // were never set.
        BrosquelLook bare;
        held = bare.typeface;
        count_with_look = held->getReferenceCount();
    }

    EXPECT_EQ (held->getReferenceCount(), count_with_look - 1);
}
} // namespace
