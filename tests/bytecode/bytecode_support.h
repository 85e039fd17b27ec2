// Shared by the bytecode tests: listings assembled with datapack's assembler, their names
// resolved as the data file's loader would, and run on the machine with fatal errors caught.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bytecode/vm_buffer.h"
#include "engine/bytecode/vm_exec.h"
#include "engine/core/errors_display.h"
#include "tests/script/script_fixture.h"
#include "tools/datapack/lib/bytecode_asm.h"

namespace bctest {

// Thrown by the exit hook so a fatal error ends the run under test.
struct FatalStop {};

inline std::string& LastFatal()
{
    static std::string text;
    return text;
}

inline std::vector<std::string>& Strings()
{
    static std::vector<std::string> strings;
    return strings;
}

class BytecodeTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Error_SetDialogsSuppressed(true);
        LastFatal().clear();
        Strings().clear();
        VM_SetExitHook([](int) {
            LastFatal() = Error_LastText();
            throw FatalStop{};
        });
        VM_NameHooks().string_entry = [](int32_t i) -> const char* {
            return i >= 0 && size_t(i) < Strings().size() ? Strings()[size_t(i)].c_str() : nullptr;
        };
        VM_NameHooks().variable_name = [](int32_t id) { return Variable_GetName(0, id); };
        VM_NameHooks().builtin_name = [](int32_t index) -> const char* {
            const BuiltinFunction* e = Builtin_Entry(index);
            return e != nullptr ? e->name : nullptr;
        };
    }
    void TearDown() override
    {
        VM_SetExitHook(nullptr);
        VM_NameHooks() = VMNameHooks{};
        ScriptTest::TearDown();
    }

    // Assembles a listing and resolves its names: variables to slots, functions to ids, strings
    // to entries of the test's string table.
    std::vector<uint8_t> Assemble(const std::string& listing)
    {
        datapack::AssembledCode code;
        std::string error;
        EXPECT_TRUE(datapack::assemble_listing(listing, &code, &error)) << error;
        for (const auto& u : code.variables) {
            const int32_t id = Variable_FindOrAddInstanceSlot(u.name.c_str());
            uint32_t word;
            std::memcpy(&word, &code.bytes[u.offset + 4], 4);
            word = (word & 0xF8000000u) | (uint32_t(id) & 0x07FFFFFFu);
            std::memcpy(&code.bytes[u.offset + 4], &word, 4);
        }
        for (const auto& u : code.functions) {
            int32_t id = -1;
            EXPECT_TRUE(Code_FindFunctionId(u.name.c_str(), &id)) << u.name;
            std::memcpy(&code.bytes[u.offset], &id, 4);
        }
        for (const auto& u : code.strings) {
            const int32_t index = int32_t(Strings().size());
            Strings().push_back(u.name);
            std::memcpy(&code.bytes[u.offset], &index, 4);
        }
        return code.bytes;
    }

    // Runs a listing with self (also other) and answers what its "ret" left (undefined
    // without one); a fatal error leaves its text in LastFatal().
    RValue Run(const std::string& listing, CInstance* self = nullptr)
    {
        const std::vector<uint8_t> bytes = Assemble(listing);
        auto* copy = new uint8_t[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        VMBuffer buffer(copy, int32_t(bytes.size()), true);
        // A fatal error of an earlier run left the game ending: each run starts afresh.
        Error_ResetState();
        Error_SetDialogsSuppressed(true);
        RValue result;
        value_from_undefined(&result);
        result.flags = 0;
        try {
            VM_ExecuteBuffer(&buffer, "test", self, self, &result, nullptr);
        } catch (FatalStop&) {
        }
        return result;
    }

    static std::string Text(const RValue& v)
    {
        if (v.Is(RValueKind::String)) return v.str && v.str->m_text ? v.str->m_text : "";
        char text[64];
        if (v.Is(RValueKind::Int64)) std::snprintf(text, sizeof text, "int64 %lld", static_cast<long long>(v.v64));
        else if (v.Is(RValueKind::Number)) std::snprintf(text, sizeof text, "%.17g", v.real);
        else if (v.Is(RValueKind::Bool)) std::snprintf(text, sizeof text, "bool %g", v.real);
        else if (v.Is(RValueKind::Int32)) std::snprintf(text, sizeof text, "int32 %d", v.v32);
        else std::snprintf(text, sizeof text, "kind %u", v.kind & 0xFFFFFF);
        return text;
    }
};

} // namespace bctest
