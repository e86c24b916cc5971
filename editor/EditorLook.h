#pragma once

#include "editor/ColourScheme.h"
#include "lookandfeel/BrosquelLook.h"

/** What the editor adds to the house look-and-feel once it has built it. The editor window
    and the widget showcase both go through here, so the two always look alike. */
namespace EditorLook
{
    /** Hands the look-and-feel the two knob images (deleting what it held) and gives the
        widget backgrounds (sliders, menus, text buttons, combo boxes) a darker shade of the
        panel background. */
    void prepare (qlum::gui::BrosquelLook&, const ColourScheme&);
}
