// The data-structure built-ins' supply to their registrar's rows, the two kind-independent
// built-ins, the runtime-checks switch, and the services other areas reach through the app.
#include <cmath>

#include "engine/core/csv.h"
#include "engine/io/builtins_ds_internal.h"
#include "engine/io/ds.h"
#include "engine/io/ds_secure.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"

namespace ds_builtins {

namespace {

void ds_set_precision(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 1);
    DsPrecision = std::fabs(QJGR(pad.get(), 0));
}

void ds_exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    PaddedArgs pad(argc, args, 2);
    SetBool(result, Ds_Exists(&pad.get()[0], QJGI32(pad.get(), 1)));
}

constexpr BuiltinSupply k_shared_rows[] = {
    {"ds_set_precision", ds_set_precision},
    {"ds_exists", ds_exists},
};

// The grid sink of load_csv.
class GridSink final : public CsvGridSink {
public:
    int32_t CreateGrid(int32_t width, int32_t height) override {
        return DsGrid_CreateIndex(width, height, "load_csv");
    }
    void SetCellString(int32_t grid, int32_t x, int32_t y, const char* text) override {
        DsGrid_SetCellText(grid, x, y, text);
    }
};

}  // namespace
}  // namespace ds_builtins

int32_t Ds_SupplyBuiltins() {
    using namespace ds_builtins;
    return Builtin_SupplyAll(k_shared_rows) + SupplyStackRows() + SupplyQueueRows() + SupplyListRows() +
           SupplyMapRows() + SupplyPriorityRows() + SupplyGridRows() + DsSecure_SupplyBuiltins();
}

void Ds_RegisterFastGridAccess(bool checks) { ds_builtins::BindGridAccess(checks); }

void Ds_SetRuntimeChecks(bool checks) {
    RuntimeChecksEnabled = checks;
    Ds_RegisterFastGridAccess(checks);
}

CsvGridSink* Ds_CsvGridSink() {
    static ds_builtins::GridSink sink;
    return &sink;
}

void* Ds_CollisionListGet(int32_t index) { return DsList_Get(index); }

void Ds_CollisionListAdd(void* list, const RValue* value) {
    if (list != nullptr) static_cast<CDS_List*>(list)->Add(value, "collision list");
}
