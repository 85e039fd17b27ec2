// libFuzzer target of the debugger link's command dispatch: each input is one packet from a
// debugger (its header word 44 and total forced to the input's own, so that the commands, not
// only the header check, are reached), answered with live lists, a grid and a buffer to page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/gc.h"
#include "engine/core/main_thread.h"
#include "engine/debugger/debug_link.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_grid.h"
#include "engine/io/ds_list.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        fuzz_quiet_console();
        MainConsole().SetEcho(false);
        Thread_MarkMain();
        GC_Init();
        auto* list = new CDS_List();
        for (int i = 0; i < 70; ++i) {
            RValue v;
            value_from_real(&v, i);
            v.flags = 0;
            list->Add(&v);
        }
        DsLists().Alloc(list);
        DsGrids().Alloc(new CDS_Grid(7, 9));
        // The buffer table is a static that goes before the leak check at exit: free the buffer first.
        static const int32_t buffer = Buffer_Create(3000, 1, 1);
        std::atexit([] { Buffer_Delete(buffer); });
        return true;
    }();
    (void)ready;
    std::vector<uint8_t> packet(data, data + size);
    if (packet.size() >= 16 && (packet[0] & 1)) {
        const uint32_t head[3] = {k_DebugTag, 44, uint32_t(packet.size())};
        std::memcpy(packet.data(), head, 12);
    }
    std::vector<uint8_t> reply;
    ProcessDebugPacket(packet.data(), int64_t(packet.size()), &reply);
    uint32_t sum = 0;
    for (uint8_t b : reply) sum += b;
    (void)sum;
    // Quit requests and pauses must not carry over between inputs.
    Debug_Link().quit_requested = false;
    Debug_Link().paused = false;
    Debug_Link().messages.clear();
    return 0;
}
