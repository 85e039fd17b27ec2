// Native libraries: loading a shared object by full path, finding its exports, unloading it,
// and a diagnosis of a file that would not load (its ELF header read by hand).
#pragma once

#include <cstdint>
#include <string>

namespace platform::dynlib {

// Loads the library at path (resolving every symbol now, keeping them local). Null on failure,
// with the loader's text in *error and its errno in *code.
void* Open(const std::string& path, std::string* error, int* code);
// An export of a loaded library, null when it has none.
void* Symbol(void* library, const char* name);
void Close(void* library);
// Keeps every library loaded so far mapped until the process ends, whoever closes it later.
// Leak-checked builds call it before SDL unloads the display, OpenGL and D-Bus libraries it
// opened: what those still hold at exit is then reported under their own names, which the
// suppressions can match, not as an unknown module.
void KeepLoadedUntilExit();
// Whether this build runs under the address sanitizer's leak checker.
constexpr bool k_leak_checked =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The ELF machine number of this program (62 on x86-64).
uint16_t HostMachine();
// A name for an ELF machine number ("Unknown" for numbers not listed).
const char* MachineName(uint16_t machine);
// Why the file at path cannot be a library for this program, or empty when it looks loadable:
// missing, a directory, unreadable, empty, too small, not ELF (noting Windows and Mac
// binaries), not 64-bit little-endian, or built for another machine.
std::string InspectFile(const std::string& path);

}  // namespace platform::dynlib
