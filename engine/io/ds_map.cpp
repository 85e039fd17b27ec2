// Maps: the key hash, the chained buckets and their walks, clearing with nested destruction,
// copying, and the entry points other areas and extension libraries build maps through.
#include "engine/io/ds_map.h"

#include <atomic>

#include <cstdarg>
#include <cstring>

#include "engine/core/conversion.h"
#include "engine/core/crc32.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/memory_manager.h"
#include "engine/core/reference.h"
#include "engine/core/write_barrier.h"
#include "engine/io/ds_list.h"

namespace {

uint32_t hash_real(double d) {
    return Crc32_Update(&d, sizeof d);
}

void value_from_text(RValue* v, const char* text) {
    RValue_InitString(v, text);
    v->flags = 0;
}

void value_number(RValue* v, double d) {
    value_from_real(v, d);
    v->flags = 0;
}

}  // namespace

uint32_t CDS_Map::Hash(const RValue* key) {
    switch (key->Kind()) {
        case RValueKind::Number:
            return hash_real(key->real);
        case RValueKind::String: {
            const char* text = RValue_GetTextOrNull(key);
            return Crc32_String(text);
        }
        case RValueKind::Array:
        case RValueKind::Ptr:
        case RValueKind::Vec3:
        case RValueKind::Object:
        case RValueKind::Vec4:
        case RValueKind::Vec44:
        case RValueKind::Accessor:
            return Crc32_Update(&key->v64, sizeof key->v64);
        case RValueKind::Undefined:
        case RValueKind::Unset:
            return 0;
        case RValueKind::Int32:
        case RValueKind::Ref:
            return hash_real(double(key->v32));
        case RValueKind::Int64:
            return hash_real(double(key->v64));
        case RValueKind::Bool:
            return hash_real(key->real);
        default:
            // null and iterators have no number: they hash as 0, which keeps a lookup from
            // raising a conversion error in the middle of a map operation.
            return hash_real(0.0);
    }
}

CDS_Map::CDS_Map(int64_t bucket_count) {
    static std::atomic<uint64_t> s_serial{0};
    m_serial = ++s_serial;
    int64_t n = 1;
    if (bucket_count < 1) bucket_count = 256;
    while (n < bucket_count) n <<= 1;
    m_mask = int32_t(n - 1);
    // One block: the buckets, left as they come, then the bitmap of used ones, zeroed.
    const uint64_t words = uint64_t(n + 63) / 64;
    auto* block = static_cast<uint8_t*>(
        MemoryManager_Alloc(uint64_t(n) * sizeof(Bucket) + words * sizeof(uint64_t), __FILE__, __LINE__, false));
    m_buckets = reinterpret_cast<Bucket*>(block);
    m_used = reinterpret_cast<uint64_t*>(block + uint64_t(n) * sizeof(Bucket));
    std::memset(m_used, 0, words * sizeof(uint64_t));
}

CDS_Map::~CDS_Map() {
    FreeEntries(false);
    MemoryManager_Free(m_buckets);
    DsProxy_Release(m_proxy);
}

int32_t CDS_Map::UsedFrom(int32_t b) const {
    if (b > m_mask) return -1;
    const int32_t last_word = m_mask >> 6;
    int32_t w = b >> 6;
    uint64_t bits = m_used[w] & (~uint64_t(0) << (b & 63));
    while (bits == 0) {
        if (++w > last_word) return -1;
        bits = m_used[w];
    }
    return (w << 6) + __builtin_ctzll(bits);
}

int32_t CDS_Map::UsedUpTo(int32_t b) const {
    if (b < 0) return -1;
    int32_t w = b >> 6;
    uint64_t bits = m_used[w] & (~uint64_t(0) >> (63 - (b & 63)));
    while (bits == 0) {
        if (--w < 0) return -1;
        bits = m_used[w];
    }
    return (w << 6) + 63 - __builtin_clzll(bits);
}

