// Shared helpers of the buffer tests.
#include "tests/io/io_test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/value_text.h"
#include "engine/io/buffer_files.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/calls.h"

namespace io_test {

Val Val::Ref(int32_t type, int32_t index)
{
    Val r;
    value_from_ref(&r.v, type, index);
    return r;
}

Val Val::Of(const RValue& raw)
{
    Val r;
    value_copy_construct(&r.v, &raw);
    return r;
}

Val& Val::operator=(const Val& o)
{
    if (this != &o) assign_value(&v, &o.v);
    return *this;
}

double Val::Num() const
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Bool: return v.real;
    case RValueKind::Int32: return v.v32;
    case RValueKind::Int64: return double(v.v64);
    default: return __builtin_nan("");
    }
}

std::string Val::Text() const { return RValue_TextOf(&v); }

int32_t Val::Index() const { return v.Is(RValueKind::Ref) ? Ref_Index(v.v64) : int32_t(Num()); }

namespace {
std::vector<std::string>* g_errors = nullptr;
}

Capture::Capture()
{
    g_errors = &errors;
    SetRaiseErrorHandler([](const char* message) {
        if (g_errors != nullptr) g_errors->push_back(message);
    });
    DebugConsole().SetCapture(&console);
    DebugConsole().SetEcho(false);
}

Capture::~Capture()
{
    SetRaiseErrorHandler(nullptr);
    g_errors = nullptr;
    DebugConsole().SetCapture(nullptr);
    DebugConsole().SetEcho(true);
}

void BufferCalls::SetUp()
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    Buffer_FreeAll();
    Buffer_RegisterBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::Buffer);
}

void BufferCalls::TearDown()
{
    Buffer_FreeAll();
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

Val BufferCalls::Call(const char* name, std::vector<Val> args)
{
    const int32_t index = Builtin_IndexOf(name);
    EXPECT_GE(index, 0) << name << " is not registered";
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Val result;
    Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), index, pointers.data());
    return result;
}

IBuffer* BufferCalls::Get(const Val& handle) { return Buffer_Get(handle.Index()); }

std::vector<uint8_t> BufferCalls::BytesOf(const Val& handle, int from, int count)
{
    IBuffer* b = Get(handle);
    if (b == nullptr || from < 0 || from + count > b->m_size) return {};
    return std::vector<uint8_t>(b->m_data + from, b->m_data + from + count);
}

namespace {

std::filesystem::path g_save, g_bundle;

bool load(const std::filesystem::path& path, std::vector<uint8_t>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

ScratchFiles::ScratchFiles()
{
    m_root = std::filesystem::temp_directory_path() / ("kilnary_io_" + std::to_string(::getpid()));
    save = m_root / "save";
    bundle = m_root / "bundle";
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(bundle);
    g_save = save;
    g_bundle = bundle;
    BufferFileServices& files = Buffer_FileServices();
    files.save_write = [](const char* name, const void* bytes, size_t length) {
        std::ofstream out(g_save / name, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), std::streamsize(length));
        return bool(out);
    };
    files.save_exists = [](const char* name) { return std::filesystem::is_regular_file(g_save / name); };
    files.save_load = [](const char* name, std::vector<uint8_t>* bytes) { return load(g_save / name, bytes); };
    files.bundle_exists = [](const char* name) { return std::filesystem::is_regular_file(g_bundle / name); };
    files.bundle_load = [](const char* name, std::vector<uint8_t>* bytes) { return load(g_bundle / name, bytes); };
}

ScratchFiles::~ScratchFiles()
{
    Buffer_FileServices() = BufferFileServices{};
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
}

std::vector<uint8_t> ScratchFiles::Read(const std::filesystem::path& path) const
{
    std::vector<uint8_t> bytes;
    load(path, &bytes);
    return bytes;
}

void ScratchFiles::Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace io_test
