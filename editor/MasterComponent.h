#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/SlotAttachment.h"
#include "editor/UIHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The number of harmonics per voice above the output level, each in half of the panel. */
class MasterComponent : public juce::Component
{
public:
    explicit MasterComponent (OrvessandreAudioProcessor& audio_processor);
    ~MasterComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    OrvessandreAudioProcessor& processor;
    ModuleHeaderBar header { "MASTER" };
    juce::Slider amp_slider, harmonics_slider;
    juce::Label amp_label, harmonics_label;
    // Declared after the controls they bind, so they go first.
    std::unique_ptr<SliderAttachment> harmonics_attachment, amp_attachment;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;

private:
    /** The faders from top to bottom. */
    UIHelpers::Faders faders();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterComponent)
};
