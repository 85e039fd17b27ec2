// Loading the system's OpenGL driver on a thread of its own while start-up does other work.
#include "platform/gpu/gl33/gl33_device.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace platform::gpu {
namespace {

// Mesa's vendor libraries as the GL dispatch libraries name them, and the driver module that
// serves a display without a GPU. Debian installs every Mesa driver module as one file under
// many names, so loading this one also loads the module a GPU's name picks.
constexpr const char* k_glx_vendor = "libGLX_mesa.so.0";
constexpr const char* k_egl_vendor = "libEGL_mesa.so.0";
constexpr const char* k_driver_file = "swrast_dri.so";

bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory Mesa looks in for its driver modules: the first directory of LIBGL_DRIVERS_PATH
// that has the module (Mesa reads the variable only when the process runs with its own ids),
// else "dri" beside the vendor library.
std::string driver_directory(void* vendor) {
    const char* list = getuid() == geteuid() && getgid() == getegid() ? std::getenv("LIBGL_DRIVERS_PATH") : nullptr;
    if (list != nullptr && list[0] != '\0') {
        std::string all = list;
        for (size_t start = 0; start <= all.size();) {
            size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            const std::string dir = all.substr(start, end - start);
            if (!dir.empty() && is_file(dir + "/" + k_driver_file)) return dir;
            start = end + 1;
        }
        return {};
    }
    link_map* map = nullptr;
    if (vendor == nullptr || dlinfo(vendor, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return {};
    std::string path = map->l_name;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash) + "/dri";
}

// Loads the vendor library and the driver module, resolving their symbols now, as the GL
// libraries will when the context is made; that later load then finds them in place. The
// libraries stay loaded for the process: every pass makes a context again.
void preload(bool window) {
    // An X11 window's context comes through GLX unless EGL is asked for (or there is no X
    // display, and the run falls back to a surfaceless context).
    const char* force_egl = std::getenv("SDL_VIDEO_X11_FORCE_EGL");
    const char* display = std::getenv("DISPLAY");
    if (force_egl != nullptr && force_egl[0] != '\0' && force_egl[0] != '0') window = false;
    if (display == nullptr || display[0] == '\0') window = false;
    void* vendor = dlopen(window ? k_glx_vendor : k_egl_vendor, RTLD_NOW | RTLD_LOCAL);
    const std::string dir = driver_directory(vendor);
    if (dir.empty()) return;
    const std::string driver = dir + "/" + k_driver_file;
    if (is_file(driver)) dlopen(driver.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The loading thread. The process must not end while it runs: the driver's libraries register
// their static objects' destructors as they load, and exit would run those under the loader.
// The thread is joined by a thread-local object of the thread that started it (start-up's):
// exit runs the calling thread's thread-local destructors before any other exit handler.
// (The thread object itself is never destroyed, so an exit from another thread does not end the
// process over a thread still joinable.)
std::once_flag g_started;
std::thread* g_thread = nullptr;

struct JoinAtExit {
    ~JoinAtExit() {
        if (g_thread != nullptr && g_thread->joinable()) g_thread->join();
    }
};

}  // namespace

void Gl33_PreloadDriver(bool window) {
    std::call_once(g_started, [window] {
        static thread_local JoinAtExit join_at_exit;
        (void)join_at_exit;
        try {
            g_thread = new std::thread(preload, window);
        } catch (const std::system_error&) {
            // Without a thread the context loads the driver itself, as it always could.
        }
    });
}

}  // namespace platform::gpu
