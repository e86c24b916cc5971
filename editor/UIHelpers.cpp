#include "editor/UIHelpers.h"

namespace UIHelpers
{
    namespace
    {
        constexpr int value_box_width = 60;
        constexpr int value_box_height = 14;
        constexpr float caption_height = 12.0f;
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
        caption.attachToComponent (&slider, false);
        parent.addAndMakeVisible (caption);
    }
}
