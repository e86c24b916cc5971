// Two editors of the built VST3 open at once, embedded in windows of the host's own on a real X
// display and served by one host run loop, as hosts on Linux do. Needs a display: ctest runs
// these under xvfb-run, with the variable that lets the host keep that display.

#include "HostedPlugin.h"
#include "support/DesktopIsolation.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    using namespace Steinberg;
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;

    /** The host's run loop. Every view gets this same one, as in hosts; it calls the plug-ins'
        handlers when their file descriptors turn readable and their timers fall due, whenever the
        test lets the host idle. */
    class HostRunLoop final : public Linux::IRunLoop
    {
    public:
        tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return kInvalidArgument;

            handlers.push_back ({ handler, fd });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
        {
            remove_entries_of (handler, handlers);
            return kResultTrue;
        }

        tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval interval_ms) override
        {
            if (handler == nullptr || interval_ms == 0)
                return kInvalidArgument;

            timers.push_back ({ handler, milliseconds (interval_ms), Clock::now() + milliseconds (interval_ms) });
            return kResultTrue;
        }

        tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
        {
            remove_entries_of (handler, timers);
            return kResultTrue;
        }

        // Owned by the test, which outlives every view.
        uint32 PLUGIN_API addRef() override                             { return 1; }
        uint32 PLUGIN_API release() override                            { return 1; }
        tresult PLUGIN_API queryInterface (const TUID, void**) override { return kNoInterface; }

        bool serves_any_handler() const { return ! handlers.empty(); }

        /** Idles until the condition holds or the time is up; says whether it holds. */
        bool run_until (const std::function<bool()>& condition, milliseconds limit)
        {
            const auto deadline = Clock::now() + limit;

            while (! condition())
            {
                if (Clock::now() >= deadline)
                    return false;

                run_once (std::min (deadline, Clock::now() + slice));
            }

            return true;
        }

        void run_for (milliseconds duration)
        {
            const auto deadline = Clock::now() + duration;

            while (Clock::now() < deadline)
                run_once (deadline);
        }

    private:
        struct Handler
        {
            Linux::IEventHandler* handler;
            Linux::FileDescriptor fd;

            bool operator== (const Handler& other) const { return handler == other.handler && fd == other.fd; }
        };

        struct Timer
        {
            Linux::ITimerHandler* handler;
            milliseconds interval;
            Clock::time_point due;
        };

        template <typename Entries, typename Callee>
        static void remove_entries_of (const Callee* handler, Entries& entries)
        {
            entries.erase (std::remove_if (entries.begin(), entries.end(),
                                           [handler] (const auto& e) { return e.handler == handler; }),
                           entries.end());
        }

        /** Waits for a descriptor or a timer, at most until the given time, and serves them. */
        void run_once (Clock::time_point until)
        {
            for (auto& timer : timers)
                until = std::min (until, timer.due);

            std::vector<pollfd> fds;
            for (const auto& h : handlers)
                fds.push_back ({ h.fd, POLLIN, 0 });

            const auto wait = std::chrono::duration_cast<milliseconds> (until - Clock::now()).count();
            poll (fds.data(), (nfds_t) fds.size(), (int) std::max<decltype (wait)> (0, wait));

            // A handler may unregister and register again while it is called, so each is
            // called only if it is still registered at that moment.
            const auto registered = handlers;
            for (const auto& h : registered)
            {
                const auto ready = std::any_of (fds.begin(), fds.end(), [&] (const pollfd& p)
                                                { return p.fd == h.fd && p.revents != 0; });

                if (ready && std::find (handlers.begin(), handlers.end(), h) != handlers.end())
                    h.handler->onFDIsSet (h.fd);
            }

            const auto now = Clock::now();
            const auto due_timers = timers;
            for (const auto& timer : due_timers)
            {
                const auto still_registered = std::find_if (timers.begin(), timers.end(), [&] (const Timer& t)
                                                            { return t.handler == timer.handler; });

                if (timer.due > now || still_registered == timers.end())
                    continue;

                still_registered->due = now + still_registered->interval;
                timer.handler->onTimer();
            }
        }

        static constexpr milliseconds slice { 20 };

        std::vector<Handler> handlers;
        std::vector<Timer> timers;
    };

    /** The host's side of every view: hands out the one run loop and lets a view resize itself. */
    class HostFrame final : public IPlugFrame
    {
    public:
        explicit HostFrame (HostRunLoop& loop) : run_loop (loop) {}

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
        {
            return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
        }

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            {
                *object = &run_loop;
                return kResultOk;
            }

            if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                *object = this;
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override  { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

    private:
        HostRunLoop& run_loop;
    };

    /** A top-level window of the host's, on the host's own display connection, that a view is
        embedded in. */
    class ParentWindow
    {
    public:
        ParentWindow (Display* d, int x, int y, int w, int h)
            : display (d), width (w), height (h),
              window (XCreateSimpleWindow (display, DefaultRootWindow (display), x, y,
                                           (unsigned) w, (unsigned) h, 0, 0, 0))
        {
            XMapWindow (display, window);
            XSync (display, False);
        }

        ~ParentWindow()
        {
            XDestroyWindow (display, window);
            XSync (display, False);
        }

        void* handle() const { return reinterpret_cast<void*> (window); }

        /** What the display shows inside the window, the embedded view included. */
        std::vector<char> pixels() const
        {
            XSync (display, False);
            XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

            if (image == nullptr)
                return {};

            std::vector<char> result (image->data, image->data + image->bytes_per_line * image->height);
            XDestroyImage (image);
            return result;
        }

        JUCE_DECLARE_NON_COPYABLE (ParentWindow)

    private:
        Display* display;
        int width, height;
        Window window;
    };

    /** Asks for a reference-counted interface of an object; null if it has none. */
    template <typename Interface>
    Interface* query (FUnknown* object)
    {
        Interface* result = nullptr;

        if (object == nullptr || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
            return nullptr;

        return result;
    }

    /** The bundle's plug-in factory, from the library the framework's hosting has loaded. */
    class BundleFactory
    {
    public:
        BundleFactory()
        {
            const auto library = juce::File (hosted_plugin::bundle_path)
                                     .getChildFile ("Contents/x86_64-linux")
                                     .getChildFile (juce::File (hosted_plugin::bundle_path).getFileNameWithoutExtension() + ".so");
            handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);

            using GetFactory = IPluginFactory* (PLUGIN_API*)();
            if (handle != nullptr)
                if (auto get_factory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")))
                    factory = get_factory();
        }

        ~BundleFactory()
        {
            if (factory != nullptr)
                factory->release();

            if (handle != nullptr)
                dlclose (handle);
        }

        IPluginFactory* get() const { return factory; }

        JUCE_DECLARE_NON_COPYABLE (BundleFactory)

    private:
        void* handle = nullptr;
        IPluginFactory* factory = nullptr;
    };

    /** One instance's editor, open in a parent window at the given place. The framework's
        hosting keeps its own edit controller private, so the editor comes from one more
        controller out of the bundle's factory, connected to the instance's component as a host
        connects them; it edits the same processor. */
    class OpenEditor
    {
    public:
        OpenEditor (juce::AudioPluginInstance& instance, IPluginFactory& factory, HostFrame& frame,
                    Display* display, int x, int y)
        {
            auto* component = hosted_plugin::component_of (instance);
            TUID controller_id {};

            if (component == nullptr || component->getControllerClassId (controller_id) != kResultOk
                || factory.createInstance (controller_id, Vst::IEditController::iid,
                                           reinterpret_cast<void**> (&controller)) != kResultOk
                || controller->initialize (nullptr) != kResultOk)
                return;

            controller_connection = query<Vst::IConnectionPoint> (controller);
            component_connection = query<Vst::IConnectionPoint> (component);

            if (controller_connection == nullptr || component_connection == nullptr
                || controller_connection->connect (component_connection) != kResultOk)
                return;

            view = controller->createView (Vst::ViewType::kEditor);
            ViewRect size;

            if (view == nullptr || view->getSize (&size) != kResultOk)
                return;

            parent = std::make_unique<ParentWindow> (display, x, y, size.getWidth(), size.getHeight());
            view->setFrame (&frame);
            attached = view->attached (parent->handle(), kPlatformTypeX11EmbedWindowID) == kResultTrue;
        }

        /** Closes it as a host does when the user closes the window. */
        ~OpenEditor()
        {
            if (view != nullptr)
            {
                if (attached)
                    view->removed();

                view->setFrame (nullptr);
                view->release();
            }

            if (controller_connection != nullptr)
            {
                controller_connection->disconnect (component_connection);
                controller_connection->release();
            }

            if (component_connection != nullptr)
                component_connection->release();

            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
        }

        bool is_open() const { return attached; }
        std::vector<char> pixels() const { return parent->pixels(); }

        JUCE_DECLARE_NON_COPYABLE (OpenEditor)

    private:
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* controller_connection = nullptr;
        Vst::IConnectionPoint* component_connection = nullptr;
        IPlugView* view = nullptr;
        std::unique_ptr<ParentWindow> parent;
        bool attached = false;
    };

    /** Plays a note through the processor for half a second, past the fade-in of its output. */
    void play_a_note (juce::AudioPluginInstance& instance)
    {
        constexpr double seconds = 0.5;
        constexpr int note = 57;

        juce::AudioBuffer<float> buffer (std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()),
                                         hosted_plugin::block_size);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        for (int block = 0; block < (int) (seconds * hosted_plugin::sample_rate / hosted_plugin::block_size); ++block)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
            midi.clear();
        }
    }

    class VST3Editors : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            display = XOpenDisplay (nullptr);
            ASSERT_NE (display, nullptr) << "no X display: run under xvfb-run with "
                                          << desktop_isolation::use_display_variable << "=1";

            juce::PluginDescription description;
            closing_instance = hosted_plugin::load (format, description);
            remaining_instance = hosted_plugin::load (format, description);
            ASSERT_NE (closing_instance, nullptr);
            ASSERT_NE (remaining_instance, nullptr);

            factory = std::make_unique<BundleFactory>();
            ASSERT_NE (factory->get(), nullptr);
        }

        void TearDown() override
        {
            factory.reset();
            closing_instance.reset();
            remaining_instance.reset();

            if (display != nullptr)
                XCloseDisplay (display);
        }

        static constexpr milliseconds first_paint_limit { 10000 };
        static constexpr milliseconds settle_time { 300 };
        static constexpr milliseconds repaint_limit { 5000 };

        juce::VST3PluginFormat format;
        std::unique_ptr<juce::AudioPluginInstance> closing_instance, remaining_instance;
        std::unique_ptr<BundleFactory> factory;
        HostRunLoop run_loop;
        HostFrame frame { run_loop };
        Display* display = nullptr;
    };
}

