// The debugger's evaluations: watch expressions (command 10) and breakpoint conditions, both
// bytecode that the debugger compiled, run where the game is held with runtime errors only
// marking the evaluation failed.
#include <cstring>

#include "engine/bytecode/vm_exec.h"
#include "engine/bytecode/vm_load.h"
#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/instance.h"
#include "engine/core/qj_object.h"
#include "engine/core/rvalue.h"
#include "engine/debugger/debug_link.h"
#include "engine/io/buffer.h"
#include "engine/script/interp_frame.h"

namespace {

void mark_failed(const char* message)
{
    VM_SetEvaluationFailed(true);
    DebugConsole().Output("Evaluation failed: %s\n", message != nullptr ? message : "");
}

// Self and other of an evaluation while no bytecode runs: an instance of its own at (0, 0)
// with id 0 of object 0, kept for the rest of the game's pass. It is made outside every
// object's instance list (object 0's events must not run on it) and only then given its object
// index. The global container holds it, and the collector's last sweep of the pass frees it
// with the container: the next pass makes its own.
CInstance* g_evaluation_instance = nullptr;

CInstance* evaluation_instance()
{
    if (g_evaluation_instance == nullptr) {
        auto* made = new CInstance(0.0f, 0.0f, 0, -1);
        made->m_object_index = 0;
        AddToGlobalContainer(made);
        g_evaluation_instance = made;
    }
    return g_evaluation_instance;
}

bool is_number(const RValue& v)
{
    switch (v.Kind()) {
    case RValueKind::Number:
    case RValueKind::Bool:
    case RValueKind::Int32:
    case RValueKind::Int64: return true;
    default: return false;
    }
}

double number_of(const RValue& v)
{
    if (v.Is(RValueKind::Int32)) return v.v32;
    if (v.Is(RValueKind::Int64)) return double(v.v64);
    return v.real;
}

} // namespace

void Debug_ForgetEvaluationInstance() { g_evaluation_instance = nullptr; }

bool Debug_EvaluateCode(const char* name, VMBuffer* buffer, RValue* out)
{
    DebugLink& link = Debug_Link();
    VMContext* current = VM_CurrentContext();
    CInstance* self = current != nullptr && current->self != nullptr ? current->self : evaluation_instance();
    CInstance* other = current != nullptr && current->other != nullptr ? current->other : evaluation_instance();
    // The running code's locals, borrowed; without running code the run makes a fresh struct.
    QJObjectBase* locals = current != nullptr ? current->locals_object : nullptr;

    const bool was_evaluating = VM_Evaluating();
    const bool was_failed = VM_EvaluationFailed();
    const RaiseErrorHandler handler = GetRaiseErrorHandler();
    const int32_t step_mode = link.step_mode;
    VM_SetEvaluating(true);
    VM_SetEvaluationFailed(false);
    SetRaiseErrorHandler(mark_failed);
    link.step_mode = -1;
    try {
        VM_ExecuteBuffer(buffer, name != nullptr ? name : "watch", self, other, out, locals);
    } catch (...) {
        // A script exception (a ReferenceError, a throw) ends the evaluated code.
        VM_SetEvaluationFailed(true);
    }
    const bool failed = VM_EvaluationFailed();
    link.step_mode = step_mode;
    SetRaiseErrorHandler(handler);
    VM_SetEvaluationFailed(was_failed);
    VM_SetEvaluating(was_evaluating);
    if (failed) {
        free_value(out);
        RValue_InitString(out, k_VMUnableToEvaluate);
    }
    return !failed;
}

int64_t Debug_WriteWatches(const uint8_t* bytes, size_t size, std::vector<uint8_t>* out)
{
    if (bytes == nullptr || size < 4) return -1;
    uint32_t n;
    std::memcpy(&n, bytes, 4);
    // The smallest watch is an id and a blob of empty texts and counts (seven words).
    if (uint64_t(n) * 28 > size - 4) return -1;
    size_t at = 4;
    const auto put32 = [&](uint32_t v) { out->insert(out->end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
    put32(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (size - at < 4) return -1;
        uint32_t id;
        std::memcpy(&id, bytes + at, 4);
        at += 4;
        VMCodeBlob blob;
        std::string why;
        if (!VM_ReadCodeBlob(bytes, size, &at, &blob, &why)) {
            ConsolePrintf("Debugger watch %u refused: %s\n", id, why.c_str());
            return -1;
        }
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        // A watch naming a variable the game does not know cannot be evaluated; an unknown
        // function fails only if the code calls it.
        if (VM_ApplyCodeBlobFixups(&blob, VMFunctionFixup::AtOffset, nullptr)) VM_EvaluateBlob("watch", &blob, &result);
        else RValue_InitString(&result, k_VMUnableToEvaluate);
        put32(id);
        Debug_WriteValue(out, result);
        free_value(&result);
    }
    return int64_t(at);
}

bool Debug_ConditionStops(const std::vector<uint8_t>& condition)
{
    if (condition.empty()) return true;
    Buffer_Standard buffer(const_cast<uint8_t*>(condition.data()), int32_t(condition.size()), BufferType::Fixed, 1, false);
    RValue result = VM_LoadCodeFromBuffer(&buffer);
    // A failed evaluation answers a text; only a number at or below 0.5 lets the game run on.
    const bool stop = !is_number(result) || number_of(result) > 0.5;
    free_value(&result);
    return stop;
}
