// A record of the async events one delivery pass performs: the event number and the "id",
// "status" and "error" entries of the `async_load` map the event saw, and whether every map
// was destroyed afterwards.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "engine/core/rvalue.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"

namespace asynctest {

struct Event {
    int32_t number;
    double id, status, error;  // -1000 when the map lacks the key
    bool operator==(const Event& o) const
    {
        return number == o.number && id == o.id && status == o.status && error == o.error;
    }
};
inline std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "{" << e.number << " id " << e.id << " status " << e.status << " error " << e.error << "}";
}

// The number stored under key in a map, or -1000.
inline double MapNumber(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return -1000;
    RValue k;
    RValue_InitString(&k, key);
    DsMapNode* node = m->Find(&k);
    free_value(&k);
    return node != nullptr && node->value.Is(RValueKind::Number) ? node->value.real : -1000;
}

class EventLog {
public:
    std::vector<Event> seen;
    std::vector<int32_t> maps;
    // Runs inside each event, after it was recorded.
    std::function<void(int32_t number)> handler;

    void Clear()
    {
        seen.clear();
        maps.clear();
        handler = nullptr;
    }
    void Deliver()
    {
        Current() = this;
        Async_DeliverRequests(&EventLog::Perform);
        Current() = nullptr;
    }
    // No map an event saw still exists.
    bool MapsGone() const
    {
        for (int32_t m : maps)
            if (DsMap_Get(m) != nullptr) return false;
        return true;
    }

private:
    static EventLog*& Current()
    {
        static EventLog* log = nullptr;
        return log;
    }
    static void Perform(int32_t number)
    {
        EventLog* log = Current();
        const int32_t map = Async_Load();
        log->maps.push_back(map);
        log->seen.push_back({number, MapNumber(map, "id"), MapNumber(map, "status"), MapNumber(map, "error")});
        if (log->handler) log->handler(number);
    }
};

}  // namespace asynctest