void CDS_Map::Link(uint32_t hash, const RValue* key, const RValue* value) {
    auto* node = static_cast<DsMapNode*>(MemoryManager_Alloc(sizeof(DsMapNode), __FILE__, __LINE__, true));
    node->hash = hash;
    if (m_proxy != nullptr) PushWriteBarrierOwner(m_proxy);
    value_copy_construct(&node->key, key);
    value_copy_construct(&node->value, value);
    if (m_proxy != nullptr) PopWriteBarrierOwners(1);
    const uint32_t index = hash & uint32_t(m_mask);
    Bucket& b = m_buckets[index];
    if (!Used(index)) {
        m_used[index >> 6] |= uint64_t(1) << (index & 63);
        b.first = b.last = nullptr;
    }
    node->prev = b.last;
    if (b.last != nullptr) b.last->next = node;
    else b.first = node;
    b.last = node;
    ++m_count;
}

void CDS_Map::Unlink(DsMapNode* node) {
    const uint32_t index = node->hash & uint32_t(m_mask);
    Bucket& b = m_buckets[index];
    if (node->prev != nullptr) node->prev->next = node->next;
    else b.first = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else b.last = node->prev;
    if (b.first == nullptr) m_used[index >> 6] &= ~(uint64_t(1) << (index & 63));
    free_value(&node->key);
    free_value(&node->value);
    MemoryManager_Free(node);
    --m_count;
}

DsMapNode* CDS_Map::Find(const RValue* key) const { return FindHashed(key, Hash(key)); }

DsMapNode* CDS_Map::FindHashed(const RValue* key, uint32_t hash) const {
    const uint32_t index = hash & uint32_t(m_mask);
    if (!Used(index)) return nullptr;
    for (DsMapNode* n = m_buckets[index].first; n != nullptr; n = n->next)
        if (n->hash == hash && Ds_Equal(&n->key, key)) return n;
    return nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    const uint32_t hash = Hash(key);
    if (FindHashed(key, hash) != nullptr) return false;
    if (Ds_ValueNeedsProxy(*key) || Ds_ValueNeedsProxy(*value)) DsProxy_Create(m_proxy, DsKind::Map, this);
    Link(hash, key, value);
    return true;
}

void CDS_Map::AddUnchecked(const RValue* key, const RValue* value) {
    if (Ds_ValueNeedsProxy(*key) || Ds_ValueNeedsProxy(*value)) DsProxy_Create(m_proxy, DsKind::Map, this);
    Link(Hash(key), key, value);
}

bool CDS_Map::Set(const RValue* key, const RValue* value, RValue* old) {
    uint32_t kind = key->kind & 0x00FFFFFFu;
    constexpr uint32_t k_illegal = (1u << 4) | (1u << 8) | (1u << 9) | (1u << 11) | (1u << 12) | (1u << 14);
    if (kind > 15 || ((1u << kind) & k_illegal) != 0) {
        RaiseError("Illegal key type for ds_map");
        return false;
    }
    if (Ds_ValueNeedsProxy(*key) || Ds_ValueNeedsProxy(*value)) DsProxy_Create(m_proxy, DsKind::Map, this);
    if (DsMapNode* n = Find(key)) {
        if (old != nullptr) value_copy_construct(old, &n->value);
        Ds_Store(m_proxy, &n->key, key);
        Ds_Store(m_proxy, &n->value, value);
        return true;
    }
    if (old != nullptr) value_copy_construct(old, value);
    Link(Hash(key), key, value);
    return true;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    DsMapNode* n = Find(key);
    if (n == nullptr) {
        Add(key, value);
        return false;
    }
    if (Ds_ValueNeedsProxy(*value)) DsProxy_Create(m_proxy, DsKind::Map, this);
    Ds_Store(m_proxy, &n->value, value);
    return true;
}

bool CDS_Map::Delete(const RValue* key) {
    DsMapNode* n = Find(key);
    if (n == nullptr) return false;
    Unlink(n);
    return true;
}

