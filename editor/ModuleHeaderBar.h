#pragma once

#include "editor/ColourScheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The title strip at the top of a panel: a small square marker at the left edge, then the
    panel's title, on the panel background. */
class ModuleHeaderBar : public juce::Component
{
public:
    explicit ModuleHeaderBar (const juce::String& title);
    ~ModuleHeaderBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::SharedResourcePointer<ColourScheme> colour_scheme;
    juce::Label title_label;
    /** Width of the marker's column. The square is 4 units narrower and spans x 4 to 13 of it,
        flush with the column's right edge; the title starts 2 units after the column. */
    int marker_size = 14;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleHeaderBar)
};
