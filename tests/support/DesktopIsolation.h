#pragma once

/** Keeps a test process off the desktop it was started from, so that its result is the same on
    a developer's desktop, over ssh and on CI. Only a run that brings a display of its own (a
    virtual one, from xvfb-run) asks to keep it. */
namespace desktop_isolation
{
    /** Set, to anything, by the test runs that bring their own display. */
    constexpr const char* use_display_variable = "ORVESSANDRE_TESTS_USE_DISPLAY";

    bool display_requested();

    /** Call first in main, before the framework starts. */
    void leave_the_desktop_alone();
}
