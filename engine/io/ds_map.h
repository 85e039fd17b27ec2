// Maps: chained hash tables of script keys and values with a bucket count fixed at creation,
// and the entry points through which every area builds async-event and information maps.
#pragma once

#include <cstdint>

#include "engine/io/ds_core.h"

struct DsMapNode {
    DsMapNode* prev;
    DsMapNode* next;
    uint32_t hash;
    RValue key;
    RValue value;
};

class CDS_Map {
public:
    // 256 buckets, or bucket_count rounded up to a power of two (below 1: 256). Callers check
    // the limit first (CDS_Map_BucketsFor).
    explicit CDS_Map(int64_t bucket_count = 256);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The key's hash: CRC-32 of the number's bytes (other number-like kinds as their number),
    // of a string's text, or of the payload of a reference kind; 0 for undefined and unset.
    static uint32_t Hash(const RValue* key);

    int32_t Size() const { return m_count; }
    int32_t BucketCount() const { return m_mask + 1; }
    // False (nothing changes) when a key matches; else appends {key, value}.
    bool Add(const RValue* key, const RValue* value);
    // Adds without looking for an equal key (the legacy colon text).
    void AddUnchecked(const RValue* key, const RValue* value);
    // "Illegal key type for ds_map" for unusable keys; else stores. old (uninitialised, when
    // given) receives the old value as stored, or a copy of value for a new key. False after
    // the error.
    bool Set(const RValue* key, const RValue* value, RValue* old);
    // True when the key existed (its value replaced); else added and false.
    bool Replace(const RValue* key, const RValue* value);
    bool Delete(const RValue* key);
    DsMapNode* Find(const RValue* key) const;
    DsMapNode* FindFirst() const;
    DsMapNode* FindLast() const;
    DsMapNode* FindNext(const RValue* key) const;
    DsMapNode* FindPrevious(const RValue* key) const;
    // The node after node in iteration order (buckets ascending, then chain order).
    DsMapNode* Next(const DsMapNode* node) const;
    // Destroys nested structures of marked values, frees every entry, lets the proxy go.
    // Takes the lock.
    void Clear();
    // Frees every entry (marks ignored), then copies source's entries in its order.
    void CopyFrom(const CDS_Map& source);
    // A key text with a text value, or with the number when text is null.
    bool AddPair(const char* key, double number, const char* text);
    void MarkValues(QJObjectBase* owner) const;

    struct Bucket {
        DsMapNode* first;
        DsMapNode* last;
    };
    // A bucket is read only while its bit in m_used is set (set when it takes its first node,
    // clear when it loses its last): a new map zeroes one bit a bucket, not the buckets, and
    // the walks step from used bucket to used bucket instead of testing every one.
    Bucket* m_buckets = nullptr;
    uint64_t* m_used = nullptr;
    int32_t m_mask = 0;
    int32_t m_count = 0;
    uint32_t m_stamp = 0;
    DS_GCProxy* m_proxy = nullptr;
    // Unique to this map for the life of the process: tells a map from a later one that took
    // its slot (and perhaps its address).
    uint64_t m_serial = 0;

private:
    // The first used bucket at or after b, at or before b; -1 when there is none.
    int32_t UsedFrom(int32_t b) const;
    int32_t UsedUpTo(int32_t b) const;
    bool Used(uint32_t b) const { return ((m_used[b >> 6] >> (b & 63)) & 1) != 0; }
    DsMapNode* FindHashed(const RValue* key, uint32_t hash) const;
    void Link(uint32_t hash, const RValue* key, const RValue* value);
    void Unlink(DsMapNode* node);
    void FreeEntries(bool destroy_nested);
};

// The bucket count ds_map_create(n) gives: n rounded up to a power of two, 256 below 1; -1
// after "<what> :: bucket count %lld is over the limit of %lld" for counts over the limit.
int64_t DsMap_BucketsFor(double requested, const char* what);
// Slot of a new map (takes the lock).
int32_t DsMap_AllocSlot(CDS_Map* map);
// The map in a slot below the table capacity, or null (the slot read under the lock).
CDS_Map* DsMap_Get(int32_t index);
void DsMap_Destroy(int32_t index);

// A map of 256 buckets from n triples {key text, number, text or null}: the text when given,
// else the number; a repeated key keeps its first value. Returns the bare slot index.
int32_t DsMap_CreateFromPairs(int32_t n, ...);
bool DsMap_AddString(int32_t index, const char* key, const char* value);
bool DsMap_AddReal(int32_t index, const char* key, double value);
bool DsMap_AddInt64(int32_t index, const char* key, int64_t value);
// False for a null key or a slot that holds no map; else adds and true (also for a repeat).
bool DsMap_AddBool(int32_t index, const char* key, bool value);
bool DsMap_AddRealChecked(int32_t index, const char* key, double value);
// Adds a copy of value; a bad map index raises the handle error.
void DsMap_AddValue(int32_t index, const char* key, const RValue* value);
// Extension entry points.
void DsMap_AddList(int32_t map, const char* key, int32_t list);
void DsMap_ClearIndex(int32_t map);
