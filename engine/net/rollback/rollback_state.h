// The rollback state blob: one saved game state (frame, room, the managed instances, the input
// block, the random state) as a byte string, with the list of instance ids that goes with it;
// its writer, its reader and the comparer that prints where two blobs differ.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/rvalue.h"

class CInstance;
class IBuffer;
class QJObjectBase;
class CAnimCurveChannel;
class CCurvePoint;
struct CHashMap;

// How an object is written: new (RefID and contents follow), already written (RefID only), the
// instance whose record is being written, or new without a RefID (a null array).
enum class ReferenceKind : uint8_t { New = 0, Seen = 1, CurrentInstance = 2, NewWithoutId = 3 };

// Bytes of the fixed part of an instance record, without and with its path record.
constexpr int32_t k_RollbackRecordBytes = 190;
constexpr int32_t k_RollbackRecordPathBytes = 242;

// The managed instances a blob holds: managed, neither deleted nor waiting for a rollback
// destroy, in the current room's active-list order.
std::vector<CInstance*> Rollback_ChooseInstances();

// Writer context: one per save (or one single value).
class RollbackSerializer {
public:
    // An empty list turns instance mapping off.
    explicit RollbackSerializer(const std::vector<CInstance*>& instances);

    bool WriteInstance(IBuffer* buffer, CInstance* inst);
    bool WriteValue(IBuffer* buffer, CInstance* current, const RValue* value);
    bool WriteObject(IBuffer* buffer, CInstance* current, const RValue* value);
    // True when no contents must follow.
    bool WriteObjectRef(IBuffer* buffer, CInstance* current, const void* identity);
    bool WriteVarMap(IBuffer* buffer, CInstance* current, const CHashMap* map, int32_t* count);
    bool WriteCurveChannel(IBuffer* buffer, CInstance* current, CAnimCurveChannel* channel);
    bool WriteCurvePoint(IBuffer* buffer, CInstance* current, CCurvePoint* point);

private:
    int32_t m_next_ref = 0;
    std::unordered_map<const void*, int32_t> m_refs;
    std::map<int32_t, int32_t> m_ordinals;  // instance id -> position in the id list
    bool m_mapping = false;
};

// Writes s32 N and the N records of the chosen instances at the buffer's position. The id list
// is a new block (s32 N, then N ids) that the caller frees with delete[].
bool RollbackState_WriteInstances(IBuffer* buffer, uint8_t** id_list, int32_t* id_list_bytes, int32_t* count);

// Warns about instance references that a blob cannot keep (references to instances outside
// the chosen set), once per reference reached, naming the variable it was reached under.
class RollbackRefCheck {
public:
    explicit RollbackRefCheck(const std::vector<CInstance*>& instances);
    void CheckInstance(CInstance* inst);

private:
    void Examine(CInstance* inst, int32_t var_id, const RValue* value);
    void ExamineMap(CInstance* inst, const CHashMap* map);
    std::unordered_set<int32_t> m_ids;
    std::unordered_set<const void*> m_walked;
};

// Reader context: one per load, detached read or single value.
class RollbackDeserializer {
public:
    // The saved ids in record order; an empty list turns mapping off.
    explicit RollbackDeserializer(const std::vector<int32_t>& saved_ids);
    ~RollbackDeserializer();
    RollbackDeserializer(const RollbackDeserializer&) = delete;
    RollbackDeserializer& operator=(const RollbackDeserializer&) = delete;

    bool ReadInstance(IBuffer* buffer, CInstance* inst, bool fresh);
    bool ReadValue(IBuffer* buffer, CInstance* current, QJObjectBase* container, RValue* out);
    bool ReadObject(IBuffer* buffer, CInstance* current, QJObjectBase* container, RValue* slot);
    // True when no contents follow.
    bool ReadObjectRef(IBuffer* buffer, CInstance* current, QJObjectBase* container, RValue* slot, int32_t kind);
    // A null object reads the member and drops it.
    bool ReadMember(IBuffer* buffer, CInstance* current, QJObjectBase* object);
    QJObjectBase* CreateObject(RValue* slot, int32_t kind, QJObjectBase* container);
    bool ReadCurve(IBuffer* buffer, QJObjectBase* curve);
    bool ReadCurveChannel(IBuffer* buffer, QJObjectBase* channel);
    bool ReadCurvePoint(IBuffer* buffer, QJObjectBase* point);
    void ResolveInstanceRefs();

private:
    struct Deferred {
        RValue* slot;
        int32_t id;
        int32_t object;
    };
    std::vector<int32_t> m_ids;
    bool m_mapping = false;
    // RefID -> the object made for it (a counted array value for arrays).
    std::unordered_map<int32_t, RValue> m_refs;
    std::vector<Deferred> m_deferred;
    // Set by the first read that did not fit: every later read fails too.
    bool m_failed = false;
};

// Loads the instance section (buffer at the instance count) into the current room. A null id
// list (with any count) makes every record a new instance.
bool RollbackState_ReadInstances(IBuffer* buffer, const uint8_t* id_list, int32_t id_list_bytes);
// Reads every record into a new instance of no room; free them with RollbackState_FreeDetached.
bool RollbackState_ReadDetached(IBuffer* buffer, std::vector<CInstance*>* out);
void RollbackState_FreeDetached(std::vector<CInstance*>* instances);

// Prints on the debug console where two blobs differ (base first, then rollback).
class RollbackStateDiff {
public:
    void Run(const uint8_t* base, int32_t base_len, const uint8_t* rollback, int32_t rollback_len);

    void CompareValues(int32_t i, const char* name, const std::string& label, const RValue* a, const RValue* b);
    void CompareObjects(int32_t i, const char* name, const std::string& label, const RValue* a, const RValue* b);
    void CompareVarMaps(int32_t i, const char* name, const std::string& label, const CHashMap* a,
                        const CHashMap* b);
    void CompareArrays(int32_t i, const char* name, const std::string& label, const RValue* a, const RValue* b);
    void CompareCurves(int32_t i, const char* name, const std::string& label, QJObjectBase* a, QJObjectBase* b);
    void CompareChannels(int32_t i, const char* name, const std::string& label, QJObjectBase* a, QJObjectBase* b);
    void ComparePoints(int32_t i, const char* name, const std::string& label, QJObjectBase* a, QJObjectBase* b);
    void CompareInts(int32_t i, const char* name, const std::string& label, int64_t a, int64_t b);
    void CompareUnsigned(int32_t i, const char* name, const std::string& label, uint32_t a, uint32_t b);
    void CompareFloats(int32_t i, const char* name, const std::string& label, float a, float b);
    void CompareWords(int32_t i, const char* name, const std::string& label, uint64_t a, uint64_t b);
    void CompareStrings(int32_t i, const char* name, const std::string& label, const char* a, const char* b);

private:
    void CompareInstances(int32_t i, CInstance* a, CInstance* b);
    std::unordered_set<const void*> m_seen;
};
