/*
 * Binds editor controls to the processor's parameters by slot, refusing any slot that maps to no
 * registered parameter. The three make overloads share one template, which looks the ID up with
 * known_id and builds the framework's attachment only when one is found.
 */
#include "editor/SlotAttachment.h"

namespace SlotAttachment
{
    namespace
    {
        /** The ID at the slot, or an empty string when the processor has no such parameter. */
        juce::String known_id (const OrvessandreAudioProcessor& processor, ParameterSlot slot)
        {
            // The slot's enum value indexes parameter_ids directly.
            const auto index = (size_t) slot;

            // Both the index range and the parameter's registration are checked, so an ID that is
            // listed but was never added to the state is refused too.
            if (index < processor.parameter_ids.size()
                && processor.parameter_state.getParameter (processor.parameter_ids[index]) != nullptr)
                return processor.parameter_ids[index];

            jassertfalse;
            return {};
        }

        template <typename Attachment, typename Control>
        std::unique_ptr<Attachment> attach (OrvessandreAudioProcessor& processor, ParameterSlot slot, Control& control)
        {
            const auto id = known_id (processor, slot);

            // The caller then holds a null attachment, and the control stays unbound.
            if (id.isEmpty())
                return nullptr;

            return std::make_unique<Attachment> (processor.parameter_state, id, control);
        }
    }

    std::unique_ptr<SliderAttachment> make (OrvessandreAudioProcessor& processor, ParameterSlot slot, juce::Slider& slider)
    {
        return attach<SliderAttachment> (processor, slot, slider);
    }

    std::unique_ptr<ComboBoxAttachment> make (OrvessandreAudioProcessor& processor, ParameterSlot slot, juce::ComboBox& box)
    {
        return attach<ComboBoxAttachment> (processor, slot, box);
    }

    std::unique_ptr<ButtonAttachment> make (OrvessandreAudioProcessor& processor, ParameterSlot slot, juce::Button& button)
    {
        return attach<ButtonAttachment> (processor, slot, button);
    }
}
