// Shared ground of the data-structure tests: a registry holding the language built-ins and the
// data-structure rows, empty tables, the default tolerance, and the debug console captured.
#pragma once

#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/core/reference.h"
#include "engine/io/ds.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "engine/io/ds_map.h"
#include "engine/io/ds_queues.h"
#include "engine/script/builtin_rows.h"
#include "tests/script/builtins_fixture.h"

namespace dstest {

using builtintest::Val;

class DsTest : public builtintest::BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        Ds_FreeAll();
        // Each test starts with empty tables, so slot numbers and table counts are its own.
        for (DsTableBase* t : std::initializer_list<DsTableBase*>{&DsLists(), &DsMaps(), &DsGrids(), &DsQueues(),
                                                                  &DsStacks(), &DsPriorities()}) {
            MemoryManager_Free(t->slots);
            *t = DsTableBase{};
        }
        DsPrecision = 1e-08;
        RuntimeChecksEnabled = true;
        Ds_SupplyBuiltins();
        BuiltinRows_Register(BuiltinRegistrar::Ds);
        DebugConsole().SetCapture(&console);
    }
    void TearDown() override
    {
        DebugConsole().SetCapture(nullptr);
        Ds_FreeAll();
        BuiltinsTest::TearDown();
    }

    static Val Ref(int32_t type, int32_t index)
    {
        Val v;
        value_from_ref(&v.v, type, index);
        return v;
    }
    static int32_t Slot(const Val& handle) { return Ref_Index(handle.v.v64); }
    // Maps alive now.
    static int32_t LiveMaps()
    {
        int32_t highest = 0, count = 0;
        return DsMap_Count(&highest, &count);
    }

    // A new list holding the values, made and filled through the built-ins.
    Val List(std::vector<Val> items = {})
    {
        Val list = Call("ds_list_create");
        items.insert(items.begin(), list);
        if (items.size() > 1) Call("ds_list_add", items);
        return list;
    }
    CDS_List* ListRecord(const Val& handle) { return DsLists().At(Slot(handle)); }
    // The list's elements as text.
    std::vector<std::string> Texts(const Val& list)
    {
        std::vector<std::string> out;
        int32_t n = int32_t(Call("ds_list_size", {list}).Num());
        for (int32_t i = 0; i < n; ++i) out.push_back(Call("ds_list_find_value", {list, i}).Text());
        return out;
    }

    std::string console;
};

} // namespace dstest
