// Shared helpers of the maths-group built-in tests: owned test values, array and text
// readers, and calls through the built-in registry by name, as compiled code makes them.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/random.h"
#include "engine/core/value_text.h"
#include "engine/script/maths_group.h"
#include "tests/script/script_fixture.h"

namespace builtintest {

// A value the test owns: copies take references, destruction releases.
class Val {
public:
    Val() { set_undefined(); }
    Val(double d)
    {
        value_from_real(&v, d);
        v.flags = 0;
    }
    Val(int d) : Val(double(d)) {}
    Val(const char* s)
    {
        RValue_InitString(&v, s);
        v.flags = 0;
    }
    static Val Bool(bool b)
    {
        Val r;
        value_from_bool(&r.v, b ? 1 : 0);
        return r;
    }
    static Val Int64(int64_t i)
    {
        Val r;
        value_from_int64(&r.v, i);
        return r;
    }
    static Val Array(std::initializer_list<Val> items)
    {
        Val r;
        r.v.arr = RefArray_Create();
        r.v.kind = uint32_t(RValueKind::Array);
        r.v.flags = 0;
        int32_t n = int32_t(items.size());
        if (n > 0) RefArray_EnsureLength(r.v.arr, n);
        int32_t i = 0;
        for (const Val& item : items) value_copy_construct(&r.v.arr->m_items[i++], &item.v);
        return r;
    }
    static Val Of(const RValue& raw)
    {
        Val r;
        value_copy_construct(&r.v, &raw);
        return r;
    }
    Val(const Val& other) { value_copy_construct(&v, &other.v); }
    Val& operator=(const Val& other)
    {
        if (this != &other) assign_value(&v, &other.v);
        return *this;
    }
    ~Val() { free_value(&v); }

    bool IsUndefined() const { return v.Is(RValueKind::Undefined); }
    double Num() const { return v.Is(RValueKind::Number) || v.Is(RValueKind::Bool) ? v.real : __builtin_nan(""); }
    // An int32 answer's value (NaN for any other kind, a number included).
    double I32() const { return v.Is(RValueKind::Int32) ? double(v.v32) : __builtin_nan(""); }
    std::string Text() const { return RValue_TextOf(&v); }
    int32_t Length() const { return v.Is(RValueKind::Array) && v.arr ? v.arr->m_length : -1; }
    Val At(int32_t i) const { return Of(v.arr->m_items[i]); }
    // The elements' numbers (NaN for what is no number).
    std::vector<double> Nums() const
    {
        std::vector<double> out;
        for (int32_t i = 0; i < Length(); ++i) out.push_back(At(i).Num());
        return out;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Length(); ++i) out.push_back(At(i).Text());
        return out;
    }

    RValue v;

private:
    void set_undefined()
    {
        value_from_undefined(&v);
        v.flags = 0;
    }
};

class BuiltinsTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        MethodCache_Clear();
        MathEpsilon = 0.00001;
        Math_RegisterBuiltins();
        self_ = world.Add(100001, 0);
    }
    void TearDown() override
    {
        MethodCache_Clear();
        ScriptTest::TearDown();
    }

public:
    // Calls a registered built-in by name through the registry's call path.
    Val Call(const char* name, std::vector<Val> args = {})
    {
        int32_t index = Builtin_IndexOf(name);
        EXPECT_GE(index, 0) << name;
        std::vector<RValue*> pointers;
        for (Val& a : args) pointers.push_back(&a.v);
        Val result;
        Builtin_Call(self_, self_, result.v, int(pointers.size()), index, pointers.data());
        return result;
    }
    std::string CallText(const char* name, std::vector<Val> args = {}) { return Call(name, std::move(args)).Text(); }

    static std::vector<std::string>& Errors() { return scripttest::Errors(); }
    std::string LastError() const { return scripttest::Errors().empty() ? "" : scripttest::Errors().back(); }

    // A call that must fail: the built-in, its arguments and the message it raises last.
    struct ErrorCall {
        const char* name;
        std::vector<Val> args;
        const char* message;
    };
    void ExpectErrors(const std::vector<ErrorCall>& calls)
    {
        for (const ErrorCall& e : calls) {
            SCOPED_TRACE(e.message);
            Errors().clear();
            Call(e.name, e.args);
            EXPECT_EQ(LastError(), e.message);
        }
    }

    CInstance* self_ = nullptr;
};

} // namespace builtintest
