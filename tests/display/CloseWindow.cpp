// Asks a top-level window to close the way a window manager does when the user clicks its
// close button: a WM_DELETE_WINDOW message under WM_PROTOCOLS. Xvfb runs no window manager,
// and xdotool's windowclose destroys the window instead of asking.
//
// JUCE looks the two atoms up once, when it connects, and only if they exist already (a
// window manager makes them); on a bare Xvfb they do not, and JUCE would never recognise the
// message. So run this with --intern-atoms before starting the app, as a desktop would have.
//
// usage: nadrel-close-window WINDOW_ID   (decimal or 0x hex, as xdotool prints it)
//        nadrel-close-window --intern-atoms

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: nadrel-close-window WINDOW_ID | --intern-atoms\n");
        return 2;
    }

    const bool internOnly = std::strcmp (argv[1], "--intern-atoms") == 0;
    char* end = nullptr;
    const auto window = static_cast<Window> (std::strtoul (argv[1], &end, 0));
    if (! internOnly && (end == argv[1] || *end != '\0' || window == 0))
    {
        std::fprintf (stderr, "nadrel-close-window: \"%s\" is not a window ID\n", argv[1]);
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "nadrel-close-window: cannot open the display\n");
        return 1;
    }

    const auto protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const auto deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    if (internOnly)
    {
        XCloseDisplay (display);
        return 0;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (deleteWindow);
    event.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    XSync (display, False);
    XCloseDisplay (display);
    return sent ? 0 : 1;
}
