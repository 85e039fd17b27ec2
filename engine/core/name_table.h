// NameTable: names to ids, looked up straight from a C string. Open addressing over a 64-bit
// hash of the name with 4-byte probe slots; each name is copied once into the table's own
// storage (interned), so a lookup builds no string and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

class NameTable {
public:
    // A name with its hash and length, worked out once for several look-ups.
    struct Key {
        const char* name;
        uint64_t hash;
        uint32_t length;
    };
    static Key KeyOf(const char* name);

    NameTable() = default;
    ~NameTable();
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    // The id of name; false (id untouched) when the table does not hold it.
    bool Find(const char* name, int32_t* id) const;
    bool Find(const Key& key, int32_t* id) const;
    // Gives name the id, adding the name when it is new.
    void Set(const char* name, int32_t id);
    // Adds name with the id unless the table holds it already; answers its id either way.
    int32_t Add(const char* name, int32_t id);
    // Forgets every name (the storage is kept for the next names).
    void Clear();
    size_t Size() const { return m_used; }

private:
    // A name's record, kept in insertion order. The probe table below holds only small
    // references to these, so the part of the table a look-up lands on at random is a quarter
    // of the size it would be with whole records in it.
    struct Entry {
        const char* name;  // interned
        uint64_t hash;
        uint32_t length;
        int32_t id;
    };
    struct Chunk;
    Entry* Lookup(const char* name, uint64_t hash, uint32_t length) const;
    Entry* Insert(const char* name, uint64_t hash, uint32_t length, int32_t id);
    const char* Intern(const char* name, uint32_t length);
    void Grow();
    // A probe slot: 0 when empty, else the entry's position + 1 in the low m_shift bits and,
    // above them, the top bits of the entry's hash (its tag), which answer almost every
    // mismatched probe without reading the entry.
    uint32_t TagOf(uint64_t hash) const { return uint32_t(hash >> 32) >> m_shift; }

    // One bit per name, chosen by the hash's high bits: a clear bit answers a miss without
    // probing (most names looked up in the small built-in table are not in it).
    static constexpr size_t k_filter_bits = 8192;
    bool MayHold(uint64_t hash) const { return (m_filter[(hash >> 51) / 64] >> ((hash >> 51) % 64)) & 1; }
    uint64_t m_filter[k_filter_bits / 64] = {};
    uint32_t* m_slots = nullptr;
    size_t m_capacity = 0;  // slots: a power of two, or 0
    uint32_t m_shift = 0;   // log2 of the capacity
    Entry* m_entries = nullptr;
    size_t m_used = 0;      // entries in use; at most four fifths of the capacity
    Chunk* m_chunks = nullptr;
};
