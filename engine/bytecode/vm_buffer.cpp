// Code buffers: preparation and its registry, the code check, line maps and the disassembler.
#include "engine/bytecode/vm_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/rvalue.h"
#include "engine/datafile/format/bytecode_format.h"
#include "engine/datafile/format/chunk_format.h"

namespace {

// The buffer first prepared over each code pointer; later buffers over the same bytes adopt
// its tables.
std::unordered_map<const uint8_t*, VMBuffer*>& registry()
{
    static std::unordered_map<const uint8_t*, VMBuffer*> map;
    return map;
}

VMNameHooks g_names;
const char* const* g_debug_strings = nullptr;
int32_t g_debug_string_count = 0;

uint32_t read_u32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

int32_t instruction_size(uint32_t word) { return VM_InstructionSize(word); }

bool is_branch(uint32_t word)
{
    const uint32_t op = VM_Opcode(word);
    return (op & k_VMBranchBit) && !(op & k_VMOperandBit) && op != vmop::brk;
}

} // namespace

int32_t VM_InstructionSize(uint32_t word) { return int32_t(datafile::vm_instruction_size(word)); }

int32_t VM_OperandSize(uint32_t type)
{
    switch (type & 0xF) {
    case 0: case 3: return 8;
    case 1: case 2: case 4: case 5: case 6: case 7: return 4;
    default: return 0;
    }
}

int32_t VM_StackSize(uint32_t type)
{
    switch (type & 0xF) {
    case 0: case 3: case 6: case 7: return 8;
    case 1: case 2: case 4: case 15: return 4;
    case 5: return 16;
    default: return 0;
    }
}

const char* VM_TypeSuffix(uint32_t type) { return bytecode_format::k_TypeSuffixes[type & 0xF]; }

const char* VM_OpcodeName(uint32_t opcode, uint32_t word)
{
    return bytecode_format::opcode_name(opcode, VM_Immediate(word));
}

// ---- the buffer ----

VMBuffer::VMBuffer(uint8_t* code, int32_t size, bool owned) : m_size(size), m_code(code), m_owned(owned) {}

VMBuffer::~VMBuffer()
{
    ReleasePrepared();
    auto& map = registry();
    if (auto it = map.find(m_code); it != map.end() && it->second == this) map.erase(it);
    if (m_owned) delete[] m_code;
}

bool VM_CheckCode(const uint8_t* code, int32_t size, std::string* error)
{
    const auto fail = [&](const char* fmt, int32_t a, int32_t b) {
        if (error != nullptr) {
            char text[160];
            std::snprintf(text, sizeof text, fmt, a, b);
            *error = text;
        }
        return false;
    };
    if (size < 0 || size % 4 != 0) return fail("code size %d is not a whole number of words%.0d", size, 0);
    if (size > 0 && code == nullptr) return fail("code of %d bytes has no bytes%.0d", size, 0);
    std::vector<bool> starts(size_t(size / 4) + 1, false);
    int32_t at = 0;
    while (at < size) {
        starts[size_t(at / 4)] = true;
        const uint32_t word = read_u32(code + at);
        const int32_t step = instruction_size(word);
        if (step > size - at) return fail("the operand of the instruction at 0x%08x passes the end of the code (%d bytes)", at, size);
        at += step;
    }
    starts[size_t(size / 4)] = true;
    for (at = 0; at < size;) {
        const uint32_t word = read_u32(code + at);
        if (is_branch(word)) {
            const uint32_t op = VM_Opcode(word);
            // The with-block's early exit carries no target.
            const bool no_target = op == vmop::popenv && ((word >> 16) & 0xFF) == 0xF0;
            const int32_t target = VM_BranchTarget(at, word);
            if (!no_target && (target < 0 || target > size || target % 4 != 0 || !starts[size_t(target / 4)]))
                return fail("the branch at 0x%08x jumps to 0x%08x, outside the code's instructions", at, target);
        }
        at += instruction_size(word);
    }
    return true;
}

