#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Headless drawing for the look-and-feel tests: everything is painted into a plain ARGB image,
    so no window or display is involved. */
namespace rendering
{
    /** A transparent image of the given size after draw has painted into it. */
    juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& draw);

    /** The component and its children as they paint at scale 1, on a transparent image. */
    juce::Image snapshot (juce::Component&);

    /** The component and its children drawn at the given scale, as on a display that many
        times denser. */
    juce::Image draw_scaled (juce::Component&, int scale);

    /** Writes the picture as a PNG into the build's artefact folder, for people to look at.
        False when it could not be written. */
    bool write_artefact (const juce::Image&, const juce::String& file_name);

    /** True when no channel (alpha included) differs by more than tolerance: antialiasing and
        blending round. */
    bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2);

    /** Holds the look-and-feel as the process default (the way the editor installs it) and
        puts the framework's own back when it goes. Font lookups made before are forgotten on
        both sides, since the framework caches typefaces by name. */
    class ScopedDefaultLookAndFeel
    {
    public:
        explicit ScopedDefaultLookAndFeel (juce::LookAndFeel&);
        ~ScopedDefaultLookAndFeel();

        ScopedDefaultLookAndFeel (const ScopedDefaultLookAndFeel&) = delete;
        ScopedDefaultLookAndFeel& operator= (const ScopedDefaultLookAndFeel&) = delete;
    };
}
