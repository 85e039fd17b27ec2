// Pastes the X clipboard as a program would: asks the CLIPBOARD selection's owner for its text as
// UTF8_STRING and writes it to standard output. Usage: x11_paste [SECONDS] (default 5). Exit code
// 0 with the text; 1 without a display; 2 when no program owns the clipboard or the owner refused;
// 3 when the owner did not answer within the time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_paste: no display\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom into = XInternAtom(display, "KILNARY_PASTE", False);
    if (XGetSelectionOwner(display, clipboard) == None) return 2;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, utf8, into, window, CurrentTime);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify || event.xselection.selection != clipboard) continue;
            if (event.xselection.property == None) return 2;
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, into, 0, 0x7FFFFFFF / 4, True, AnyPropertyType, &type, &format, &count,
                                   &after, &data) != Success)
                return 2;
            if (data != nullptr && format == 8) std::fwrite(data, 1, count, stdout);
            if (data != nullptr) XFree(data);
            return format == 8 ? 0 : 2;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 3;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
}
