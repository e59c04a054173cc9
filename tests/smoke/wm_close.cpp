// Closes an X window from outside, as another program would. By default it
// asks politely, the way a window manager's close button does (a
// WM_DELETE_WINDOW client message); with --destroy it destroys the window
// outright, and with --kill it cuts its owner's connection to the display.
// Usage: wm_close [--destroy | --kill] WINDOW_ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* mode = argc == 3 ? argv[1] : "";
    if ((argc != 2 && argc != 3) ||
        (argc == 3 && std::strcmp(mode, "--destroy") != 0 && std::strcmp(mode, "--kill") != 0)) {
        std::fprintf(stderr, "usage: wm_close [--destroy | --kill] WINDOW_ID\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "wm_close: cannot open display\n");
        return 1;
    }
    Window w = static_cast<Window>(std::strtoul(argv[argc - 1], nullptr, 0));
    if (!std::strcmp(mode, "--destroy")) {
        XDestroyWindow(dpy, w);
    } else if (!std::strcmp(mode, "--kill")) {
        XKillClient(dpy, w);
    } else {
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &ev);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return 0;
}
