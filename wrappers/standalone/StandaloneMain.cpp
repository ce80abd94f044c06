// The standalone app's entry point: the command line is answered and the display checked
// before JUCE starts, which without a display would fail inside its window code.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <dlfcn.h>
#include <iostream>

// Declared without a body here; main hands it to JUCE as the factory that builds the app object.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
const char* const usage =
    "usage: Nadrel [--help] [--version]\n"
    "\n"
    "Nadrel, the sidechain distance effect, as an app of its own. It plays through ALSA or\n"
    "JACK (Options > Audio/MIDI Settings; the choice is remembered, and with nothing chosen a\n"
    "running JACK or PipeWire server is used). Under JACK it is the client \"Nadrel\" with the\n"
    "inputs \"Input L\", \"Input R\", \"Sidechain L\", \"Sidechain R\" and the outputs\n"
    "\"Output L\", \"Output R\": route the track to the inputs and a voice to the sidechain.\n"
    "It needs a graphical display; for files use nadrel-render.\n";

// True when an X display answers: JUCE draws through X11, which it loads at run time.
bool displayAvailable()
{
    // An unset or empty DISPLAY means there is no X server to reach, so libX11 is never loaded.
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;

    // RTLD_LOCAL keeps the probe's symbols out of the global namespace; if libX11 cannot be
    // loaded, that counts as no display.
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto* open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto* close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    // Passing nullptr makes Xlib read DISPLAY itself; the connection is only a probe and is closed
    // at once.
    void* connection = open != nullptr && close != nullptr ? open (nullptr) : nullptr;
    if (connection != nullptr)
        close (connection);
    dlclose (x11);
    return connection != nullptr;
}
} // namespace

int main (int argc, char* argv[])
{
    // The first argument decides: help or version exits 0, and anything else exits 2. So
    // "--version --bogus" prints the version, while "--bogus --version" fails.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::cout << usage;
            return 0;
        }
        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::cout << JucePlugin_Name << " " << JucePlugin_VersionString << "\n";
            return 0;
        }
        std::cerr << "Nadrel: unknown argument " << argv[i] << "\n\n" << usage;
        return 2;
    }

    // This check runs after the arguments, so --help and --version work without a display.
    if (! displayAvailable())
    {
        std::cerr << "Nadrel needs a graphical display; for files use nadrel-render\n";
        return 1;
    }

    // createInstance must be set before JUCE's main runs, because main calls it to create the
    // application.
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
