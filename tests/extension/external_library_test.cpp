// Native library functions: the test library beside this program, defined and called with
// every argument kind through the built-ins, refused names and counts, -ext, and unloading.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/extension/external_library.h"
#include "engine/script/builtin_rows.h"
#include "tests/script/builtins_fixture.h"

namespace {

namespace fs = std::filesystem;
using builtintest::Val;

std::vector<std::string> g_errors;
void capture(const char* message) { g_errors.push_back(message); }

BuiltinFn row(const char* name)
{
    static bool supplied = false;
    if (!supplied) {
        External_SupplyBuiltins();
        supplied = true;
    }
    return Builtin_Supplied(name);
}

Val call(const char* name, std::vector<Val> args)
{
    Val result;
    std::vector<RValue> raw;
    for (Val& a : args) raw.push_back(a.v);
    row(name)(result.v, nullptr, nullptr, int(raw.size()), raw.data());
    return result;
}

// external_define(library, entry, convention 0, result type, count, types...).
double define(const char* entry, int result_type, std::vector<int> types, const char* library = "testlib.dll")
{
    std::vector<Val> args = {library, entry, 0, result_type, int(types.size())};
    for (int t : types) args.push_back(t);
    return call("external_define", args).Num();
}

Val ext_call(double index, std::vector<Val> args)
{
    args.insert(args.begin(), Val(index));
    return call("external_call", args);
}

class ExternalLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_errors.clear();
        SetRaiseErrorHandler(capture);
        MainConsole().SetCapture(&m_main);
        DebugConsole().SetCapture(&m_debug);
        External_SetOptions(false, false);
    }
    void TearDown() override
    {
        SetRaiseErrorHandler(nullptr);
        MainConsole().SetCapture(nullptr);
        DebugConsole().SetCapture(nullptr);
        External_SetOptions(false, false);
        DLL_FreeAll();
    }
    double calls()
    {
        const double index = define("tl_calls", 0, {});
        return ext_call(index, {}).Num();
    }
    std::string m_main, m_debug;
};

TEST_F(ExternalLibraryTest, EveryArgumentShapeReachesTheLibrary)
{
    const double add = define("tl_add", 0, {0, 0});
    ASSERT_GE(add, 0) << m_main;
    EXPECT_EQ(ext_call(add, {2, 3.5}).Num(), 5.5);
    EXPECT_EQ(ext_call(define("tl_greet", 1, {1}), {"bob"}).Text(), "hello bob");
    EXPECT_EQ(ext_call(define("tl_mix", 0, {0, 1, 0}), {2, "abc", 50}).Num(), 208);
    EXPECT_EQ(ext_call(define("tl_join4", 1, {1, 0, 1, 0}), {"a", 1, "c", 2}).Text(), "a:1:c:2");
    EXPECT_EQ(ext_call(define("tl_five", 0, {0, 0, 0, 0, 0}), {1, 2, 3, 4, 5}).Num(), 54321);
    std::vector<Val> ones(16, Val(1));
    EXPECT_EQ(ext_call(define("tl_sixteen", 0, std::vector<int>(16, 0)), ones).Num(), 136);
    // A null text result is a string with no text.
    const Val null_text = ext_call(define("tl_null_text", 1, {}), {});
    EXPECT_TRUE(null_text.v.Is(RValueKind::String));
    EXPECT_EQ(null_text.Text(), "");
    // An export with the built-in signature gets the arguments as they are, whatever their count.
    const double builtin = define("tl_builtin", 0, {0});
    EXPECT_EQ(DLL_Function(int32_t(builtin))->kind, DllCallKind::Builtin);
    EXPECT_EQ(ext_call(builtin, {7, 8, 9}).Num(), 37);
    EXPECT_TRUE(g_errors.empty());
    EXPECT_EQ(DLL_Function(int32_t(add))->path, External_ProgramDirectory() + "/testlib.dll");
}

