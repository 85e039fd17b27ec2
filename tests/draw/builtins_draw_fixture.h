// Calling the drawing area's built-ins the way compiled code does: through the registry by
// name with owned argument values, errors and debug-console text captured. The plain fixture
// needs no device; the drawing one adds the headless GL device of the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/reference.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/draw/builtins_draw.h"
#include "engine/draw/shader_record.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/calls.h"
#include "tests/draw/draw_fixture.h"
#include "tests/gfx/gfx_test_support.h"

namespace builtins_draw_test {

// A value the test owns.
class Val {
public:
    Val() { value_from_undefined(&v); v.flags = 0; }
    Val(double d) { value_from_real(&v, d); v.flags = 0; }
    Val(int d) : Val(double(d)) {}
    Val(uint32_t d) : Val(double(d)) {}
    Val(const char* s) { RValue_InitString(&v, s); v.flags = 0; }
    static Val Ref(int32_t type, int32_t index)
    {
        Val r;
        value_from_ref(&r.v, type, index);
        return r;
    }
    static Val Bool(bool b)
    {
        Val r;
        value_from_bool(&r.v, b ? 1 : 0);
        return r;
    }
    static Val Array(std::initializer_list<double> items)
    {
        Val r;
        std::vector<double> values(items);
        Array_CreateFromReals(&r.v, int32_t(values.size()), values.data());
        return r;
    }
    static Val Of(const RValue& raw)
    {
        Val r;
        value_copy_construct(&r.v, &raw);
        return r;
    }
    Val(const Val& o) { value_copy_construct(&v, &o.v); }
    Val& operator=(const Val& o)
    {
        if (this != &o) assign_value(&v, &o.v);
        return *this;
    }
    ~Val() { free_value(&v); }

    double Num() const { return v.Is(RValueKind::Number) || v.Is(RValueKind::Bool) ? v.real : __builtin_nan(""); }
    int32_t Index() const { return v.Is(RValueKind::Ref) ? Ref_Index(v.v64) : int32_t(Num()); }
    std::string Text() const { return RValue_TextOf(&v); }
    std::vector<double> Nums() const
    {
        std::vector<double> out;
        if (!v.Is(RValueKind::Array) || !v.arr) return out;
        for (int32_t i = 0; i < v.arr->m_length; ++i) out.push_back(v.arr->m_items[i].real);
        return out;
    }

    RValue v;
};

// Registers the area's groups and calls built-ins by name.
class Caller {
public:
    void RegisterAll()
    {
        Builtin_FreeTable();
        Builtin_ClearSupplied();
        Graphics_RegisterBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Graphics);
        Shader_RegisterBuiltins();
        VertexBuffer_RegisterBuiltins();
    }
    void UnregisterAll()
    {
        Builtin_FreeTable();
        Builtin_ClearSupplied();
    }
    Val Call(const char* name, std::vector<Val> args = {})
    {
        const int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name << " is not registered";
        std::vector<RValue*> pointers;
        for (Val& a : args) pointers.push_back(&a.v);
        Val result;
        Builtin_Call(nullptr, nullptr, result.v, int(pointers.size()), index, pointers.data());
        return result;
    }
    double Num(const char* name, std::vector<Val> args = {}) { return Call(name, std::move(args)).Num(); }
    static std::vector<std::string>& Errors() { return gfx_test::Capture::Errors(); }
    static std::string LastError() { return Errors().empty() ? "" : Errors().back(); }
};

// Built-ins without a device.
class BuiltinsTest : public ::testing::Test, public Caller {
protected:
    void SetUp() override { RegisterAll(); }
    void TearDown() override { UnregisterAll(); }
    gfx_test::Capture m_capture;
};

// Built-ins drawing on the headless GL device.
class DrawBuiltinsTest : public draw_test::DrawTest, public Caller {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RegisterAll();
        Draw_ResetSwitches();
        Errors().clear();
    }
    void TearDown() override
    {
        VertexBuffer_FreeAll();
        Shader_FreeAll();
        UnregisterAll();
        DrawTest::TearDown();
    }
};

}  // namespace builtins_draw_test
