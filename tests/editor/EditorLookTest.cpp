/*
 * Tests that EditorLook::prepare installs fresh knob images on a BrosquelLook and sets darkened
 * background colours for four kinds of widget.
 */
#include "editor/EditorLook.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorLook, GivesTheKnobImagesAndDarkerWidgetBackgrounds)
{
    qlum::gui::BrosquelLook look;
    juce::SharedResourcePointer<ColourScheme> scheme;
    // A plain path is planted first, so the test can show that prepare replaces an existing image
    // rather than keeping it.
    look.knob_back_image = std::make_unique<juce::DrawablePath>();

    EditorLook::prepare (look, *scheme);

    ASSERT_NE (look.knob_back_image, nullptr);
    ASSERT_NE (look.knob_front_image, nullptr);
    EXPECT_EQ (dynamic_cast<juce::DrawablePath*> (look.knob_back_image.get()), nullptr) << "the old image is replaced";

    // 0xFF232323 at 0.7 of its brightness.
    const juce::Colour widget_background (0xFF181818);

    // The same darkened colour is expected for each of the four widget colour IDs.
    for (const int id : { (int) juce::Slider::backgroundColourId, (int) juce::PopupMenu::backgroundColourId,
                          (int) juce::TextButton::buttonColourId, (int) juce::ComboBox::backgroundColourId })
        EXPECT_EQ (look.findColour (id), widget_background) << id;
}
} // namespace
