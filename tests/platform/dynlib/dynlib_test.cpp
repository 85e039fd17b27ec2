// The diagnosis of library files that will not load, read from their headers.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dynlib/dynlib.h"

namespace {

namespace fs = std::filesystem;
namespace dl = platform::dynlib;

// An ELF header of 96 bytes with the given class, data encoding and machine.
std::vector<uint8_t> elf(uint8_t klass, uint8_t data, uint16_t machine)
{
    std::vector<uint8_t> bytes(96, 0);
    bytes[0] = 0x7F;
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    bytes[4] = klass;
    bytes[5] = data;
    bytes[18] = uint8_t(machine);
    bytes[19] = uint8_t(machine >> 8);
    return bytes;
}

TEST(DynlibInspect, TheFirstReasonAFileCannotLoad)
{
    const fs::path dir = fs::temp_directory_path() / ("kilnary_dynlib_" + std::to_string(::getpid()));
    fs::create_directories(dir / "adir");
    auto write = [&](const char* name, std::vector<uint8_t> bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return (dir / name).string();
    };
    std::vector<uint8_t> pe(128, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    std::vector<uint8_t> macho(128, 0);
    macho[0] = 0xCF;
    macho[1] = 0xFA;
    macho[2] = 0xED;
    macho[3] = 0xFE;
    const std::string host = std::to_string(dl::HostMachine()) + " (" + dl::MachineName(dl::HostMachine()) + ").";
    struct Case {
        std::string path, text;
    } cases[] = {
        {(dir / "missing.so").string(), "File doesn't exist."},
        {(dir / "adir").string(), "Path points to a directory, not a file."},
        {write("empty.so", {}), "The file is empty."},
        {write("small.so", std::vector<uint8_t>(64, 1)), "The file is too small to be a valid library."},
        {write("pe.dll", pe),
         "The file is not a valid library (expected a 0x7f454c46 signature, got 0x4d5a0000). Looks like a Windows binary (DLL)."},
        {write("mac.dylib", macho),
         "The file is not a valid library (expected a 0x7f454c46 signature, got 0xcffaedfe). Looks like a Mac binary (DyLib)."},
        {write("text.so", std::vector<uint8_t>(100, 'a')),
         "The file is not a valid library (expected a 0x7f454c46 signature, got 0x61616161)."},
        {write("elf32.so", elf(1, 1, 3)), "The file is not a 64-bit library (ELF class 1)."},
        {write("big.so", elf(2, 2, 62)), "The file is not a little-endian library (ELF data encoding 2)."},
        {write("arm.so", elf(2, 1, dl::HostMachine() == 183 ? 62 : 183)),
         std::string("Machine type mismatch - library is type ") + (dl::HostMachine() == 183 ? "62 (x86-64/AMD64)" : "183 (ARM64/AARCH64)") +
             ", game is type " + host},
        {write("odd.so", elf(2, 1, 9999)), "Possible machine type mismatch - library is type 9999 (Unknown), game is type " + host},
        {write("good.so", elf(2, 1, dl::HostMachine())), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dl::InspectFile(c.path), c.text);
    }
    std::string error;
    int code = 0;
    EXPECT_EQ(dl::Open((dir / "text.so").string(), &error, &code), nullptr);
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A library loaded before the call stays mapped after its last handle is closed, where
// without the call it goes. The C library's small compatibility library serves: nothing else
// here loads it, and it unloads (a C++ library with unique symbols never would).
TEST(DynlibKeepLoaded, LibrariesLoadedBeforeTheCallOutliveTheirLastClose)
{
    const std::string library = "libutil.so.1";
    const auto loaded = [&] {
        void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr) dlclose(handle);
        return handle != nullptr;
    };
    std::string error;
    int code = 0;
    void* first = dl::Open(library, &error, &code);
    ASSERT_NE(first, nullptr) << error;
    dl::Close(first);
    EXPECT_FALSE(loaded()) << "closed without the call, the library goes";

    void* second = dl::Open(library, &error, &code);
    ASSERT_NE(second, nullptr) << error;
    dl::KeepLoadedUntilExit();
    dl::Close(second);
    EXPECT_TRUE(loaded());
}

}  // namespace