bool VMBuffer::Prepare(std::string* error)
{
    if (m_handlers != nullptr) return true;
    auto& map = registry();
    if (auto it = map.find(m_code); it != map.end() && it->second != this && it->second->m_handlers != nullptr) {
        m_handlers = it->second->m_handlers;
        m_index = it->second->m_index;
        return true;
    }
    if (!VM_CheckCode(m_code, m_size, error)) return false;
    map[m_code] = this;
    int32_t count = 0;
    for (int32_t at = 0; at < m_size; at += instruction_size(read_u32(m_code + at))) ++count;
    m_handlers = new VMOpHandler[size_t(count) + 1]();
    m_index = new int32_t[size_t(m_size / 4) + 1];
    for (int32_t i = 0; i < m_size / 4; ++i) m_index[i] = -1;
    m_index[m_size / 4] = count;
    int32_t n = 0;
    for (int32_t at = 0; at < m_size; ++n) {
        const uint32_t word = read_u32(m_code + at);
        m_index[at / 4] = n;
        m_handlers[n] = VMOpTable[VM_Opcode(word) & 0x1F];
        at += instruction_size(word);
    }
    return true;
}

void VMBuffer::ReleasePrepared()
{
    auto& map = registry();
    auto it = map.find(m_code);
    if (it != map.end() && it->second == this) {
        delete[] m_handlers;
        delete[] m_index;
        // Buffers that adopted these tables must not keep them: the entry goes.
        map.erase(it);
    }
    m_handlers = nullptr;
    m_index = nullptr;
}

// ---- line maps ----

namespace {

// The start of the UTF-8 character after the one at p; a sequence cut short by the text's end
// stops at the terminator rather than stepping past it.
const unsigned char* next_character(const unsigned char* p)
{
    ++p;
    while ((*p & 0xC0) == 0x80) ++p;
    return p;
}

} // namespace

const LineMapEntry* LineMap_FindEntry(const VMBuffer* map, int32_t code_offset)
{
    if (map == nullptr || map->m_code == nullptr) return nullptr;
    const auto* entries = reinterpret_cast<const LineMapEntry*>(map->m_code);
    const int32_t count = map->m_size / 8;
    const LineMapEntry* found = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].code_offset > code_offset) break;
        found = &entries[i];
    }
    return found;
}

int32_t LineMap_MapToSourceLine(const LineMapEntry* entry, const char* text, std::string* file)
{
    if (entry == nullptr || text == nullptr) return -1;
    // Characters are counted as UTF-8 sequences; a line break's following line may carry a
    // directive "#line N" (beginning at its second character) that renumbers what follows.
    int32_t line = 1;
    std::string name;
    int32_t character = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0 && character < entry->char_offset) {
        if (*p == '\n') {
            ++line;
            const char* next = reinterpret_cast<const char*>(p + 1);
            if (next[0] != 0 && std::strncmp(next + 1, "#line ", 6) == 0) {
                const char* q = next + 7;
                const char* start = q;
                while (*q != 0 && *q != ' ' && *q != '\n') ++q;
                std::string directive(start, size_t(q - start));
                while (*q == ' ') ++q;
                int32_t number = 0;
                bool digits = false;
                while (*q >= '0' && *q <= '9') {
                    number = number * 10 + (*q++ - '0');
                    digits = true;
                }
                if (digits) {
                    line = number;
                    name = directive;
                } else {
                    // "#line N" without a file: the run of characters was the number.
                    int32_t n = 0;
                    bool ok = !directive.empty();
                    for (char c : directive) ok = ok && c >= '0' && c <= '9', n = n * 10 + (c - '0');
                    if (ok) line = n;
                }
            }
        }
        p = next_character(p);
        ++character;
    }
    if (file != nullptr) *file = name;
    return line;
}

std::string LineMap_GetSourceLine(const LineMapEntry* entry, const char* text)
{
    if (entry == nullptr || text == nullptr) return "<unknown source line>";
    const char* line_start = text;
    const char* p = text;
    int32_t character = 0;
    while (*p != 0 && character < entry->char_offset) {
        if (*p == '\n') line_start = p + 1;
        p = reinterpret_cast<const char*>(next_character(reinterpret_cast<const unsigned char*>(p)));
        ++character;
    }
    const char* end = line_start;
    while (*end != 0 && *end != '\n' && end - line_start < 255) ++end;
    return std::string(line_start, size_t(end - line_start));
}

// ---- disassembly ----

VMNameHooks& VM_NameHooks() { return g_names; }

void VM_SetDebugStrings(const char* const* strings, int32_t count)
{
    g_debug_strings = strings;
    g_debug_string_count = strings != nullptr ? count : 0;
}

const char* VM_DebugString(int32_t index)
{
    if (index < 0 || index >= g_debug_string_count) return nullptr;
    return g_debug_strings[index];
}

