#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/SlotAttachment.h"
#include "editor/UIHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The level faders of the five sound sources: the three drone voices, the sub tone and the
    noise, one above the other, each in a row of its own. */
class MixerComponent : public juce::Component
{
public:
    explicit MixerComponent (OrvessandreAudioProcessor& audio_processor);
    ~MixerComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    OrvessandreAudioProcessor& processor;
    ModuleHeaderBar header { "MIXER" };
    juce::Slider osc_1_slider, osc_2_slider, osc_3_slider, sub_slider, noise_slider;
    juce::Label osc_1_label, osc_2_label, osc_3_label, sub_label, noise_label;
    // Declared after the controls they bind, so they go first.
    std::unique_ptr<SliderAttachment> osc_1_attachment, osc_2_attachment, osc_3_attachment, sub_level_attachment, noise_attachment;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;

private:
    /** The faders from top to bottom. */
    UIHelpers::Faders faders();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerComponent)
};
