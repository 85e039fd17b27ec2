// The asynchronous rows of the buffer group: saves and loads that answer a request id at once,
// and the named groups that gather them into one request.
#include <string>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/io/buffer_async.h"
#include "engine/io/buffer_table.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// The buffer slot of argument 0; an index outside the table is reported by the reader (-1).
int32_t buffer_slot(RValue* args)
{
    const int32_t capacity = Buffer_Capacity();
    const int32_t index = GetArgRefIndex(args, 0, k_RefBuffer, capacity, nullptr, false, false);
    return index >= 0 && index < capacity ? index : -2;
}

void buffer_save_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int32_t index = buffer_slot(args);
    if (index == -2) return;
    const std::string name = QJGS(args, 1);
    set_number(result, Buffer_SaveAsync(index, name.c_str(), QJGI32(args, 2), QJGI32(args, 3), nullptr, nullptr,
                                        nullptr, true, nullptr));
}

void buffer_load_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int32_t index = buffer_slot(args);
    if (index == -2) return;
    const std::string name = QJGS(args, 1);
    set_number(result, Buffer_LoadAsync(index, name.c_str(), QJGI32(args, 2), QJGI32(args, 3), nullptr, nullptr,
                                        nullptr, true, nullptr));
}

void buffer_async_group_begin(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = QJGS(args, 0);
    Buffer_AsyncGroupBegin(name.c_str());
    free_value(&result);
    value_from_undefined(&result);
}

void buffer_async_group_end(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    set_number(result, Buffer_AsyncGroupEnd());
}

void buffer_async_group_option(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string name = QJGS(args, 0);
    set_number(result, Buffer_AsyncGroupOption(name.c_str(), &args[1]));
}

const BuiltinFunction k_rows[] = {
    {"buffer_save_async", buffer_save_async, 4},
    {"buffer_load_async", buffer_load_async, 4},
    {"buffer_async_group_begin", buffer_async_group_begin, 1},
    {"buffer_async_group_end", buffer_async_group_end, 0},
    {"buffer_async_group_option", buffer_async_group_option, 2},
};

}  // namespace

void BufferAsync_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
