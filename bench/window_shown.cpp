// Waits until a window with the given title is shown on the display, then
// exits 0. It prints "listening" once the X server reports every new top-level
// window to it, so a window mapped after that line cannot be missed. It is told
// of each mapping and each title change as it happens, so its exit follows the
// window's appearance by the time of one X round trip, where polling with
// xdotool (even "search --sync", which looks every half second) would add its
// own period.
// Usage: window_shown TITLE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// The window's title (WM_NAME or _NET_WM_NAME) is exactly `want`.
static bool titled(Display* dpy, Window w, const char* want)
{
    const Atom names[] = {XA_WM_NAME, XInternAtom(dpy, "_NET_WM_NAME", False)};
    for (Atom name : names) {
        XTextProperty text = {};
        if (!XGetTextProperty(dpy, w, &text, name))
            continue;
        const bool same = text.value && text.format == 8 && text.nitems == std::strlen(want) &&
                          std::memcmp(text.value, want, text.nitems) == 0;
        if (text.value)
            XFree(text.value);
        if (same)
            return true;
    }
    return false;
}

// The window is mapped and so shown (there is no window manager to reparent it).
static bool viewable(Display* dpy, Window w)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// Ignores errors about windows destroyed between an event and our look at them.
static int ignore_error(Display*, XErrorEvent*)
{
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_shown TITLE\n");
        return 2;
    }
    const char* want = argv[1];
    // Xvfb resets itself when its last client leaves (the previous run's), and
    // refuses connections meanwhile: try again for up to two seconds.
    Display* dpy = XOpenDisplay(nullptr);
    for (int i = 0; !dpy && i < 200; i++) {
        usleep(10000);
        dpy = XOpenDisplay(nullptr);
    }
    if (!dpy) {
        std::fprintf(stderr, "window_shown: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    // Windows already there, and title changes on them from now on.
    Window parent_unused, root_unused, *kids = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, root, &root_unused, &parent_unused, &kids, &n)) {
        for (unsigned i = 0; i < n; i++) {
            XSelectInput(dpy, kids[i], PropertyChangeMask);
            if (viewable(dpy, kids[i]) && titled(dpy, kids[i], want))
                return 0;
        }
        if (kids)
            XFree(kids);
    }
    XSync(dpy, False);
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        Window w = 0;
        if (ev.type == CreateNotify) {
            XSelectInput(dpy, ev.xcreatewindow.window, PropertyChangeMask);
            // A title set before we listened is seen when the window is mapped.
            continue;
        }
        if (ev.type == MapNotify)
            w = ev.xmap.window;
        else if (ev.type == PropertyNotify)
            w = ev.xproperty.window;
        if (w && viewable(dpy, w) && titled(dpy, w, want))
            return 0;
    }
}
