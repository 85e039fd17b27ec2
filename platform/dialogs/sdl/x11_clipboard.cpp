// The X clipboard's owner on a thread of its own (see x11_clipboard.h). The thread alone uses its
// display connection, so Xlib needs no locking of its own; a pipe wakes it to stop.
#include "platform/dialogs/sdl/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace platform {

namespace {

class ClipboardOwner {
public:
    ~ClipboardOwner() { Stop(); }

    bool Serve(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Stop();
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        if (::pipe(m_wake) != 0) {
            XCloseDisplay(display);
            return false;
        }
        m_display = display;
        m_text = text;
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(display, "CLIPBOARD", False);
        m_targets = XInternAtom(display, "TARGETS", False);
        m_utf8 = XInternAtom(display, "UTF8_STRING", False);
        m_text_target = XInternAtom(display, "TEXT", False);
        // The largest property one request can carry, less room for the request's own fields;
        // a text past it is refused to the asking program rather than sent in pieces.
        const long words = XExtendedMaxRequestSize(display) > 0 ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display);
        m_max_bytes = size_t(words) * 4 - 64;
        XSetSelectionOwner(display, m_clipboard, m_window, CurrentTime);
        if (XGetSelectionOwner(display, m_clipboard) != m_window) {
            Close();
            return false;
        }
        XFlush(display);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

private:
    void Stop()
    {
        if (m_thread.joinable()) {
            const char stop = 's';
            while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
            }
            m_thread.join();
        }
        Close();
    }

    void Close()
    {
        if (m_display != nullptr) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
            m_display = nullptr;
        }
        for (int& fd : m_wake) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }

    // Answers requests until the pipe says stop or another program takes the clipboard.
    void Run()
    {
        const int connection = ConnectionNumber(m_display);
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionClear) return;
                if (event.type == SelectionRequest) Answer(event.xselectionrequest);
            }
            pollfd fds[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if ((fds[1].revents & POLLIN) != 0) return;
            if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return;
        }
    }

    void Answer(const XSelectionRequestEvent& request)
    {
        // A program of the oldest kind names no property: the target's name is used.
        const Atom property = request.property != None ? request.property : request.target;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        if (request.selection == m_clipboard && request.target == m_targets) {
            const Atom offered[] = {m_targets, m_utf8, XA_STRING, m_text_target};
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), int(sizeof offered / sizeof offered[0]));
            reply.property = property;
        } else if (request.selection == m_clipboard &&
                   (request.target == m_utf8 || request.target == XA_STRING || request.target == m_text_target) &&
                   m_text.size() <= m_max_bytes) {
            XChangeProperty(m_display, request.requestor, property, request.target == XA_STRING ? XA_STRING : m_utf8, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(m_text.data()), int(m_text.size()));
            reply.property = property;
        }
        XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
    }

    std::mutex m_mutex;
    std::thread m_thread;
    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_clipboard = None, m_targets = None, m_utf8 = None, m_text_target = None;
    size_t m_max_bytes = 0;
    std::string m_text;
    int m_wake[2] = {-1, -1};
};

ClipboardOwner& owner()
{
    static ClipboardOwner instance;
    return instance;
}

}  // namespace

bool X11Clipboard_Serve(const std::string& text) { return owner().Serve(text); }

}  // namespace platform
