// Shared ground of the file tests.
#include "tests/io/file_fixture.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/core/csv.h"
#include "engine/io/builtins_file.h"
#include "engine/io/ds.h"
#include "engine/io/file_handles.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/ini_file.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/calls.h"

namespace filetest {

namespace {
std::string g_save, g_program, g_working;
bool g_off = false;
int g_tree_count = 0;
}  // namespace

SandboxTree::SandboxTree()
{
    root = std::filesystem::temp_directory_path() /
           ("kilnary_files_" + std::to_string(::getpid()) + "_" + std::to_string(g_tree_count++));
    save = root / "save";
    program = root / "program";
    outside = root / "outside";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(save);
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(outside);
    g_save = save.string() + "/";
    g_program = program.string() + "/";
    g_working = g_program;
    g_off = false;
    FileSandboxHooks& hooks = FileSandbox_Hooks();
    hooks.save_directory = [] { return g_save; };
    hooks.program_directory = [] { return g_program; };
    hooks.working_directory = [] { return g_working; };
    hooks.sandbox_off = [] { return g_off; };
    FileSandbox_SetCurrentDirectory(program.string());
}

SandboxTree::~SandboxTree()
{
    FileSandbox_Hooks() = FileSandboxHooks{};
    FileSandbox_SetCurrentDirectory("");
    std::error_code ec;
    // Directories a test made unreadable come back first, so that everything goes.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != decltype(it)(); it.increment(ec))
        if (it->is_directory() && !it->is_symlink())
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
}

std::string SandboxTree::Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void SandboxTree::Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void SandboxTree::SetWorkingDirectory(const std::string& directory) { g_working = directory; }
void SandboxTree::SetSandboxOff(bool off) { g_off = off; }

void FileTest::SetUp()
{
    Builtin_FreeTable();
    Builtin_ClearSupplied();
    Ds_FreeAll();
    File_RegisterBuiltins();
    BuiltinRows_Register(BuiltinRegistrar::File);
    Csv_SetFileSource(File_CsvSource());
    Csv_SetGridSink(Ds_CsvGridSink());
}

void FileTest::TearDown()
{
    Ini_Close();
    FileHandles_Reset();
    Csv_SetFileSource(nullptr);
    Csv_SetGridSink(nullptr);
    Ds_FreeAll();
    Builtin_FreeTable();
    Builtin_ClearSupplied();
}

Val FileTest::Call(const char* name, std::vector<Val> args)
{
    const int32_t index = Builtin_IndexOf(name);
    EXPECT_GE(index, 0) << name << " is not registered";
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Val result;
    Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), index, pointers.data());
    return result;
}

}  // namespace filetest