namespace {

void appendf(std::string* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string* out, const char* fmt, ...)
{
    char scratch[4096];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(scratch, sizeof scratch, fmt, args);
    va_end(args);
    *out += scratch;
}

} // namespace

int32_t VM_DisassembleLine(const uint8_t* code, int32_t size, int32_t offset, std::string* line)
{
    line->clear();
    if (offset < 0 || offset + 4 > size) return size;
    const uint32_t word = read_u32(code + offset);
    const uint32_t op = VM_Opcode(word);
    int32_t length = instruction_size(word);
    if (length > size - offset) length = size - offset;
    appendf(line, "[%08x] %08x : ", uint32_t(offset), word);
    const size_t bytes_start = line->size();
    for (int32_t i = 0; i < length; ++i) appendf(line, "%02x", code[offset + i]);
    while (line->size() - bytes_start < 25) *line += ' ';
    const size_t mnemonic_start = line->size();
    *line += VM_OpcodeName(op, word);
    size_t width = line->size() - mnemonic_start;
    const bool single = (op & k_VMSingleTypeBit) && !(op & k_VMBranchBit);
    const bool both = !(op & k_VMSingleTypeBit) && !(op & k_VMBranchBit);
    if (single || both) {
        *line += VM_TypeSuffix(VM_Type1(word));
        width += 2;
    }
    if (both) {
        *line += VM_TypeSuffix(VM_Type2(word));
        width += 2;
    }
    while (width < 10) {
        *line += ' ';
        ++width;
    }
    const uint8_t* operand = code + offset + 4;
    if (op == vmop::pushi) {
        appendf(line, "%d", VM_Immediate(word));
    } else if ((op & k_VMOperandBit || op == vmop::callv) && length > 4) {
        switch (VM_Type1(word)) {
        case k_VMDouble: {
            double d;
            std::memcpy(&d, operand, 8);
            appendf(line, "%f", d);
            break;
        }
        case k_VMFloat: {
            float f;
            std::memcpy(&f, operand, 4);
            appendf(line, "%f", double(f));
            break;
        }
        case k_VMInt32: {
            const int32_t v = int32_t(read_u32(operand));
            const char* name = (op == vmop::call || op == vmop::callv) && v >= 0 && v < 100000 && g_names.builtin_name ? g_names.builtin_name(v) : nullptr;
            if (name != nullptr) appendf(line, "%s", name);
            else appendf(line, "%d", v);
            break;
        }
        case k_VMInt64: {
            int64_t v;
            std::memcpy(&v, operand, 8);
            appendf(line, "%lld", static_cast<long long>(v));
            break;
        }
        case k_VMBool: appendf(line, "%s", read_u32(operand) == 1 ? "true" : "false"); break;
        case k_VMVariable: {
            const uint32_t ref = read_u32(operand);
            const char* name = (ref & (1u << 29)) && g_names.variable_name ? g_names.variable_name(int32_t(ref & 0x07FFFFFF)) : nullptr;
            appendf(line, "$%s$", name != nullptr ? name : "unknown");
            break;
        }
        case k_VMString: {
            const char* text = g_names.string_entry ? g_names.string_entry(int32_t(read_u32(operand))) : nullptr;
            appendf(line, "\"%s\"", text != nullptr ? text : "");
            break;
        }
        case k_VMDebugString: {
            const char* text = VM_DebugString(int32_t(read_u32(operand)));
            appendf(line, "\"%s\"", text != nullptr ? text : "");
            break;
        }
        case k_VMSmall: appendf(line, "%d", VM_Immediate(word)); break;
        default: break;
        }
    } else if (VM_Type1(word) == k_VMSmall && !(op & k_VMBranchBit) && (op & k_VMSingleTypeBit) && op != vmop::brk) {
        appendf(line, "%d", VM_Immediate(word));
    } else if (is_branch(word)) {
        appendf(line, "0x%08x", uint32_t(VM_BranchTarget(offset, word)));
    }
    return offset + instruction_size(word);
}

int32_t VM_DisassembleInstruction(const char*, const uint8_t* code, int32_t size, int32_t offset, DummyConsole& console)
{
    std::string line;
    const int32_t next = VM_DisassembleLine(code, size, offset, &line);
    line += '\n';
    console.Print(line.c_str());
    return next;
}

void VM_DisassembleBuffer(const char* name, const VMBuffer& buffer, DummyConsole& console)
{
    int32_t at = 0;
    while (at < buffer.m_size) at = VM_DisassembleInstruction(name, buffer.m_code, buffer.m_size, at, console);
}
