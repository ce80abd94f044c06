#include "StandaloneApp.h"

#include "JackDeviceType.h"
#include "plugin/StandaloneProcessor.h"

StandaloneApp::StandaloneApp()
{
    // The file JUCE's own standalone app uses, so settings made before carry over.
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    settings.setStorageParameters (options);
}

void StandaloneApp::initialise (const juce::String&)
{
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    window = std::make_unique<juce::StandaloneFilterWindow> (
        getApplicationName(), background, settings.getUserSettings(), false, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts> { { static_cast<short> (StandaloneProcessor::inputChannels), 2 } });

    startAudio();
    window->setVisible (true);
}

// JUCE's window has opened its audio device before JACK could be offered: add JACK, then
// open what the settings remember, or JACK when nothing is remembered and a server runs.
void StandaloneApp::startAudio()
{
    auto& devices = window->getDeviceManager();
    auto jack = std::make_unique<JackDeviceType>();
    jack->scanForDevices();
    devices.addAudioDeviceType (std::move (jack));
    devices.addChangeListener (this);

    const auto saved = settings.getUserSettings()->getXmlValue ("audioSetup");
    const auto savedType = saved != nullptr ? saved->getStringAttribute ("deviceType") : juce::String();
    if (savedType == JackDeviceType::typeName || (saved == nullptr && JackDeviceType::serverIsRunning()))
    {
        // Closed first: switching types with a device open makes JUCE wait a second and a half.
        devices.closeAudioDevice();
        if (saved != nullptr)
            window->getPluginHolder()->reloadAudioDeviceState (true, {}, nullptr);
        else
            devices.setCurrentAudioDeviceType (JackDeviceType::typeName, true);
    }
    changeListenerCallback (nullptr);
}

// Every change of device, the user's or a first start's, is written down at once (JUCE's
// window writes it only when the app closes normally).
void StandaloneApp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* holder = window->getPluginHolder();
    const auto* device = window->getDeviceManager().getCurrentAudioDevice();
    if (device != nullptr && device->getTypeName() == JackDeviceType::typeName)
        holder->getMuteInputValue().setValue (false);

    if (source != nullptr && device != nullptr)
    {
        holder->saveAudioDeviceState();
        settings.saveIfNeeded();
    }
}

void StandaloneApp::shutdown()
{
    if (window != nullptr)
        window->getDeviceManager().removeChangeListener (this);
    window = nullptr;
    settings.saveIfNeeded();
}

void StandaloneApp::systemRequestedQuit()
{
    if (window != nullptr)
        window->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
