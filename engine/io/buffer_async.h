// Asynchronous buffer saves and loads: each call (or each named group of calls) becomes one
// request of the async request list. Its per-frame callback does the file work on the main
// thread during the next delivery pass, and the same pass delivers the completion: the async
// event 72 with {"id", "status", "error"}, or an engine caller's own callback.
//
// Saves copy their bytes when they are asked for, so later changes to the buffer do not reach
// the file. Loads hold the buffer (its users count) until their request completes, so scripts
// cannot delete it in between. Relative names of a group land in the group's directory of the
// save area ("default" without a group); every name passes the file sandbox.
#pragma once

#include <cstdint>
#include <string>

#include "engine/io/async_requests.h"

struct RValue;

// One file of a request.
struct AsyncSaveLoadNode {
    AsyncSaveLoadNode* next = nullptr;
    int32_t buffer_index = -1;
    std::string name;
    uint8_t* data = nullptr;  // the bytes to save (owned); null for loads
    int32_t size = 0;         // bytes saved, or bytes taken from the file (negative: all)
    int32_t offset = 0;       // where the bytes came from (saves) or go (loads)
    void* user_data = nullptr;
    // Frees user_data when the request goes without being delivered (the game ended first).
    void (*drop_undelivered)(void*) = nullptr;
    uint8_t skip = 0;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // Linked into the list at its head, holding nodes (most recent first); the per-frame
    // callback is the buffer file work.
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoadNode* nodes, const char* group, bool is_save, bool group_request,
                                HttpProcessFn done, void* option_data);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    AsyncSaveLoadNode* m_nodes;
    std::string m_group;
    bool m_is_save;
    int32_t m_status = 1;  // 0 once any file failed
    int32_t m_error = 0;
    bool m_group_request;
    bool m_group_name_empty;
    void* m_option_data;
    // The completion asked for: the caller's, or Buffer_AsyncSaveLoadDone. A load's buffers are
    // given back just before it runs.
    HttpProcessFn m_done;
    bool m_delivered = false;  // the completion ran: it owns the nodes' user data now
};

// The engine's entry points. A null group name is the empty one: the name is used as given.
// Answers the request id, or -1 (refused, or queued in the open group).
int32_t Buffer_SaveAsync(int32_t buffer, const char* name, int32_t offset, int32_t size, HttpProcessFn done,
                         void* user_data, void* option_data, bool in_group, const char* group);
// drop_undelivered frees user_data if the request goes undelivered (the game ends first).
int32_t Buffer_LoadAsync(int32_t buffer, const char* name, int32_t offset, int32_t size, HttpProcessFn done,
                         void* user_data, void* option_data, bool in_group, const char* group,
                         void (*drop_undelivered)(void*) = nullptr);
// Makes a load request of a node list; with reset the group's pending lists are closed first.
// A list of several files that reads from the program area is refused (-1): its nodes are
// freed and their buffers' users counts given back.
int32_t Buffer_QueueLoad(AsyncSaveLoadNode* nodes, const char* group, bool group_request, HttpProcessFn done,
                         void* option_data, bool reset);
bool Buffer_AsyncGroupActive();

// The per-frame work of a request and the default completion (event 72).
void Buffer_AsyncSaveLoadWork(HTTP_REQ_CONTEXT* request);
int32_t Buffer_AsyncSaveLoadDone(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map_index);

// The script side of groups; errors are raised with the runtime error routine.
void Buffer_AsyncGroupBegin(const char* name);
int32_t Buffer_AsyncGroupEnd();
int32_t Buffer_AsyncGroupOption(const char* name, const RValue* value);
// Closes any open group and drops its pending nodes (game restart and tests).
void Buffer_AsyncReset();

// Supplies the five asynchronous rows of the buffer group.
void BufferAsync_SupplyBuiltins();
