// libFuzzer target: JSON text parsed into a tree (within the nesting limit), written back in
// the three text forms, converted to script values (json_parse) and to maps and lists
// (json_decode); everything made is released before the next input.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/main_thread.h"
#include "engine/core/rvalue.h"
#include "engine/io/ds.h"
#include "engine/io/ds_map.h"
#include "engine/io/json.h"
#include "tests/fuzz/fuzz_common.h"

namespace {
volatile size_t g_sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // libFuzzer calls from the thread that runs the engine here, as start-up would mark it.
    static const bool ready = (Thread_MarkMain(), GC_Init(), SetRaiseErrorHandler([](const char*) {}), true);
    (void)ready;
    fuzz_quiet_console();
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    std::string error;
    json_object* tree = Json_ParseTree(text.c_str(), &ok, &error);
    if (tree != nullptr) {
        for (JsonForm form : {JsonForm::Plain, JsonForm::Spaced, JsonForm::Pretty})
            g_sink = g_sink + Json_Write(tree, form).size();
        RValue value;
        value_from_undefined(&value);
        Json_ToValue(&value, "", tree);
        free_value(&value);
        json_object_put(tree);
    }
    const int32_t map = DsMap_FromJsonText(text.c_str(), -1);
    if (map >= 0) {
        std::string back;
        DsMap_ToJsonText(map, &back);
        g_sink = g_sink + back.size();
        DsMap_Destroy(map);
    }
    static int runs = 0;
    if (++runs % 256 == 0) {
        GC_CollectNow();
        Ds_FreeAll();
    }
    return 0;
}
