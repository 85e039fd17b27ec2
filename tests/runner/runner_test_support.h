// Shared helpers of the runner tests: a scratch directory, captured consoles and errors, and
// data files built with datapack's writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/errors.h"

namespace runner_test {

// A fresh directory under the system's temporary directory, removed at the end.
class ScratchDir {
public:
    explicit ScratchDir(const char* tag);
    ~ScratchDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Captures the debug and main consoles (echo off) and the raised errors while alive.
class Capture {
public:
    Capture();
    ~Capture();
    std::string debug;
    std::string main;
    static std::vector<std::string>& errors();
};

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string read_text(const std::string& path);

// The payload offset of the first chunk with this tag in a data file, or -1.
int64_t find_chunk(const std::vector<uint8_t>& file, const char* tag, uint32_t* length = nullptr);

// Runs a shell command; returns its exit status (or -1).
int run_command(const std::string& command);

// True when the lines appear in text in this order (each as a whole line).
::testing::AssertionResult lines_in_order(const std::string& text, const std::vector<std::string>& lines);

} // namespace runner_test
