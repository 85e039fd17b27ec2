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

// The ELF machine number of this program (62 on x86-64).
uint16_t HostMachine();
// A name for an ELF machine number ("Unknown" for numbers not listed).
const char* MachineName(uint16_t machine);
// Why the file at path cannot be a library for this program, or empty when it looks loadable:
// missing, a directory, unreadable, empty, too small, not ELF (noting Windows and Mac
// binaries), not 64-bit little-endian, or built for another machine.
std::string InspectFile(const std::string& path);

}  // namespace platform::dynlib
