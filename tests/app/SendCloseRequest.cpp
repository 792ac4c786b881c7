// SPDX-License-Identifier: GPL-3.0-or-later
// Asks an X11 window to close the way a window manager's close button does:
// a WM_DELETE_WINDOW client message. Usage: send_close_request WINDOW_ID
//
// JUCE looks the WM_PROTOCOLS and WM_DELETE_WINDOW atoms up only if they
// already exist when it opens the display; a desktop's window manager has
// created them long before, a bare Xvfb has not. "send_close_request
// --intern-atoms" creates them, and must run before the application starts
// (on a server started with -noreset, which keeps them after it disconnects).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s WINDOW_ID | --intern-atoms\n", argv[0]);
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return 1;

    if (std::strcmp (argv[1], "--intern-atoms") == 0)
    {
        const bool created = XInternAtom (display, "WM_PROTOCOLS", False) != None
                          && XInternAtom (display, "WM_DELETE_WINDOW", False) != None;
        XCloseDisplay (display);
        return created ? 0 : 1;
    }

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window) std::strtoul (argv[1], nullptr, 0);
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    const Status sent = XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay (display);
    return sent != 0 ? 0 : 1;
}
