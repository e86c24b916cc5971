#include "DesktopIsolation.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace desktop_isolation
{
    namespace
    {
        bool is_empty (const char* variable) { return variable == nullptr || *variable == '\0'; }

        /** Xlib's own handler ends the process on any error. The framework's windows ask for
            properties a window manager would set, and on a virtual display with none some of
            those requests fail harmlessly. The framework installs a handler like this one only
            in applications of its own; a host brings its own. */
        int ignore_x_error (Display*, XErrorEvent*) { return 0; }
    }

    bool display_requested() { return ! is_empty (std::getenv (use_display_variable)); }

    void leave_the_desktop_alone()
    {
        // The desktop's display, or with DISPLAY empty whatever X server sits at ":0.0", where
        // the framework looks then, would get the tests' windows and menus, and an X error
        // from it ends the process. The X client library refuses a name without a colon at
        // once, looking nothing up on the network or the file system: without a display of
        // their own the tests run exactly as on a machine that has no X server.
        if (display_requested() && ! is_empty (std::getenv ("DISPLAY")))
            XSetErrorHandler (ignore_x_error);
        else
            setenv ("DISPLAY", "none", 1);

        // In a KDE session the framework's file chooser runs kdialog even where zenity is
        // installed, and the tests' dialog plays zenity. Nothing else the chooser reads comes
        // from the desktop: PATH finds the program, and the folder shown is the caller's.
        unsetenv ("KDE_FULL_SESSION");
    }
}
