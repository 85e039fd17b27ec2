// Reading, patching and evaluating the debugger's code blobs. Everything a blob says about
// itself is checked before it is used: lengths against the bytes left, offsets against the
// code, so a bad blob is refused with a reason and nothing outside the code is written.
#include "engine/bytecode/vm_load.h"

#include <cstring>

#include "engine/bytecode/vm_buffer.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/variable_names.h"

const char* const k_VMUnableToEvaluate = "Unable to evaluate";

namespace {

class BlobReader {
public:
    BlobReader(const uint8_t* p, size_t n, size_t at) : m_p(p), m_n(n), m_at(at) {}
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    size_t at() const { return m_at; }
    size_t left() const { return m_at <= m_n ? m_n - m_at : 0; }
    uint32_t u32(const char* what)
    {
        uint32_t v = 0;
        if (!ok()) return 0;
        if (left() < 4) return fail(what, "is cut short"), 0;
        std::memcpy(&v, m_p + m_at, 4);
        m_at += 4;
        return v;
    }
    // A count of items at least min_item bytes each: refused when they cannot all fit.
    uint32_t count(const char* what, size_t min_item)
    {
        const uint32_t n = u32(what);
        if (ok() && uint64_t(n) * min_item > left()) return fail(what, "counts more than the blob holds"), 0;
        return n;
    }
    std::string text(const char* what)
    {
        const uint32_t n = u32(what);
        if (!ok()) return {};
        if (n > left()) return fail(what, "is longer than the blob"), std::string();
        if (n > k_VMBlobMaxText) return fail(what, "is too long"), std::string();
        std::string s(reinterpret_cast<const char*>(m_p + m_at), n);
        m_at += n;
        // The text ends at its first zero (the count includes the terminating one).
        const size_t zero = s.find('\0');
        if (zero != std::string::npos) s.resize(zero);
        return s;
    }
    const uint8_t* bytes(uint32_t n, const char* what)
    {
        if (!ok()) return nullptr;
        if (n > left()) return fail(what, "is longer than the blob"), nullptr;
        const uint8_t* p = m_p + m_at;
        m_at += n;
        return p;
    }
    void fail(const char* what, const char* why)
    {
        if (m_error.empty()) m_error = std::string(what) + " " + why;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at;
    std::string m_error;
};

// An offset names a word of the code when it is aligned and the word lies wholly inside.
bool word_inside(uint64_t offset, size_t code_size) { return offset % 4 == 0 && offset + 4 <= code_size; }

void put_word(std::vector<uint8_t>& code, size_t offset, uint32_t word) { std::memcpy(&code[offset], &word, 4); }

uint32_t get_word(const std::vector<uint8_t>& code, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, &code[offset], 4);
    return word;
}

} // namespace

bool VM_ReadCodeBlob(const uint8_t* bytes, size_t size, size_t* at, VMCodeBlob* blob, std::string* error)
{
    BlobReader r(bytes, size, *at);
    *blob = VMCodeBlob{};
    blob->name = r.text("the name");
    const uint32_t length = r.u32("the code length");
    if (r.ok() && length > k_VMBlobMaxCode) r.fail("the code length", "is too large");
    if (r.ok() && length % 4 != 0) r.fail("the code length", "is not a whole number of words");
    if (const uint8_t* code = r.bytes(length, "the code")) blob->code.assign(code, code + length);
    const size_t code_size = blob->code.size();

    const uint32_t groups = r.count("the variable fix-ups", 8);
    for (uint32_t g = 0; g < groups && r.ok(); ++g) {
        VMCodeBlob::VariableUse use;
        use.name = r.text("a variable name");
        const uint32_t k = r.count("a variable's uses", 8);
        for (uint32_t i = 0; i < k && r.ok(); ++i) {
            const uint32_t kind = r.u32("a variable use");
            const uint32_t offset = r.u32("a variable use");
            // The id goes into the operand after the instruction at offset.
            if (r.ok() && !word_inside(uint64_t(offset) + 4, code_size)) r.fail("a variable use", "lies outside the code");
            use.uses.push_back({kind, offset});
        }
        blob->variables.push_back(std::move(use));
    }
    const uint32_t functions = r.count("the function fix-ups", 8);
    for (uint32_t g = 0; g < functions && r.ok(); ++g) {
        VMCodeBlob::FunctionUse use;
        use.name = r.text("a function name");
        const uint32_t k = r.count("a function's uses", 4);
        for (uint32_t i = 0; i < k && r.ok(); ++i) {
            const uint32_t offset = r.u32("a function use");
            // Both places a function id may go must lie inside.
            if (r.ok() && !word_inside(uint64_t(offset) + 4, code_size)) r.fail("a function use", "lies outside the code");
            use.offsets.push_back(offset);
        }
        blob->functions.push_back(std::move(use));
    }
    const uint32_t strings = r.count("the debug strings", 4);
    for (uint32_t i = 0; i < strings && r.ok(); ++i) blob->debug_strings.push_back(r.text("a debug string"));
    const uint32_t pushes = r.count("the string pushes", 4);
    for (uint32_t i = 0; i < pushes && r.ok(); ++i) {
        const uint32_t offset = r.u32("a string push");
        // The push instruction lies in the word before its operand.
        if (r.ok() && (offset < 4 || !word_inside(offset, code_size))) r.fail("a string push", "lies outside the code");
        blob->string_pushes.push_back(offset);
    }
    if (!r.ok()) {
        if (error != nullptr) *error = r.error();
        *blob = VMCodeBlob{};
        return false;
    }
    *at = r.at();
    return true;
}

