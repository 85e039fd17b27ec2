// Row-list registration: the supplied functions by row name, the not-available stub that holds
// the place of a row no area supplies yet, and the fixed-answer stubs of other platforms.
#include "engine/script/builtin_rows.h"

#include <string_view>
#include <unordered_map>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/script/builtin_rows_lists.h"

namespace {

constexpr int32_t k_count = int32_t(BuiltinRegistrar::Count);

// The list of every registrar, indexed by the registrar; null where it registers directly.
using ListFn = BuiltinRowList (*)();
constexpr ListFn list_of(BuiltinRegistrar which)
{
    switch (which) {
    case BuiltinRegistrar::Game: return BuiltinRows_Game;
    case BuiltinRegistrar::Graphics: return BuiltinRows_Graphics;
    case BuiltinRegistrar::Camera: return BuiltinRows_Camera;
    case BuiltinRegistrar::File: return BuiltinRows_File;
    case BuiltinRegistrar::Resource: return BuiltinRows_Resource;
    case BuiltinRegistrar::Interaction: return BuiltinRows_Interaction;
    case BuiltinRegistrar::Graphics3D: return BuiltinRows_Graphics3D;
    case BuiltinRegistrar::Particle: return BuiltinRows_Particle;
    case BuiltinRegistrar::TimeSource: return BuiltinRows_TimeSource;
    case BuiltinRegistrar::Ds: return BuiltinRows_Ds;
    case BuiltinRegistrar::Sound: return BuiltinRows_Sound;
    case BuiltinRegistrar::Physics: return BuiltinRows_Physics;
    case BuiltinRegistrar::Gamepad: return BuiltinRows_Gamepad;
    case BuiltinRegistrar::Buffer: return BuiltinRows_Buffer;
    case BuiltinRegistrar::Network: return BuiltinRows_Network;
    case BuiltinRegistrar::VertexFormat: return BuiltinRows_VertexFormat;
    case BuiltinRegistrar::Platform: return BuiltinRows_Platform;
    case BuiltinRegistrar::PlatformStubs: return BuiltinRows_PlatformStubs;
    case BuiltinRegistrar::Layer: return BuiltinRows_Layer;
    case BuiltinRegistrar::Rollback: return BuiltinRows_Rollback;
    case BuiltinRegistrar::Wallpaper: return BuiltinRows_Wallpaper;
    default: return nullptr;
    }
}

// Every row by name, across all lists: what Builtin_Supply accepts.
const std::unordered_map<std::string_view, const BuiltinRow*>& rows_by_name()
{
    static const std::unordered_map<std::string_view, const BuiltinRow*> rows = [] {
        std::unordered_map<std::string_view, const BuiltinRow*> made;
        auto add = [&made](BuiltinRowList list) {
            for (int32_t i = 0; i < list.count; ++i) made.emplace(list.rows[i].name, &list.rows[i]);
        };
        for (int32_t i = 0; i < k_count; ++i) add(BuiltinRows_Of(BuiltinRegistrar(i)));
        add(BuiltinRows_MiscSupplied());
        return made;
    }();
    return rows;
}

std::unordered_map<std::string_view, BuiltinFn>& supplied()
{
    static std::unordered_map<std::string_view, BuiltinFn> functions;
    return functions;
}

} // namespace

BuiltinRowList BuiltinRows_Of(BuiltinRegistrar which)
{
    ListFn fn = list_of(which);
    return fn ? fn() : BuiltinRowList{};
}

bool Builtin_Supply(const char* name, BuiltinFn function)
{
    if (name == nullptr || function == nullptr) return false;
    auto row = rows_by_name().find(name);
    if (row == rows_by_name().end()) {
        DebugConsole().Output("Builtin_Supply: no built-in row is called %s\n", name);
        return false;
    }
    supplied()[row->first] = function;
    return true;
}

int32_t Builtin_SupplyAll(const BuiltinSupply* rows, size_t count)
{
    int32_t taken = 0;
    for (size_t i = 0; i < count; ++i) taken += Builtin_Supply(rows[i].name, rows[i].function) ? 1 : 0;
    return taken;
}

int32_t Builtin_SupplyAll(const BuiltinFunction* rows, size_t count)
{
    int32_t taken = 0;
    for (size_t i = 0; i < count; ++i) {
        const BuiltinFunction& r = rows[i];
        if (!Builtin_Supply(r.name, r.function)) continue;
        ++taken;
        const BuiltinRow* row = rows_by_name().at(r.name);
        if (row->argc != r.argc)
            DebugConsole().Output("Builtin_Supply: %s supplied for %d arguments; its row registers %d\n", r.name,
                                  r.argc, row->argc);
    }
    return taken;
}

BuiltinFn Builtin_Supplied(const char* name)
{
    if (name == nullptr) return nullptr;
    auto it = supplied().find(name);
    return it == supplied().end() ? nullptr : it->second;
}

void Builtin_Withdraw(const char* name)
{
    if (name != nullptr) supplied().erase(name);
}

void Builtin_ClearSupplied() { supplied().clear(); }

bool Builtin_RegisterRow(const BuiltinRow& row)
{
    BuiltinFn fn = Builtin_Supplied(row.name);
    if (fn == nullptr) fn = row.fallback;
    if (fn == nullptr) fn = Builtin_NotAvailableYet;
    return Builtin_Register(row.name, fn, row.argc);
}

bool Builtin_RegisterMiscSupplied(const char* name)
{
    auto row = rows_by_name().find(name ? name : "");
    return row != rows_by_name().end() && Builtin_RegisterRow(*row->second);
}

void BuiltinRows_Register(BuiltinRegistrar which)
{
    BuiltinRowList list = BuiltinRows_Of(which);
    for (int32_t i = 0; i < list.count; ++i) Builtin_RegisterRow(list.rows[i]);
}

void Builtin_NotAvailableYet(RValue&, CInstance*, CInstance*, int, RValue*)
{
    const char* name = GetFunctionName(Builtin_Current());
    RaiseError("%s is not available yet", name ? name : "this built-in");
}

bool Builtin_IsPending(int32_t index)
{
    const BuiltinFunction* entry = Builtin_Entry(index);
    return entry != nullptr && entry->function == Builtin_NotAvailableYet;
}

void Stub_ReturnMinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_real(&result, -1); }
void Stub_ReturnZero(RValue& result, CInstance*, CInstance*, int, RValue*) { value_from_real(&result, 0); }

void Builtin_Win8NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&result, 0);
    DebugConsole().Output("Windows8 functionality not supported\n");
}

void Builtin_Win8NotSupportedZero(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    value_from_real(&result, 0);
    DebugConsole().Output("Windows UWP functionality not supported\n");
}
