/*
 * Checks the fader that UIHelpers::initialize_fader builds. The slider becomes a LinearBar with a
 * read-only 60 x 14 text box on its left and the accent as track colour over black. A plain 12 px
 * caption is attached above it, and both become visible children of the panel. The second test
 * checks that giving the caption its text does not notify the label's listeners.
 */
#include "editor/UIHelpers.h"

#include <gtest/gtest.h>

namespace
{
TEST (UIHelpers, InitializeFaderMakesACaptionedReadOnlyBar)
{
    juce::Component panel;
    juce::Slider slider;
    juce::Label caption;
    const juce::Colour accent (0xFF1C91AB);

    UIHelpers::initialize_fader (slider, panel, accent, caption, "CUT");

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
    EXPECT_FALSE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxWidth(), 60);
    EXPECT_EQ (slider.getTextBoxHeight(), 14);
    EXPECT_EQ (slider.findColour (juce::Slider::trackColourId), accent);
    EXPECT_EQ (slider.findColour (juce::Slider::backgroundColourId), juce::Colours::black);

    EXPECT_EQ (caption.getText(), "CUT");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 12.0f);
    EXPECT_EQ (caption.getFont().getStyleFlags(), juce::Font::plain);

    for (juce::Component* child : { (juce::Component*) &slider, (juce::Component*) &caption })
    {
        EXPECT_EQ (child->getParentComponent(), &panel);
        EXPECT_TRUE (child->isVisible());
    }

    // The caption stays directly above the bar, as wide as it, wherever the panel puts it.
    EXPECT_EQ (caption.getAttachedComponent(), &slider);
    EXPECT_FALSE (caption.isAttachedOnLeft());
    // Moving the slider after the call is enough: the attached caption follows, taking the
    // slider's x and width and ending where the slider begins, at y 60.
    slider.setBounds (40, 60, 120, 16);
    EXPECT_EQ (caption.getX(), 40);
    EXPECT_EQ (caption.getWidth(), 120);
    EXPECT_EQ (caption.getBottom(), 60);
}

TEST (UIHelpers, SetsTheCaptionWithoutNotifying)
{
    struct CountingListener : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++changes; }
        int changes = 0;
    } listener;

    juce::Component panel;
    juce::Slider slider;
    juce::Label caption;
    // The listener is added before the call, so a setText that notified would be counted.
    caption.addListener (&listener);

    UIHelpers::initialize_fader (slider, panel, juce::Colours::red, caption, "OSC 1");
    EXPECT_EQ (listener.changes, 0);
    caption.removeListener (&listener);
}
} // namespace