bool VM_ApplyCodeBlobFixups(VMCodeBlob* blob, VMFunctionFixup functions, std::string* unresolved)
{
    bool resolved = true;
    for (const VMCodeBlob::VariableUse& use : blob->variables) {
        for (const auto& [kind, offset] : use.uses) {
            const int32_t id = Variable_FindForDebugger(use.name.c_str(), int32_t(kind));
            if (id < 0) {
                if (resolved && unresolved != nullptr) *unresolved = use.name;
                resolved = false;
                continue;
            }
            const size_t at = size_t(offset) + 4;
            put_word(blob->code, at, (get_word(blob->code, at) & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu));
        }
    }
    for (const VMCodeBlob::FunctionUse& use : blob->functions) {
        int32_t id = -1;
        if (!Code_FindFunctionId(use.name.c_str(), &id)) id = -1;
        for (uint32_t offset : use.offsets)
            put_word(blob->code, functions == VMFunctionFixup::AtOffset ? offset : size_t(offset) + 4, uint32_t(id));
    }
    for (uint32_t offset : blob->string_pushes) put_word(blob->code, size_t(offset) - 4, 0xC0070000u);
    return resolved;
}

void VM_EvaluateBlob(const char* name, VMCodeBlob* blob, RValue* result)
{
    free_value(result);
    value_from_undefined(result);
    const auto unable = [&] {
        free_value(result);
        RValue_InitString(result, k_VMUnableToEvaluate);
    };
    std::string why;
    if (blob->code.empty()) {
        unable();
        return;
    }
    // The buffer owns a copy of the code; the copy is checked before anything runs it.
    auto* code = new uint8_t[blob->code.size()];
    std::memcpy(code, blob->code.data(), blob->code.size());
    VMBuffer buffer(code, int32_t(blob->code.size()), true);
    if (!buffer.Prepare(&why)) {
        ConsolePrintf("Debugger code \"%s\" refused: %s\n", blob->name.c_str(), why.c_str());
        unable();
        return;
    }
    const auto evaluate = VM_DebugHooks().evaluate;
    if (evaluate == nullptr) {
        unable();
        return;
    }
    // Type-7 operands index these texts while the code runs; an evaluation inside another
    // (a condition met while a watch runs) puts the outer table back.
    std::vector<const char*> texts;
    for (const std::string& s : blob->debug_strings) texts.push_back(s.c_str());
    std::vector<const char*> outer;
    for (int32_t i = 0; VM_DebugString(i) != nullptr; ++i) outer.push_back(VM_DebugString(i));
    VM_SetDebugStrings(texts.data(), int32_t(texts.size()));
    struct Restore {
        std::vector<const char*>& outer;
        ~Restore() { VM_SetDebugStrings(outer.empty() ? nullptr : outer.data(), int32_t(outer.size())); }
    } restore{outer};
    if (!evaluate(name, &buffer, result)) unable();
}

RValue VM_LoadCodeFromBuffer(IBuffer* buffer)
{
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    if (buffer == nullptr || buffer->m_data == nullptr || buffer->m_position < 0 || buffer->m_position > buffer->m_size) {
        RValue_InitString(&result, k_VMUnableToEvaluate);
        return result;
    }
    size_t at = size_t(buffer->m_position);
    VMCodeBlob blob;
    std::string why;
    if (!VM_ReadCodeBlob(buffer->m_data, size_t(buffer->m_size), &at, &blob, &why)) {
        ConsolePrintf("Breakpoint condition refused: %s\n", why.c_str());
        RValue_InitString(&result, k_VMUnableToEvaluate);
        return result;
    }
    buffer->m_position = int32_t(at);
    std::string unknown;
    if (!VM_ApplyCodeBlobFixups(&blob, VMFunctionFixup::AfterOffset, &unknown)) {
        // An unknown variable would be read through a made-up id: the condition fails instead.
        RValue_InitString(&result, k_VMUnableToEvaluate);
        return result;
    }
    VM_EvaluateBlob("watch", &blob, &result);
    return result;
}
