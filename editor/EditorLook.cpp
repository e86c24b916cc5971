#include "editor/EditorLook.h"

#include "editor/UIHelpers.h"

#include <BinaryData.h>

namespace EditorLook
{
    namespace
    {
        // Widgets sit a little darker than the panels they are on.
        constexpr float widget_background_brightness = 0.7f;
    }

    void prepare (qlum::gui::BrosquelLook& look, const ColourScheme& scheme)
    {
        look.knob_back_image = UIHelpers::make_icon (BinaryData::knob_back_svg, BinaryData::knob_back_svgSize);
        look.knob_front_image = UIHelpers::make_icon (BinaryData::knob_front_svg, BinaryData::knob_front_svgSize);

        const auto widget_background = scheme.colours[ColourScheme::background]
                                           .withMultipliedBrightness (widget_background_brightness);

        // The combo box's last: it replaces the background the look-and-feel chose for it.
        const int widget_background_ids[] = { juce::Slider::backgroundColourId, juce::PopupMenu::backgroundColourId,
                                              juce::TextButton::buttonColourId, juce::ComboBox::backgroundColourId };

        for (const int id : widget_background_ids)
            look.setColour (id, widget_background);
    }
}
