#include "DesktopIsolation.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdlib>

namespace desktop_isolation
{
    namespace
    {
        bool is_empty (const char* variable) { return variable == nullptr || *variable == '\0'; }

        XErrorHandler xlib_error_handler = nullptr;

        /** Xlib's own handler ends the process on any error, which is right for all but one
            kind. The framework's windows read and set properties a window manager would own,
            naming them by atoms it looks up only where the display knows them already: on a
            virtual display with no window manager it does not, and those requests name no
            atom at all. The framework ignores every error, but only in applications of its
            own; a host brings its own handler, and so do these runs. */
        int ignore_properties_without_a_window_manager (Display* display, XErrorEvent* error)
        {
            const bool property_without_atom = error->error_code == BadAtom && error->resourceid == None
                && (error->request_code == X_GetProperty || error->request_code == X_ChangeProperty);

            return property_without_atom ? 0 : xlib_error_handler (display, error);
        }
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
            xlib_error_handler = XSetErrorHandler (ignore_properties_without_a_window_manager);
        else
            setenv ("DISPLAY", "none", 1);

        // In a KDE session the framework's file chooser runs kdialog even where zenity is
        // installed, and the tests' dialog plays zenity. Nothing else the chooser reads comes
        // from the desktop: PATH finds the program, and the folder shown is the caller's.
        unsetenv ("KDE_FULL_SESSION");
    }
}
