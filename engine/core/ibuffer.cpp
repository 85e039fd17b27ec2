// The parts of IBuffer the value runtime itself needs: releasing the block, and the string
// helpers through which engine code streams texts.
#include "engine/core/ibuffer.h"

#include "engine/core/conversion.h"
#include "engine/core/memory_manager.h"

IBuffer::~IBuffer() {
    if (m_owns_memory && m_raw != nullptr) MemoryManager_Free(m_raw);
    m_raw = nullptr;
    m_data = nullptr;
    m_allocated = 0;
    m_size = 0;
    m_used = 0;
    free_value(&m_scratch);
}

int IBuffer::WriteString(const char* text) {
    static const char k_null_text[] = {4, 0};
    free_value(&m_scratch);
    m_scratch.flags = 0;
    RValue_SetConstString(&m_scratch, text != nullptr ? text : k_null_text);
    int result = Write(BufferDataType::String, &m_scratch);
    free_value(&m_scratch);
    value_from_undefined(&m_scratch);
    return result;
}

char* IBuffer::ReadString() {
    free_value(&m_scratch);
    value_from_undefined(&m_scratch);
    m_scratch.flags = 0;
    Read(BufferDataType::String, &m_scratch);
    char* text = nullptr;
    if (m_scratch.Kind() == RValueKind::String) text = DuplicateString(RValue_GetTextOrEmpty(&m_scratch));
    free_value(&m_scratch);
    value_from_undefined(&m_scratch);
    return text;
}

int IBuffer::WriteNumber(BufferDataType type, double value) {
    RValue r;
    value_from_real(&r, value);
    return Write(type, &r);
}

double IBuffer::ReadNumber(BufferDataType type, bool* failed) {
    RValue r;
    value_init_unset(&r);
    if (Read(type, &r) != 0 && failed != nullptr) *failed = true;
    const double d = RValue_ToReal(&r);
    free_value(&r);
    return d;
}
