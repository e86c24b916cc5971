#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

/** Whether file is opened while action runs: inotify sees every open, even one that reads
    nothing. A file that cannot be watched (a missing one) cannot be opened either. */
inline bool opened_during (const juce::File& file, const std::function<void()>& action)
{
    const int watcher = ::inotify_init1 (IN_NONBLOCK);
    const bool watched = ::inotify_add_watch (watcher, file.getFullPathName().toRawUTF8(), IN_OPEN) >= 0;
    action();

    alignas (inotify_event) char events[4096];
    const bool opened = watched && ::read (watcher, events, sizeof events) > 0;
    ::close (watcher);
    return opened;
}