DsMapNode* CDS_Map::FindFirst() const {
    const int32_t b = UsedFrom(0);
    return b >= 0 ? m_buckets[b].first : nullptr;
}

DsMapNode* CDS_Map::FindLast() const {
    const int32_t b = UsedUpTo(m_mask);
    return b >= 0 ? m_buckets[b].last : nullptr;
}

DsMapNode* CDS_Map::Next(const DsMapNode* node) const {
    if (node->next != nullptr) return node->next;
    const int32_t b = UsedFrom(int32_t(node->hash & uint32_t(m_mask)) + 1);
    return b >= 0 ? m_buckets[b].first : nullptr;
}

DsMapNode* CDS_Map::FindNext(const RValue* key) const {
    // Equal hashes share a bucket, so the first match in iteration order is the first match in
    // the key's own chain.
    DsMapNode* n = Find(key);
    return n != nullptr ? Next(n) : nullptr;
}

DsMapNode* CDS_Map::FindPrevious(const RValue* key) const {
    // Equality alone decides here (no hash test), so the whole walk is needed.
    DsMapNode* previous = nullptr;
    for (DsMapNode* n = FindFirst(); n != nullptr; n = Next(n)) {
        if (Ds_Equal(&n->key, key)) return previous;
        previous = n;
    }
    return nullptr;
}

void CDS_Map::FreeEntries(bool destroy_nested) {
    for (int32_t b = UsedFrom(0); b >= 0; b = UsedFrom(b + 1)) {
        DsMapNode* n = m_buckets[b].first;
        while (n != nullptr) {
            if (destroy_nested) {
                Ds_DestroyNested(n->value);
                n->value.kind &= ~k_DsMarks;
            }
            DsMapNode* next = n->next;
            free_value(&n->key);
            free_value(&n->value);
            MemoryManager_Free(n);
            n = next;
        }
        m_used[b >> 6] &= ~(uint64_t(1) << (b & 63));
    }
    m_count = 0;
}

void CDS_Map::Clear() {
    DsLock lock;
    DsClearWalk walk;
    m_stamp = walk.Epoch();
    // Nested destruction first, while every entry is still linked: a destruction that raises
    // leaves the map whole.
    for (DsMapNode* n = FindFirst(); n != nullptr; n = Next(n)) {
        Ds_DestroyNested(n->value);
        n->value.kind &= ~k_DsMarks;
    }
    FreeEntries(false);
    DsProxy_Release(m_proxy);
}

void CDS_Map::CopyFrom(const CDS_Map& source) {
    DsLock lock;
    if (&source == this) return;
    FreeEntries(false);
    if (source.m_proxy != nullptr) DsProxy_Create(m_proxy, DsKind::Map, this);
    for (DsMapNode* n = source.FindFirst(); n != nullptr; n = source.Next(n)) Link(Hash(&n->key), &n->key, &n->value);
}

bool CDS_Map::AddPair(const char* key, double number, const char* text) {
    RValue k, v;
    value_from_text(&k, key);
    if (text != nullptr) value_from_text(&v, text);
    else value_number(&v, number);
    bool added = Add(&k, &v);
    free_value(&k);
    free_value(&v);
    return added;
}

void CDS_Map::MarkValues(QJObjectBase* owner) const {
    for (DsMapNode* n = FindFirst(); n != nullptr; n = Next(n)) {
        GC_QueueValue(&n->key, owner);
        GC_QueueValue(&n->value, owner);
    }
}

// ---- table and entry points ----

int64_t DsMap_BucketsFor(double requested, const char* what) {
    if (!(requested >= 1)) return 256;
    if (requested > double(k_DsMaxMapBuckets)) {
        RaiseError("%s :: bucket count %.0f is over the limit of %lld", what, requested,
                   static_cast<long long>(k_DsMaxMapBuckets));
        return -1;
    }
    int64_t want = int64_t(requested);
    int64_t n = 1;
    while (n < want) n <<= 1;
    return n;
}

int32_t DsMap_AllocSlot(CDS_Map* map) {
    DsLock lock;
    return DsMaps().Alloc(map);
}

