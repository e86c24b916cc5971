// The Standalone's application, in place of the framework's own (JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP),
// which it follows but for what it reads from outside: the settings file is checked before the
// framework sees a byte of it, and "Load a saved state..." reads only a small regular file.

#include "standalone/StandaloneSettings.h"

#include "outsidefiles/CheckedPropertiesFile.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    /** The framework's Standalone window, with "Load a saved state..." reading the chosen file
        through the bounded reader of small regular files, and saying why it refuses one. */
    class StandaloneWindow : public juce::StandaloneFilterWindow
    {
    public:
        StandaloneWindow (const juce::String& title, juce::PropertySet* settings)
            : StandaloneFilterWindow (title,
                                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                      settings, false)
        {
        }

    private:
        // The framework's items, in its order; only loading is this window's own.
        enum MenuItem
        {
            audio_settings_item = 1,
            save_state_item,
            load_state_item,
            reset_item
        };

        /** The Options button's menu. The framework's own handles loading itself, unbounded. */
        void buttonClicked (juce::Button*) override
        {
            juce::PopupMenu menu;
            menu.addItem (audio_settings_item, TRANS ("Audio/MIDI Settings..."));
            menu.addSeparator();
            menu.addItem (save_state_item, TRANS ("Save current state..."));
            menu.addItem (load_state_item, TRANS ("Load a saved state..."));
            menu.addSeparator();
            menu.addItem (reset_item, TRANS ("Reset to default state"));

            menu.showMenuAsync (juce::PopupMenu::Options(),
                                juce::ModalCallbackFunction::forComponent (menu_chosen, this));
        }

        static void menu_chosen (int item, StandaloneWindow* window)
        {
            // The window may have gone while the menu was open.
            if (window == nullptr || item == 0)
                return;

            if (item == load_state_item)
                window->load_state();
            else
                window->handleMenuResult (item);
        }

        void load_state()
        {
            auto& holder = *pluginHolder;
            holder.stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), holder.getLastFile());

            // The chooser belongs to the holder, which outlives any answer it gives.
            holder.stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                                  [&holder] (const juce::FileChooser& chooser)
            {
                const auto chosen = chooser.getResult();
                if (chosen == juce::File())
                    return;

                if (const auto refusal = standalone_settings::load_saved_state (*holder.processor, chosen))
                {
                    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"), *refusal);
                    return;
                }

                // Only a state that loaded is remembered: the next dialog opens on it.
                holder.setLastFile (chooser);
            });
        }
    };

    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            const auto options = standalone_settings::options();
            settings = std::make_unique<CheckedPropertiesFile> (options.getDefaultFile(), options, standalone_settings::most_bytes,
                                                                standalone_settings::settings_document);

            // What was refused is kept where the user can find it, out of the framework's way:
            // it may hold the last session's state. The instrument starts on its defaults.
            const auto told = standalone_settings::set_aside_refused (*settings);

            window = std::make_unique<StandaloneWindow> (getApplicationName(), &settings->values());
            window->setVisible (true);

            if (told)
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Settings not read"), *told);
        }

        void shutdown() override
        {
            window = nullptr;
            settings->save_if_needed();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->pluginHolder->savePluginState();

            // As the framework's application: modal dialogs are dismissed first, then it quits.
            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (quit_retry_milliseconds, []
                {
                    if (auto* app = JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        static constexpr int quit_retry_milliseconds = 100;

        std::unique_ptr<CheckedPropertiesFile> settings;
        std::unique_ptr<StandaloneWindow> window;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
