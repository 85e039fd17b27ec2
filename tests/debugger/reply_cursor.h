// Reads a debugger reply's fields in order, from the first field after the reply header;
// a read past the end gives zero (and an empty text) and still moves on.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace debugtest {

struct ReplyCursor {
    const std::vector<uint8_t>& r;
    size_t at = 12;
    template <class T>
    T get()
    {
        T v{};
        if (at + sizeof v <= r.size()) std::memcpy(&v, &r[at], sizeof v);
        at += sizeof v;
        return v;
    }
    uint8_t u8() { return get<uint8_t>(); }
    int32_t s32() { return get<int32_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    double f64() { return get<double>(); }
    // A debug string: u32 length with the terminating zero, then the bytes.
    std::string text()
    {
        const uint32_t n = u32();
        std::string s = n > 0 && at + n <= r.size() ? std::string(reinterpret_cast<const char*>(&r[at]), n - 1) : "";
        at += n;
        return s;
    }
};

}  // namespace debugtest