CDS_Map* DsMap_Get(int32_t index) {
    DsLock lock;
    DsTable<CDS_Map>& table = DsMaps();
    if (index < 0 || index >= table.capacity) return nullptr;
    return static_cast<CDS_Map*>(table.slots[index]);
}

void DsMap_Destroy(int32_t index) {
    DsLock lock;
    CDS_Map* map = DsMaps().At(index);
    if (map == nullptr) return;
    map->Clear();
    DsMaps().slots[index] = nullptr;
    delete map;
}

int32_t DsMap_CreateFromPairs(int32_t n, ...) {
    auto* map = new CDS_Map();
    va_list ap;
    va_start(ap, n);
    for (int32_t i = 0; i < n; ++i) {
        const char* key = va_arg(ap, const char*);
        double number = va_arg(ap, double);
        const char* text = va_arg(ap, const char*);
        map->AddPair(key, number, text);
    }
    va_end(ap);
    return DsMap_AllocSlot(map);
}

namespace {

// CDS_Map::Add of a key text and a value the caller made, under the lock; the value is released.
bool add_keyed(int32_t index, const char* key, RValue* value) {
    DsLock lock;
    bool added = false;
    if (CDS_Map* map = DsMaps().At(index)) {
        RValue k;
        value_from_text(&k, key);
        added = map->Add(&k, value);
        free_value(&k);
    }
    free_value(value);
    return added;
}

}  // namespace

bool DsMap_AddString(int32_t index, const char* key, const char* text) {
    RValue v;
    value_from_text(&v, text);
    return add_keyed(index, key, &v);
}

bool DsMap_AddReal(int32_t index, const char* key, double number) {
    RValue v;
    value_number(&v, number);
    return add_keyed(index, key, &v);
}

bool DsMap_AddInt64(int32_t index, const char* key, int64_t number) {
    RValue v;
    value_from_int64(&v, number);
    v.flags = 0;
    return add_keyed(index, key, &v);
}

bool DsMap_AddBool(int32_t index, const char* key, bool flag) {
    DsLock lock;
    if (key == nullptr || !DsMaps().Live(index)) return false;
    RValue v;
    value_from_bool(&v, flag ? 1 : 0);
    v.flags = 0;
    add_keyed(index, key, &v);
    return true;
}

bool DsMap_AddRealChecked(int32_t index, const char* key, double number) {
    DsLock lock;
    if (key == nullptr || !DsMaps().Live(index)) return false;
    DsMap_AddReal(index, key, number);
    return true;
}

namespace {

// An index as a built-in resolves a handle argument: the handle errors for a bad one, and null.
template <class T>
T* resolve_index(DsTable<T>& table, int32_t type, int32_t index) {
    RValue handle;
    value_number(&handle, index);
    int32_t slot = GetArgRefIndex(&handle, 0, type, table.count, table.slots, false, false);
    return table.At(slot);
}

}  // namespace

void DsMap_AddValue(int32_t index, const char* key, const RValue* value) {
    DsLock lock;
    CDS_Map* map = resolve_index(DsMaps(), k_RefDsMap, index);
    if (map == nullptr) return;
    RValue k;
    value_from_text(&k, key);
    map->Add(&k, value);
    free_value(&k);
}

void DsMap_AddList(int32_t map_index, const char* key, int32_t list_index) {
    DsLock lock;
    CDS_Map* map = resolve_index(DsMaps(), k_RefDsMap, map_index);
    if (map == nullptr || resolve_index(DsLists(), k_RefDsList, list_index) == nullptr) return;
    RValue k, v;
    value_from_text(&k, key);
    value_number(&v, list_index);
    v.kind |= DS_MARK_LIST;
    map->Add(&k, &v);
    free_value(&k);
}

void DsMap_ClearIndex(int32_t index) {
    DsLock lock;
    if (CDS_Map* map = resolve_index(DsMaps(), k_RefDsMap, index)) map->Clear();
}
