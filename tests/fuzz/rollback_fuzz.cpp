// libFuzzer target of the rollback state reader: the first byte picks a detached read of an
// instance section (even) or one value on its own (odd); the rest is the blob. Raised errors
// return to the reader, which must then stop or go on without reading past the end. With
// KILNARY_FUZZ_SEEDS set to a folder, start-up writes seed blobs made by the writer there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/main_thread.h"
#include "engine/core/ref_array.h"
#include "engine/io/buffer.h"
#include "engine/net/rollback/rollback_state.h"
#include "engine/object/instance_state.h"
#include "engine/object/object_def.h"
#include "engine/object/object_world.h"
#include "engine/runner/object_links.h"
#include "engine/runner/room.h"
#include "engine/script/calls.h"
#include "engine/script/variable_names.h"
#include "engine/sequence/anim_curve.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

RValue* var(QJObjectBase* obj, const char* name) { return obj->GetOrCreateMember(Variable_FindOrAddSlot(nullptr, name)); }

void write_seed(const std::string& dir, const char* name, uint8_t mode, const uint8_t* bytes, int32_t size)
{
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(bytes), size);
}

// A room with two managed instances holding a shared struct, a self-holding array, a bound
// method and a curve, written as an instance section and as single values.
void write_seeds(const std::string& dir)
{
    CRoom* room = new CRoom();
    Runner_SetCurrentRoom(room);
    CInstance* a = Room_CreateInstance(1, 2, 0);
    CInstance* b = Room_CreateInstance(3, 4, 0);
    RValue s;
    RValue_NewStruct(&s);
    value_copy_construct(var(s.obj, "self"), &s);
    value_from_object(var(s.obj, "other"), b);
    assign_value(var(a, "shared"), &s);
    assign_value(var(b, "shared"), &s);
    RValue arr{};
    arr.kind = uint32_t(RValueKind::Array);
    arr.arr = RefArray_Create();
    RefArray_EnsureLength(arr.arr, 2);
    copy_value_ref(&arr.arr->m_items[0], &arr);
    RValue_InitString(&arr.arr->m_items[1], "text");
    assign_value(var(a, "list"), &arr);
    RValue m;
    MakeMethodValue(&m, 3, s.obj);
    assign_value(var(b, "method"), &m);
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    auto* channel = new CAnimCurveChannel();
    channel->SetPoints({new CCurvePoint(), new CCurvePoint()});
    curve->SetChannels({channel});
    value_from_object(var(b, "curve"), curve);
    value_from_asset_ref(var(a, "ref"), (int64_t(0x4000001) << 32) | uint32_t(b->m_id));
    Buffer_Standard section;
    uint8_t* ids = nullptr;
    int32_t id_bytes = 0, count = 0;
    RollbackState_WriteInstances(&section, &ids, &id_bytes, &count);
    delete[] ids;
    write_seed(dir, "section", 0, section.m_data, section.m_used);
    for (const char* member : {"shared", "list", "method", "curve"}) {
        Buffer_Standard one;
        RollbackSerializer writer({});
        writer.WriteValue(&one, nullptr, var(std::strcmp(member, "list") == 0 ? static_cast<QJObjectBase*>(a) : b, member));
        write_seed(dir, member, 1, one.m_data, one.m_used);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_quiet_console();
    Thread_MarkMain();
    GC_Init();
    GC_SetEnabled(false);
    SetRaiseErrorHandler([](const char*) {});
    ScriptRuntime_InstallServices();
    Variable_SetCodeFormatFlag(true);
    Object_InitTable();
    Object_InstallInstanceHooks();
    Object_InstallInstanceWorld();
    Rooms_LinkObjectArea();
    auto* def = new ObjectDef(0);
    def->SetName("oFuzz");
    def->m_flags |= k_ObjManaged;
    Object_Insert(def);
    if (const char* dir = std::getenv("KILNARY_FUZZ_SEEDS")) write_seeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    Buffer_Standard b(int32_t(size - 1) > 0 ? int32_t(size - 1) : 1, BufferType::Fixed, 1);
    if (size > 1) std::memcpy(b.m_data, data + 1, size - 1);
    b.m_size = b.m_used = int32_t(size - 1);
    if ((mode & 1) == 0) {
        std::vector<CInstance*> detached;
        RollbackState_ReadDetached(&b, &detached);
        RollbackState_FreeDetached(&detached);
    } else {
        RollbackDeserializer reader({});
        RValue v;
        reader.ReadValue(&b, nullptr, nullptr, &v);
        free_value(&v);
    }
    return 0;
}
