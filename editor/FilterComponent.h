#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/SlotAttachment.h"
#include "editor/UIHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The filter and distortion stages: a switch between the low-pass and the high-pass filter
    beside the cutoff, then the resonance and the drive. */
class FilterComponent : public juce::Component
{
public:
    explicit FilterComponent (OrvessandreAudioProcessor& audio_processor);
    ~FilterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Keeps the switch's text ("LPF" or "HPF") in step with its state. Polled by the editor's
        timer; the images alone show the state, the text names it. */
    void update();

    OrvessandreAudioProcessor& processor;
    ModuleHeaderBar header { "FILTER" };
    juce::DrawableButton filter_type_button { "filter_type", juce::DrawableButton::ImageFitted };
    juce::Slider cut_slider, res_slider, drive_slider;
    juce::Label cut_label, res_label, drive_label;
    // Declared after the controls they bind, so they go first.
    std::unique_ptr<ButtonAttachment> filter_type_attachment;
    std::unique_ptr<SliderAttachment> cut_attachment, res_attachment, drive_attachment;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;

private:
    /** The faders from top to bottom. */
    UIHelpers::Faders faders();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterComponent)
};