TEST_F (VST3Editors, TheRemainingEditorKeepsRunningWhenAnotherCloses)
{
    remaining_instance->prepareToPlay (hosted_plugin::sample_rate, hosted_plugin::block_size);

    // Side by side, so neither hides any of the other.
    constexpr int second_window_x = 960;
    auto closing = std::make_unique<OpenEditor> (*closing_instance, *factory->get(), frame, display, 0, 0);
    OpenEditor remaining (*remaining_instance, *factory->get(), frame, display, second_window_x, 0);
    ASSERT_TRUE (closing->is_open());
    ASSERT_TRUE (remaining.is_open());

    const auto blank = remaining.pixels();
    ASSERT_TRUE (run_loop.run_until ([&] { return remaining.pixels() != blank; }, first_paint_limit))
        << "the editor never painted";
    run_loop.run_for (settle_time);

    closing.reset();
    EXPECT_TRUE (run_loop.serves_any_handler()) << "the plug-in left the host's run loop with an editor still open";

    // The levels the editor shows change only when its timer fires and it repaints.
    const auto before = remaining.pixels();
    play_a_note (*remaining_instance);
    EXPECT_TRUE (run_loop.run_until ([&] { return remaining.pixels() != before; }, repaint_limit))
        << "the remaining editor stopped: its timer did not fire or it did not repaint";

    remaining_instance->releaseResources();
}
