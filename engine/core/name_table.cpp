// NameTable: linear probing over FNV-1a hashes into small tagged slots; names interned into
// chunks of text.
#include "engine/core/name_table.h"

#include <cstring>
#include <new>

struct NameTable::Chunk {
    Chunk* next;
    size_t used;
    size_t size;
    char text[1];
};

namespace {

constexpr size_t k_chunk_text = 4096 - 64;

// The most entries a table of capacity slots holds (see Insert).
size_t max_entries(size_t capacity) { return capacity * 4 / 5; }

// FNV-1a over the bytes up to the terminator, then mixed so that the low bits the table
// indexes with depend on every byte (FNV's low bits depend only on the bytes' low bits, which
// crowds names such as "k1", "k2" ... together); also measures the name.
uint64_t hash_of(const char* name, uint32_t* length)
{
    uint64_t h = 14695981039346656037ull;
    const char* p = name;
    for (; *p != '\0'; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ull;
    }
    *length = static_cast<uint32_t>(p - name);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

} // namespace

NameTable::~NameTable()
{
    delete[] m_slots;
    delete[] m_entries;
    while (m_chunks != nullptr) {
        Chunk* next = m_chunks->next;
        ::operator delete(m_chunks);
        m_chunks = next;
    }
}

NameTable::Key NameTable::KeyOf(const char* name)
{
    Key key{name, 0, 0};
    if (name != nullptr) key.hash = hash_of(name, &key.length);
    return key;
}

NameTable::Entry* NameTable::Lookup(const char* name, uint64_t hash, uint32_t length) const
{
    if (m_capacity == 0 || !MayHold(hash)) return nullptr;
    const size_t mask = m_capacity - 1;
    const uint32_t tag = TagOf(hash);
    const uint32_t position_bits = (uint32_t(1) << m_shift) - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const uint32_t slot = m_slots[i];
        if (slot == 0) return nullptr;
        if ((slot >> m_shift) != tag) continue;
        Entry& e = m_entries[(slot & position_bits) - 1];
        // Equal 64-bit hashes and lengths almost always mean equal names; the bytes are
        // still compared.
        if (e.hash == hash && e.length == length && std::memcmp(e.name, name, length) == 0) return &e;
    }
}

bool NameTable::Find(const char* name, int32_t* id) const
{
    if (name == nullptr) return false;
    return Find(KeyOf(name), id);
}

bool NameTable::Find(const Key& key, int32_t* id) const
{
    if (key.name == nullptr) return false;
    const Entry* e = Lookup(key.name, key.hash, key.length);
    if (e == nullptr) return false;
    *id = e->id;
    return true;
}

void NameTable::Set(const char* name, int32_t id)
{
    if (name == nullptr) return;
    uint32_t length = 0;
    uint64_t hash = hash_of(name, &length);
    if (Entry* e = Lookup(name, hash, length)) e->id = id;
    else Insert(name, hash, length, id);
}

int32_t NameTable::Add(const char* name, int32_t id)
{
    if (name == nullptr) return id;
    uint32_t length = 0;
    uint64_t hash = hash_of(name, &length);
    if (Entry* e = Lookup(name, hash, length)) return e->id;
    Insert(name, hash, length, id);
    return id;
}

NameTable::Entry* NameTable::Insert(const char* name, uint64_t hash, uint32_t length, int32_t id)
{
    // At most four fifths full: with 4-byte slots a probe past a few neighbours stays in the
    // cache line it began in, so a fuller table costs little in probes and keeps the part a
    // look-up lands on at random small. An entry's position + 1 always fits below the tag.
    if (5 * (m_used + 1) > 4 * m_capacity) Grow();
    const size_t mask = m_capacity - 1;
    size_t i = size_t(hash) & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    Entry& e = m_entries[m_used];
    e = Entry{Intern(name, length), hash, length, id};
    m_slots[i] = (TagOf(hash) << m_shift) | uint32_t(m_used + 1);
    m_filter[(hash >> 51) / 64] |= uint64_t(1) << ((hash >> 51) % 64);
    ++m_used;
    return &e;
}

void NameTable::Grow()
{
    // Slots are 32 bits, so the capacity stops at 2^31 (a billion names, far past any game).
    const size_t capacity = m_capacity == 0 ? 64 : m_capacity * 2;
    m_shift = 0;
    while ((size_t(1) << m_shift) < capacity) ++m_shift;
    auto* entries = new Entry[max_entries(capacity)];
    for (size_t k = 0; k < m_used; ++k) entries[k] = m_entries[k];
    delete[] m_entries;
    m_entries = entries;
    // Every tag changes with the capacity (it is the hash's bits above the position's), so
    // the slots are rebuilt from the entries.
    delete[] m_slots;
    m_slots = new uint32_t[capacity]();
    m_capacity = capacity;
    const size_t mask = capacity - 1;
    for (size_t k = 0; k < m_used; ++k) {
        size_t i = size_t(m_entries[k].hash) & mask;
        while (m_slots[i] != 0) i = (i + 1) & mask;
        m_slots[i] = (TagOf(m_entries[k].hash) << m_shift) | uint32_t(k + 1);
    }
}

const char* NameTable::Intern(const char* name, uint32_t length)
{
    size_t need = size_t(length) + 1;
    if (m_chunks == nullptr || m_chunks->size - m_chunks->used < need) {
        size_t size = need > k_chunk_text ? need : k_chunk_text;
        auto* chunk = static_cast<Chunk*>(::operator new(offsetof(Chunk, text) + size));
        chunk->next = m_chunks;
        chunk->used = 0;
        chunk->size = size;
        m_chunks = chunk;
    }
    char* at = m_chunks->text + m_chunks->used;
    std::memcpy(at, name, length);
    at[length] = '\0';
    m_chunks->used += need;
    return at;
}

void NameTable::Clear()
{
    if (m_slots != nullptr) std::memset(m_slots, 0, m_capacity * sizeof(uint32_t));
    for (uint64_t& word : m_filter) word = 0;
    m_used = 0;
    // The text goes back too: every chunk but the newest is freed, and that one is emptied.
    if (m_chunks != nullptr) {
        Chunk* keep = m_chunks;
        Chunk* rest = keep->next;
        while (rest != nullptr) {
            Chunk* next = rest->next;
            ::operator delete(rest);
            rest = next;
        }
        keep->next = nullptr;
        keep->used = 0;
    }
}