TEST_F(ExternalLibraryTest, CallsThatDoNotMatchReturnZeroUncalled)
{
    const double add = define("tl_add", 0, {0, 0});
    EXPECT_EQ(define("tl_add", 0, {0, 0}), add);  // the same entry again
    const double before = calls();
    EXPECT_EQ(ext_call(add, {1}).Num(), 0);
    EXPECT_EQ(ext_call(add, {1, 2, 3}).Num(), 0);
    EXPECT_EQ(ext_call(999, {1, 2}).Num(), 0);
    EXPECT_EQ(ext_call(-1, {1, 2}).Num(), -1);
    EXPECT_EQ(call("external_call", {}).Num(), -1);
    EXPECT_EQ(calls(), before);
    // -ext: plain functions are not called.
    External_SetOptions(true, false);
    EXPECT_EQ(ext_call(add, {1, 2}).Num(), 0);
    External_SetOptions(false, false);
    EXPECT_EQ(calls(), before);
    // Unloaded: every function of the library answers 0, a new definition too.
    call("external_free", {"testlib.dll"});
    EXPECT_EQ(ext_call(add, {1, 2}).Num(), 0);
    EXPECT_EQ(DLL_Function(int32_t(add))->module, nullptr);
}

TEST_F(ExternalLibraryTest, DefinitionsThatAreRefused)
{
    struct Case {
        std::vector<Val> args;
        const char* error;
    } cases[] = {
        {{"testlib.dll", "tl_add", 0, 0}, "Wrong number of arguments to external_define()"},
        {{"testlib.dll", "tl_add", 0, 0, 2, 0}, "Wrong number of arguments to external_define()"},
        {{"testlib.dll", "tl_five", 0, 0, 5, 0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{"testlib.dll", "tl_missing", 0, 0, 1, 0}, "Error defining an external function."},
        {{"nolib.dll", "tl_add", 0, 0, 0}, "Error defining an external function."},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.error);
        g_errors.clear();
        EXPECT_EQ(call("external_define", c.args).Num(), -1);
        EXPECT_EQ(g_errors, std::vector<std::string>{c.error});
    }
    std::vector<Val> seventeen = {"testlib.dll", "tl_sixteen", 0, 0, 17};
    for (int i = 0; i < 17; ++i) seventeen.push_back(0);
    g_errors.clear();
    EXPECT_EQ(call("external_define", seventeen).Num(), -1);
    EXPECT_EQ(g_errors, std::vector<std::string>{"DLL functions can have at most 16 arguments"});
    EXPECT_NE(m_main.find("Could not find function \"tl_missing\" in \"" + External_ProgramDirectory() +
                          "/testlib.dll\" with argument types [0]."),
              std::string::npos)
        << m_main;
    EXPECT_NE(m_main.find("dlopen(\"" + External_ProgramDirectory() + "/nolib.dll\") failed with error code"),
              std::string::npos)
        << m_main;
    EXPECT_NE(m_main.find(". File doesn't exist."), std::string::npos) << m_main;
}

// A game may write files only in its save area and the working directory: a library there is
// never loaded, by plain name or by path.
TEST_F(ExternalLibraryTest, LibrariesOutsideTheProgramDirectoryAreNotLoaded)
{
    const fs::path elsewhere = fs::temp_directory_path() / ("kilnary_ext_" + std::to_string(::getpid()));
    fs::create_directories(elsewhere);
    fs::copy_file(External_ProgramDirectory() + "/libtestlib.so", elsewhere / "planted.so",
                  fs::copy_options::overwrite_existing);
    const fs::path cwd = fs::current_path();
    fs::current_path(elsewhere);
    std::string path;
    EXPECT_EQ(DLL_Load("planted.so", &path), nullptr);
    EXPECT_EQ(path, External_ProgramDirectory() + "/planted.so");
    EXPECT_NE(m_main.find("/planted.so\") failed with error code"), std::string::npos) << m_main;
    EXPECT_NE(m_main.find("File doesn't exist."), std::string::npos) << m_main;
    for (const std::string& name : {(elsewhere / "planted.so").string(), std::string("./planted.so"),
                                    std::string("../planted.so"), std::string("sub\\planted.so")}) {
        SCOPED_TRACE(name);
        m_main.clear();
        EXPECT_EQ(DLL_Load(name.c_str(), &path), nullptr);
        EXPECT_NE(m_main.find("Refusing to load library"), std::string::npos) << m_main;
    }
    fs::current_path(cwd);
    fs::remove_all(elsewhere);
    // In wallpaper mode nothing loads and the built-ins refuse.
    External_SetOptions(false, true);
    m_main.clear();
    EXPECT_EQ(DLL_Load("testlib.dll", &path), nullptr);
    EXPECT_EQ(m_main, "Unable to load DLL testlib.dll in Live Wallpaper\n");
    g_errors.clear();
    call("external_call", {0});
    EXPECT_EQ(g_errors, std::vector<std::string>{"Error :: external_call invalid in a Live Wallpaper\n"});
}

}  // namespace
