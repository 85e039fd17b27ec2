// Native libraries through the system loader, and the ELF header check behind load failures.
#include "platform/dynlib/dynlib.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform::dynlib {

void* Open(const std::string& path, std::string* error, int* code)
{
    errno = 0;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) return library;
    if (code) *code = errno;
    if (error) {
        const char* text = dlerror();
        *error = text != nullptr ? text : "?";
    }
    return nullptr;
}

void KeepLoadedUntilExit()
{
    // The names are gathered first: the loader's list is not to be changed while it is walked.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Opened again without loading, each stays for good; the handles are never closed.
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

void* Symbol(void* library, const char* name)
{
    if (library == nullptr || name == nullptr) return nullptr;
    dlerror();
    return dlsym(library, name);
}

void Close(void* library)
{
    if (library != nullptr) dlclose(library);
}

uint16_t HostMachine()
{
#if defined(__x86_64__)
    return 62;
#elif defined(__aarch64__)
    return 183;
#elif defined(__i386__)
    return 3;
#elif defined(__arm__)
    return 40;
#elif defined(__riscv)
    return 243;
#elif defined(__powerpc64__)
    return 21;
#else
    return 0;
#endif
}

const char* MachineName(uint16_t machine)
{
    switch (machine) {
    case 2: return "SPARC";
    case 3: return "x86/I386";
    case 8: return "MIPS";
    case 20: return "POWERPC";
    case 21: return "POWERPC64";
    case 22: return "S390";
    case 40: return "ARM";
    case 42: return "SUPERH";
    case 50: return "IA64";
    case 62: return "x86-64/AMD64";
    case 183: return "ARM64/AARCH64";
    case 243: return "RISC-V";
    case 258: return "LOONGARCH";
    default: return "Unknown";
    }
}

namespace {

bool known_machine(uint16_t machine) { return std::strcmp(MachineName(machine), "Unknown") != 0; }

struct File {
    FILE* f = nullptr;
    ~File()
    {
        if (f) std::fclose(f);
    }
    bool Read(long offset, void* out, size_t n)
    {
        return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    }
};

std::string hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

}  // namespace

std::string InspectFile(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return "File doesn't exist.";
    if (S_ISDIR(st.st_mode)) return "Path points to a directory, not a file.";
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (file.f == nullptr) return "Couldn't open the file for inspection.";
    const long long size = st.st_size;
    if (size == 0) return "The file is empty.";
    if (size <= 64) return "The file is too small to be a valid library.";
    uint8_t ident[20];
    if (!file.Read(0, ident, 4)) return "Couldn't check the ELF signature for the file.";
    const uint32_t magic = uint32_t(ident[0]) << 24 | uint32_t(ident[1]) << 16 | uint32_t(ident[2]) << 8 | ident[3];
    if (magic != 0x7F454C46u) {
        std::string text = "The file is not a valid library (expected a 0x7f454c46 signature, got 0x" + hex(magic, 8) + ").";
        const uint32_t le = uint32_t(ident[0]) | uint32_t(ident[1]) << 8 | uint32_t(ident[2]) << 16 | uint32_t(ident[3]) << 24;
        if (ident[0] == 'M' && ident[1] == 'Z')
            text += " Looks like a Windows binary (DLL).";
        else if (le == 0xFEEDFACEu || le == 0xFEEDFACFu || magic == 0xCAFEBABEu)
            text += " Looks like a Mac binary (DyLib).";
        return text;
    }
    if (!file.Read(0, ident, 20)) return "Couldn't read the ELF header from the file.";
    if (ident[4] != 2) return "The file is not a 64-bit library (ELF class " + std::to_string(ident[4]) + ").";
    if (ident[5] != 1) return "The file is not a little-endian library (ELF data encoding " + std::to_string(ident[5]) + ").";
    const uint16_t machine = uint16_t(ident[18] | ident[19] << 8);
    const uint16_t host = HostMachine();
    if (machine == host) return "";
    return std::string(known_machine(machine) ? "Machine type" : "Possible machine type") +
           " mismatch - library is type " + std::to_string(machine) + " (" + MachineName(machine) +
           "), game is type " + std::to_string(host) + " (" + MachineName(host) + ").";
}

}  // namespace platform::dynlib
