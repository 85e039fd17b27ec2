// Shared ground of the file tests: a scratch tree standing in for the save area
// (root/save), the program area (root/program, also the current directory) and a place
// outside both (root/outside), the sandbox pointed at it, and the file group registered alone
// and called by name as compiled code calls built-ins.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/io/io_test_support.h"

namespace filetest {

using io_test::Val;

// The sandbox's save and program areas in a fresh scratch tree, restored afterwards.
class SandboxTree {
public:
    SandboxTree();
    ~SandboxTree();
    std::filesystem::path root, save, program, outside;
    // Whole files by path.
    static std::string Read(const std::filesystem::path& path);
    static void Write(const std::filesystem::path& path, const std::string& bytes);
    // Points the sandbox's working directory (the game file's directory) elsewhere.
    static void SetWorkingDirectory(const std::string& directory);
    static void SetSandboxOff(bool off);
};

class FileTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Val Call(const char* name, std::vector<Val> args = {});
    double Num(const char* name, std::vector<Val> args = {}) { return Call(name, std::move(args)).Num(); }
    std::string Text(const char* name, std::vector<Val> args = {}) { return Call(name, std::move(args)).Text(); }
    SandboxTree tree;
    io_test::Capture capture;
};

}  // namespace filetest
