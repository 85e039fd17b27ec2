// Shared helpers of the value tests: small value builders and a fixture that records raised
// errors and releases the strings it made.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"

namespace valtest {

// Every message RaiseError gave since the fixture's SetUp.
inline std::vector<std::string> g_messages;
inline void record(const char* message) { g_messages.push_back(message); }

inline RValue number(double d) {
    RValue v{};
    value_from_real(&v, d);
    return v;
}
inline RValue int32v(int32_t i) {
    RValue v{};
    v.v32 = i;
    v.kind = static_cast<uint32_t>(RValueKind::Int32);
    return v;
}
inline RValue int64v(int64_t i) {
    RValue v{};
    value_from_int64(&v, i);
    return v;
}
inline RValue boolv(bool b) {
    RValue v{};
    value_from_bool(&v, b ? 1 : 0);
    return v;
}
inline RValue refv(int32_t type, int32_t index) {
    RValue v{};
    value_from_ref(&v, type, index);
    return v;
}
// A value of the kind with an all-zero payload (a null string or array record, unset...).
inline RValue kind_only(RValueKind k) {
    RValue v{};
    v.kind = static_cast<uint32_t>(k);
    return v;
}

// Records raised errors in g_messages while a test runs; strings made by str() are freed after it.
class ValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        SetRaiseErrorHandler(record);
    }
    void TearDown() override {
        SetRaiseErrorHandler(nullptr);
        for (RValue& s : m_values) free_value(&s);
    }
    RValue str(const char* text) {
        RValue v{};
        RValue_InitString(&v, text);
        m_values.push_back(v);
        return v;
    }
    // The one message raised since the last call, or a note of how many there were instead.
    std::string take_message() {
        if (g_messages.size() != 1) return "<" + std::to_string(g_messages.size()) + " messages>";
        std::string m = g_messages[0];
        g_messages.clear();
        return m;
    }
    std::vector<RValue> m_values;
};

}  // namespace valtest
