// What the debugger's command files share: the reply writer, the request reader (every field
// checked against the bytes left) and the block writers that several replies use.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct RValue;
class CInstance;
class QJObjectBase;
struct VMContext;

namespace dbgwire {

// A reply under construction.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>* out) : m_out(*out) {}
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void s32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void f64(double v) { raw(&v, 8); }
    void u64(uint64_t v) { raw(&v, 8); }
    void raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    size_t size() const { return m_out.size(); }
    void patch32(size_t at, uint32_t v) { std::memcpy(&m_out[at], &v, 4); }
    // Debug string: u32 length + 1, the text and its zero; "<null>" for none.
    void text(const char* t)
    {
        if (t == nullptr) t = "<null>";
        const size_t n = std::strlen(t);
        u32(uint32_t(n + 1));
        raw(t, n + 1);
    }

private:
    std::vector<uint8_t>& m_out;
};

// A request: every read is checked against the bytes left; a short one marks the request bad.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool ok() const { return m_ok; }
    size_t left() const { return m_ok ? m_n - m_at : 0; }
    uint32_t u32() { return get<uint32_t>(); }
    int32_t s32() { return get<int32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    double f64() { return get<double>(); }
    // A count of items of item_size bytes each that must fit in what is left.
    uint32_t count(size_t item_size)
    {
        const uint32_t n = u32();
        if (m_ok && item_size > 0 && uint64_t(n) * item_size > left()) m_ok = false;
        return m_ok ? n : 0;
    }
    std::string text(uint32_t max)
    {
        const uint32_t n = u32();
        if (!m_ok || n > left() || n > max) {
            m_ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(m_p + m_at), n);
        m_at += n;
        while (!s.empty() && s.back() == 0) s.pop_back();
        return s;
    }
    const uint8_t* bytes(uint32_t n)
    {
        if (!m_ok || n > left()) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* at = m_p + m_at;
        m_at += n;
        return at;
    }

private:
    template <class T>
    T get()
    {
        T v{};
        if (!m_ok || left() < sizeof v) {
            m_ok = false;
            return v;
        }
        std::memcpy(&v, m_p + m_at, sizeof v);
        m_at += sizeof v;
        return v;
    }
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at = 0;
    bool m_ok = true;
};

// Handles given to the debugger while the game is held; only these are honoured back.
void issue(uint64_t handle);
bool issued(uint64_t handle);

// Blocks shared by several replies (debug_commands.cpp).
void write_value(Writer& w, const RValue& v);
void write_instance(Writer& w, CInstance* inst);
void write_struct_members(Writer& w, QJObjectBase* object);
// u32 total, u32 count: a page of at most 50 from start (below 0: all of at most 50, else none).
uint32_t write_range(Writer& w, int32_t total, int32_t* start);

} // namespace dbgwire

// Command bodies kept in their own files; each reads its request fields from r and writes its
// reply fields to w. A short request leaves r not ok, and the caller drops the whole reply.
void Debug_WriteStatus(dbgwire::Reader& r, dbgwire::Writer& w);
void Debug_WriteState(dbgwire::Reader& r, dbgwire::Writer& w);
void Debug_WriteDataStructure(dbgwire::Writer& w, uint32_t kind, int32_t index, int32_t start);
void Debug_ApplyEdit(dbgwire::Reader& r, dbgwire::Writer& w);
void Debug_WritePixels(dbgwire::Reader& r, dbgwire::Writer& w);

// The memory figures of the status and state replies: bytes in use (less what the link's own
// buffers hold) and the bytes the engine's pools hold.
void Debug_MemoryFigures(uint32_t* in_use, uint64_t* pooled);
