// The external_* rows of the misc group: thin adapters over the native library table.
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/extension/external_library.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

bool refused_in_wallpaper(const char* name)
{
    if (!External_Wallpaper()) return false;
    RaiseError("Error :: %s invalid in a Live Wallpaper\n", name);
    return true;
}

// library, entry, calling convention, result type, argument count, then that many types.
void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (refused_in_wallpaper("external_define")) return;
    if (argc < 5 || argc != 5 + QJGI32(args, 4)) {
        RaiseError("Wrong number of arguments to external_define()");
        return;
    }
    const int32_t count = QJGI32(args, 4);
    if (count > 16) {
        RaiseError("DLL functions can have at most 16 arguments");
        return;
    }
    int32_t text[16] = {};
    for (int32_t i = 0; i < count; ++i) text[i] = QJGI32(args, 5 + i) == 1 ? 1 : 0;
    if (count > 4) {
        for (int32_t i = 0; i < count; ++i) {
            if (text[i] == 1) {
                RaiseError("DLL functions with more than 4 arguments cannot have string arguments");
                return;
            }
        }
    }
    std::string path;
    void* module = DLL_Load(QJGS(args, 0), &path);
    const int32_t index =
        DLL_Define(module, path, QJGS(args, 1), QJGI32(args, 2), count, text, QJGI32(args, 3) == 1);
    if (index < 0) {
        RaiseError("Error defining an external function.");
        return;
    }
    set_number(result, index);
}

// index, then the function's arguments. Without an index there is nothing to call: -1.
void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (refused_in_wallpaper("external_call")) return;
    const int32_t index = argc > 0 ? QJGI32(args, 0) : -1;
    if (index < 0) {
        set_number(result, -1);
        return;
    }
    DLL_Call(self, other, index, argc - 1, args + 1, result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (refused_in_wallpaper("external_free")) return;
    DLL_Free(QJGS(args, 0));
}

const BuiltinSupply k_rows[] = {
    {"external_define", F_ExternalDefine},
    {"external_call", F_ExternalCall},
    {"external_free", F_ExternalFree},
};

}  // namespace

void External_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
