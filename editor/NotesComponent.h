#pragma once

#include "editor/ColourScheme.h"
#include "editor/ModuleHeaderBar.h"
#include "editor/SlotAttachment.h"
#include "editor/UIHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The pitch controls: the note of the first voice, the offsets of the other two, the key and
    scale of the note quantiser, and the key-tracking switch that hands the first voice's note
    to MIDI. A small diagram of lines joins the note faders to the key. */
class NotesComponent : public juce::Component
{
public:
    explicit NotesComponent (OrvessandreAudioProcessor& audio_processor);
    ~NotesComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Greys out the first note while key tracking overrides it. Polled by the editor's timer,
        so a change from the host or a preset shows without a click. */
    void update_from_processor();

    OrvessandreAudioProcessor& processor;
    ModuleHeaderBar header { "NOTES" };
    juce::Slider osc_1_slider;
    juce::Slider osc_2_slider;
    juce::Slider osc_3_slider;
    juce::Slider scale_root_slider;
    juce::ComboBox scale_box;
    juce::DrawableButton keytrack_button { "keytrack", juce::DrawableButton::ImageFitted };
    juce::Label osc_1_label, osc_2_label, osc_3_label, scale_root_label;
    // Declared after the controls they bind, so they go first.
    std::unique_ptr<SliderAttachment> osc_1_attachment, osc_2_attachment, osc_3_attachment, scale_root_attachment;
    std::unique_ptr<ComboBoxAttachment> scale_attachment;
    std::unique_ptr<ButtonAttachment> keytrack_attachment;
    juce::SharedResourcePointer<ColourScheme> colour_scheme;

private:
    /** The three note faders from top to bottom, then the key. */
    UIHelpers::Faders faders();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotesComponent)
};
