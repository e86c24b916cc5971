#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/SlotAttachment.h"
#include "editor/UIHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The four settings of the feedback delay, one above the other, each in a row of its own.

    The processor serves only the bindings made while constructing; the panel keeps no
    reference to it. */
class DelayComponent : public juce::Component
{
public:
    explicit DelayComponent (OrvessandreAudioProcessor& audio_processor);
    ~DelayComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    ModuleHeaderBar header { "DELAY" };
    juce::Slider time_slider, feed_slider, damping_slider, mix_slider;
    juce::Label time_label, feed_label, damping_label, mix_label;
    // Declared after the controls they bind, so they go first.
    std::unique_ptr<SliderAttachment> time_attachment, feed_attachment, damping_attachment, mix_attachment;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;

private:
    /** The faders from top to bottom. */
    UIHelpers::Faders faders();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayComponent)
};
