// Reading and writing variables of a target: the running instance, another instance, all
// instances, every instance of an object, one instance by id, a struct or the global object.
// Ids below the instance boundary on an instance go to the built-in variable accessors.
#pragma once

#include <cstdint>

struct RValue;
class QJObjectBase;
class CInstance;
class IBuffer;

// Target numbers.
constexpr int32_t k_TargetSelf = -1;
constexpr int32_t k_TargetOther = -2;
constexpr int32_t k_TargetAll = -3;
constexpr int32_t k_TargetNoone = -4;
constexpr int32_t k_TargetGlobal = -5;
constexpr int32_t k_InstanceIdBase = 100000;

// The no-instance read-failure flag (cleared by Variable_GetFromId when it starts).
bool Variable_NoInstanceFlag();
void Variable_SetNoInstanceFlag(bool set);

// The rollback module's guard against writes into managed instances.
struct ManagedWriteGuard {
    bool mode = false;
    int32_t read_only_depth = 0;
    const char* reason = "No error";
};
// Read inline: every write a script makes into an instance asks whether the guard is on.
extern ManagedWriteGuard g_ManagedWriteGuard;
inline ManagedWriteGuard& Variable_ManagedGuard() { return g_ManagedWriteGuard; }

// ---- reading ----
// create: make a missing member a new empty array; extra: passed to GetIndexedValue.
bool Variable_GetFromObject(QJObjectBase* object, int32_t id, int32_t array_index, RValue* out,
                            bool create = false, bool extra = false);
bool Variable_GetFromId(int32_t target, int32_t id, int32_t array_index, RValue* out,
                        bool create = false, bool extra = false);
// The instance a read of a variable through the object index reads from (the object's first
// active instance, or one being created), null when there is none.
CInstance* Variable_ObjectInstance(int32_t object_index);
// The first active instance of the object: the strict form fails (no-instance flag) when
// there is none; the other succeeds leaving out as it was.
bool Variable_GetFromObjectIndexStrict(int32_t object_index, int32_t id, int32_t array_index,
                                       RValue* out, bool create = false, bool extra = false);
bool Variable_GetFromObjectIndex(int32_t object_index, int32_t id, int32_t array_index, RValue* out,
                                 bool create = false, bool extra = false);
// Reports its failures through RaiseError (the reads of target.name in compiled code).
bool Variable_GetFromIdChecked(int32_t target, int32_t id, int32_t array_index, RValue* out,
                               bool create = false, bool extra = false);
bool Variable_GetFromTargetChecked(const RValue& target, int32_t id, int32_t array_index, RValue* out,
                                   bool create = false, bool extra = false);
// Number targets with self and other replaced by their instance ids, or an object target. An
// object index or instance id with no live instance reports the missing instance.
bool Variable_GetFromTarget(const RValue& target, int32_t id, int32_t array_index, RValue* out,
                            CInstance* self, CInstance* other);
bool Variable_GetGlobal(int32_t id, int32_t array_index, RValue* out, bool create = false, bool extra = false);
// The display name of the first object a target names ("<unknown_object>" when none).
const char* GetInstanceOrStructName(CInstance* self, CInstance* other, int32_t target);

// ---- writing ----
bool Variable_SetOnObject(QJObjectBase* object, int32_t id, int32_t array_index, RValue* value);
bool Variable_SetOnTarget(const RValue& target, int32_t id, int32_t array_index, RValue* value);
bool Variable_SetOnId(int32_t target, int32_t id, int32_t array_index, RValue* value);
void Variable_SetOnTargetOrId(const RValue& target, int32_t id, int32_t array_index, RValue* value);
// Straight into the member slots: no managed guard, no built-in setters, no messages.
bool Variable_SetSlotOnId(int32_t target, int32_t id, int32_t array_index, RValue* value);
void GlobalVar_Set(int32_t id, int32_t array_index, RValue* value);

// ---- globals ----
void GlobalVarFlags_Init();
uint8_t GlobalVarFlag_Get(int32_t id);
void GlobalVarFlag_Set(int32_t id, uint8_t flag);
// The number of global variables: the global-name list's length.
int32_t GlobalVar_Count();
bool SerializeGlobals(IBuffer* buffer);
// Reads the globals block; with apply false only checks that the block is whole (the count
// matches this game's globals, values and flags fit the bytes left) and changes nothing.
bool DeserializeGlobals(IBuffer* buffer, bool apply = true);

// The directory of the game data file with its trailing separator (first call only).
void WorkingDirectory_Init(const char* data_file_path);
const char* WorkingDirectory_Get();
// Forgets the working directory: the next WorkingDirectory_Init computes it again.
void WorkingDirectory_Clear();
