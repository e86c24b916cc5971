#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  Hosts call into a plug-in on threads of their own, some with far smaller stacks than a
    test's main thread. */
namespace small_stack
{
    /** Runs work to its end on a new thread with a stack of the given size. */
    inline void run (size_t stack_bytes, std::function<void()> work)
    {
        struct WorkThread : juce::Thread
        {
            WorkThread (size_t bytes, std::function<void()> w) : juce::Thread ("small stack", bytes), job (std::move (w)) {}
            void run() override { job(); }
            std::function<void()> job;
        };

        WorkThread thread (stack_bytes, std::move (work));
        thread.startThread();
        thread.waitForThreadToExit (-1);
    }
}
