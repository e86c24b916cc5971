#pragma once

#include "processor/OrvessandreAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

/** Binds a control to the parameter at a slot, by the ID the processor holds in parameter_ids
    there; the editor never spells an ID of its own.

    A slot that names no parameter of the processor gets no attachment at all (and asserts):
    the framework would otherwise hand back an attachment that silently binds to nothing. */
namespace SlotAttachment
{
    std::unique_ptr<SliderAttachment> make (OrvessandreAudioProcessor&, ParameterSlot, juce::Slider&);
    std::unique_ptr<ComboBoxAttachment> make (OrvessandreAudioProcessor&, ParameterSlot, juce::ComboBox&);
    std::unique_ptr<ButtonAttachment> make (OrvessandreAudioProcessor&, ParameterSlot, juce::Button&);
}
