// Buffers in the running game: the buffer registrar, the byte-buffer look-up of the vertex
// built-ins, the buffer counts of debug_event and reference checks, and the shutdown that frees
// every buffer. Their files go through the sandbox (file_install.cpp).
#include <cstring>

#include "engine/app/app_install.h"
#include "engine/core/ibuffer.h"
#include "engine/core/reference.h"
#include "engine/draw/vertex_buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_buffer.h"
#include "engine/io/gif_writer.h"
#include "engine/runner/runner_hooks.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/maths_group.h"

namespace {

bool byte_buffer(int32_t index, ScriptByteBuffer* out)
{
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) return false;
    out->data = b->m_data;
    out->size = b->m_size;
    out->used = b->m_used;
    out->type = int32_t(b->m_type);
    return true;
}

// The counts and checks other areas answer come first or after; each installer keeps the one
// it found and hands on what is not its own.
bool (*g_next_resource_count)(const char*, int32_t*, int32_t*, int32_t*) = nullptr;
bool resource_count(const char* key, int32_t* count, int32_t* max_index, int32_t* allocated)
{
    if (std::strcmp(key, "buffer") == 0) {
        *count = Buffer_Count(max_index, allocated);
        return true;
    }
    return g_next_resource_count != nullptr && g_next_resource_count(key, count, max_index, allocated);
}

ReferenceCheck g_next_reference_check = nullptr;
bool reference_check(int32_t type, int32_t index)
{
    if (type == k_RefBuffer) return index >= 0 && index < Buffer_Capacity();
    return g_next_reference_check != nullptr && g_next_reference_check(type, index);
}

}  // namespace

void App_InstallBuffers()
{
    BuiltinRegistrars_Install(BuiltinRegistrar::Buffer, Buffer_RegisterBuiltins);
    ScriptByteBuffer_SetLookup(byte_buffer);
    Gif_SupplyBuiltins();
    // Open GIFs write into buffers, so they go first.
    RunnerHooks().buffers_free_all = [] {
        Gif_FreeAll();
        Buffer_FreeAll();
    };

    MiscBuiltinHooks& misc = Misc_Hooks();
    if (misc.resource_count != resource_count) {
        g_next_resource_count = misc.resource_count;
        misc.resource_count = resource_count;
    }
    if (Reference_Check() != reference_check) {
        g_next_reference_check = Reference_Check();
        Reference_SetCheck(reference_check);
    }
}
