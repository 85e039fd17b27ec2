// The extension package containers: count setters that destroy and create children, indexed
// getters that answer null outside the count, defaults of new functions, first-match lookups,
// owned texts, and the random "temp" folder name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/extension/extension_containers.h"

namespace {

TEST(ExtensionContainers, IndexedGettersAnswerNullOutsideTheCount)
{
    CExtensionPackage p;
    p.SetFileCount(3);
    p.SetOptionCount(2);
    p.GetFile(0)->SetFunctionCount(1);
    struct Case {
        int32_t index;
        bool present;
    };
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{2, true}, Case{3, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(p.GetFile(c.index) != nullptr, c.present);
    }
    EXPECT_EQ(p.GetOption(2), nullptr);
    EXPECT_EQ(p.GetOption(-1), nullptr);
    EXPECT_NE(p.GetOption(1), nullptr);
    EXPECT_EQ(p.GetFile(0)->GetFunction(1), nullptr);
    EXPECT_NE(p.GetFile(0)->GetFunction(0), nullptr);
}

TEST(ExtensionContainers, ShrinkingDestroysChildrenAndGrowingCreatesClearedOnes)
{
    CExtensionPackage p;
    p.SetFileCount(3);
    for (int32_t i = 0; i < 3; ++i) {
        p.GetFile(i)->SetFileName(("lib" + std::to_string(i) + ".dll").c_str());
        p.GetFile(i)->SetKind(7);
        p.GetFile(i)->SetInitFunction("init");
        p.GetFile(i)->SetFunctionCount(2);
    }
    p.SetFileCount(1);
    EXPECT_EQ(p.GetFileCount(), 1);
    EXPECT_STREQ(p.GetFile(0)->GetFileName(), "lib0.dll");
    EXPECT_EQ(p.GetFile(1), nullptr);
    p.SetFileCount(3);
    ASSERT_EQ(p.GetFileCount(), 3);
    for (int32_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CExtensionFile* f = p.GetFile(i);
        EXPECT_EQ(f->GetFileName(), nullptr);
        EXPECT_EQ(f->GetInitFunction(), nullptr);
        EXPECT_EQ(f->GetFinalFunction(), nullptr);
        EXPECT_EQ(f->GetKind(), 0);
        EXPECT_EQ(f->GetFunctionCount(), 0);
    }
    EXPECT_STREQ(p.GetFile(0)->GetFileName(), "lib0.dll");
    // A negative count is 0.
    p.SetFileCount(-5);
    EXPECT_EQ(p.GetFileCount(), 0);
    EXPECT_EQ(p.GetFile(0), nullptr);
}

TEST(ExtensionContainers, NewFunctionsAndOptionsHaveTheirDefaults)
{
    CExtensionFile f;
    f.SetFunctionCount(1);
    const CExtensionFunction* fn = f.GetFunction(0);
    EXPECT_EQ(fn->GetName(), nullptr);
    EXPECT_EQ(fn->GetExternalName(), nullptr);
    EXPECT_EQ(fn->GetKind(), 0);
    EXPECT_EQ(fn->GetId(), 0);
    EXPECT_EQ(fn->GetArgumentCount(), -1);
    EXPECT_EQ(fn->GetReturnType(), 2);
    EXPECT_EQ(fn->GetPackage(), nullptr);
    for (int32_t i = -2; i < 20; ++i) EXPECT_EQ(fn->GetArgumentType(i), 2) << i;

    CExtensionPackage p;
    p.SetOptionCount(1);
    EXPECT_EQ(p.GetOption(0)->GetName(), nullptr);
    EXPECT_EQ(p.GetOption(0)->GetValue(), nullptr);
    EXPECT_EQ(p.GetOption(0)->GetType(), 0);
}

TEST(ExtensionContainers, ArgumentTypesAreKeptOnlyForTheFirstSixteen)
{
    CExtensionFunction fn;
    struct Case {
        int32_t index, stored, read;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{15, 1, 1}, Case{16, 1, 2}, Case{-1, 1, 2}}) {
        SCOPED_TRACE(c.index);
        fn.SetArgumentType(c.index, c.stored);
        EXPECT_EQ(fn.GetArgumentType(c.index), c.read);
    }
    // The slots around the refused ones are untouched.
    EXPECT_EQ(fn.GetArgumentType(14), 2);
}

TEST(ExtensionContainers, FindFunctionWalksFilesInOrderAndTakesTheFirstMatch)
{
    CExtensionPackage p;
    p.SetFileCount(2);
    p.GetFile(0)->SetFunctionCount(1);
    p.GetFile(0)->GetFunction(0)->SetName("alpha");
    p.GetFile(1)->SetFunctionCount(3);
    p.GetFile(1)->GetFunction(0)->SetName("beta");
    p.GetFile(1)->GetFunction(0)->SetId(10);
    p.GetFile(1)->GetFunction(1)->SetName("beta");
    p.GetFile(1)->GetFunction(1)->SetId(11);
    // Function 2 keeps no name: it never matches.

    ASSERT_NE(p.FindFunction("beta"), nullptr);
    EXPECT_EQ(p.FindFunction("beta")->GetId(), 10);
    EXPECT_EQ(p.FindFunction("alpha"), p.GetFile(0)->GetFunction(0));
    EXPECT_EQ(p.FindFunction("Beta"), nullptr);  // case-sensitive
    EXPECT_EQ(p.FindFunction("bet"), nullptr);
    EXPECT_EQ(p.FindFunction(nullptr), nullptr);

    p.SetOptionCount(3);
    p.GetOption(0)->SetName("speed");
    p.GetOption(1)->SetName("title");
    p.GetOption(2)->SetName("speed");
    EXPECT_EQ(p.FindOption("speed"), p.GetOption(0));
    EXPECT_EQ(p.FindOption("title"), p.GetOption(1));
    EXPECT_EQ(p.FindOption("missing"), nullptr);
}

TEST(ExtensionContainers, SettersKeepTheirOwnCopyAndNullStaysNull)
{
    CExtensionPackage p;
    char name[] = "Pack";
    p.SetName(name);
    name[0] = 'X';
    EXPECT_STREQ(p.GetName(), "Pack");
    EXPECT_NE(p.GetName(), name);
    p.SetName("Second");
    EXPECT_STREQ(p.GetName(), "Second");
    p.SetName(nullptr);
    EXPECT_EQ(p.GetName(), nullptr);
    p.SetVersion("1.0");
    EXPECT_STREQ(p.GetVersion(), "1.0");
}

TEST(ExtensionContainers, ClearKeepsOptionsAndGivesANewTempFolder)
{
    CExtensionPackage p;
    const std::string folder = p.GetFolderName();
    ASSERT_EQ(folder.rfind("temp", 0), 0u);
    const int number = std::atoi(folder.c_str() + 4);
    EXPECT_GE(number, 0);
    EXPECT_LT(number, 999);
    EXPECT_EQ(folder, "temp" + std::to_string(number));

    p.SetName("n");
    p.SetVersion("v");
    p.SetFolderName("VexoGames");
    p.SetFileCount(2);
    p.SetOptionCount(2);
    p.Clear();
    EXPECT_EQ(p.GetName(), nullptr);
    EXPECT_EQ(p.GetFileCount(), 0);
    EXPECT_EQ(p.GetOptionCount(), 2);
    EXPECT_STREQ(p.GetVersion(), "v");
    EXPECT_EQ(std::strncmp(p.GetFolderName(), "temp", 4), 0);
}

}  // namespace
