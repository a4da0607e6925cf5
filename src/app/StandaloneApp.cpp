// The standalone application around the processor: its identity, its
// settings file and its plug-in holder.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

#include "app/MidiMapKeeper.h"
#include "app/StandaloneOptions.h"
#include "processor/DunmereAudioProcessor.h"

namespace dunmere
{
namespace
{
// Runs in one of two forms: a window that owns its plug-in holder or, when there is no display, a
// bare holder. At most one of mainWindow and pluginHolder is set, so quitting and shutting down
// deal with both.
class DunmereStandaloneApp final : public juce::JUCEApplication
{
public:
    DunmereStandaloneApp() { appProperties.setStorageParameters (standaloneSettingsOptions()); }

    const juce::String getApplicationName() override { return standaloneApplicationName; }
    const juce::String getApplicationVersion() override { return standaloneApplicationVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // Without a display no window can open, so the holder alone keeps the processor
            // running.
            pluginHolder = createPluginHolder();
            keepMidiMapOf (*pluginHolder);
            return;
        }

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), createPluginHolder());
        // The window took over the holder it was given, so the processor is reached through the
        // window from here on.
        keepMidiMapOf (*mainWindow->pluginHolder);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        midiMapKeeper = nullptr; // before the processor whose map it keeps
        pluginHolder = nullptr;
        mainWindow = nullptr;
        // Comes last so that values changed while the holder and the window go down are written
        // too. The properties belong to this object, so they outlive both.
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        // The state is saved before any dialog is dismissed, and again on each retry, since the
        // retry enters here from the top.
        if (pluginHolder != nullptr)
            pluginHolder->savePluginState();

        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // True when there was a modal component to cancel. Quitting then waits for a later call
        // that finds none.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            // Give dismissed dialogs a moment to close before asking again.
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             // The application is looked up again, not captured,
                                             // because it may be gone when the delay ends.
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
            return;
        }

        quit();
    }

private:
    std::unique_ptr<juce::StandalonePluginHolder> createPluginHolder()
    {
        // appProperties owns and deletes the settings file, so a holder that owned it too would
        // delete it a second time.
        constexpr bool takeOwnershipOfSettings = false;
        constexpr bool autoOpenMidiDevices = false; // the user enables MIDI inputs in the settings dialog
        return std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(),
                                                               takeOwnershipOfSettings,
                                                               juce::String {},
                                                               nullptr,
                                                               juce::Array<juce::StandalonePluginHolder::PluginInOuts> {},
                                                               autoOpenMidiDevices);
    }

    // The holder has restored the saved state by now: the map file fills in a map the state did not bring.
    void keepMidiMapOf (juce::StandalonePluginHolder& holder)
    {
        // The holder knows its processor only by the JUCE base type. With another type the cast
        // gives null and no keeper is made.
        if (auto* instrument = dynamic_cast<DunmereAudioProcessor*> (holder.processor.get()))
            midiMapKeeper = std::make_unique<MidiMapKeeper> (instrument->midiMap(), MidiMapFile (MidiMapFile::defaultFile()));
    }

    // Members go in reverse order, so even without shutdown() the keeper goes before the holders,
    // and the properties go last.
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<MidiMapKeeper> midiMapKeeper;
};
} // namespace
} // namespace dunmere

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new dunmere::DunmereStandaloneApp(); }
