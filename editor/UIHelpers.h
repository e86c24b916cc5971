#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UIHelpers
{
    /** Turns slider into one of the panels' captioned faders: a horizontal bar with its
        read-only value over it in track_colour, and caption, showing text, kept directly above
        it. Both are added to parent and made visible. */
    void initialize_fader (juce::Slider& slider, juce::Component& parent, const juce::Colour& track_colour,
                           juce::Label& caption, const juce::String& text);
}
