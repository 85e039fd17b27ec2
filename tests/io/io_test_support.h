// Shared helpers of the buffer tests: owned values, captured errors and debug-console text,
// calls of built-ins by name through the registry, and buffer files in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/ibuffer.h"
#include "engine/core/rvalue.h"

namespace io_test {

// A value the test owns.
class Val {
public:
    Val() { value_from_undefined(&v); v.flags = 0; }
    Val(double d) { value_from_real(&v, d); v.flags = 0; }
    Val(int d) : Val(double(d)) {}
    Val(const char* s) { RValue_InitString(&v, s); v.flags = 0; }
    static Val Ref(int32_t type, int32_t index);
    static Val Of(const RValue& raw);
    Val(const Val& o) { value_copy_construct(&v, &o.v); }
    Val& operator=(const Val& o);
    ~Val() { free_value(&v); }

    // A number of any numeric kind (integers included); NaN for anything else.
    double Num() const;
    std::string Text() const;
    // The slot of a buffer handle (or of a plain number).
    int32_t Index() const;
    RValue v;
};

// Captures raised errors (they are not thrown) and the debug console while alive.
class Capture {
public:
    Capture();
    ~Capture();
    std::vector<std::string> errors;
    std::string console;
    std::string LastError() const { return errors.empty() ? "" : errors.back(); }
};

// The buffer group registered alone, called by name as compiled code calls built-ins.
class BufferCalls : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Val Call(const char* name, std::vector<Val> args = {});
    double Num(const char* name, std::vector<Val> args = {}) { return Call(name, std::move(args)).Num(); }
    // A new buffer's handle.
    Val Create(int size, int type, int alignment) { return Call("buffer_create", {size, type, alignment}); }
    IBuffer* Get(const Val& handle);
    std::vector<uint8_t> BytesOf(const Val& handle, int from, int count);
    Capture capture;
};

// A scratch directory standing in for the save and program areas of the buffer files.
class ScratchFiles {
public:
    ScratchFiles();
    ~ScratchFiles();
    std::filesystem::path save, bundle;
    std::vector<uint8_t> Read(const std::filesystem::path& path) const;
    void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path m_root;
};

}  // namespace io_test
