// The arguments of a built-in registered for fewer arguments than it may read: missing
// trailing ones read as undefined, so the argument readers report them instead of reading past
// the caller's array.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/rvalue.h"

class PaddedArgs {
public:
    PaddedArgs(int argc, RValue* args, int n) {
        if (argc >= n) {
            m_args = args;
            return;
        }
        m_storage.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            if (i < argc) {
                m_storage[size_t(i)] = args[i];
            } else {
                value_from_undefined(&m_storage[size_t(i)]);
                m_storage[size_t(i)].flags = 0;
            }
        }
        m_args = m_storage.data();
    }
    RValue* get() const { return m_args; }
    float f(int i) const { return QJGF(m_args, i); }
    int32_t i(int i) const { return QJGI32(m_args, i); }
    uint32_t u(int i) const { return QJGU32(m_args, i); }
    bool b(int i) const { return QJGB(m_args, i); }
    // A text argument, copied: the conversion's temporary memory may be reused by the next one.
    std::string s(int i) const { return QJGS(m_args, i); }
    int32_t rounded(int i) const { return int32_t(std::lround(QJGR(m_args, i))); }

private:
    RValue* m_args;
    std::vector<RValue> m_storage;
};
