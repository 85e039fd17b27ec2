// Asynchronous buffer saves and loads: the requests, the open group and its pending nodes, the
// group options, and the file work done during the async delivery pass.
#include "engine/io/buffer_async.h"

#include <cstring>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/rvalue.h"
#include "engine/core/conversion.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"

namespace {

// The open group (main thread only): its name and the nodes gathered since it opened, the
// most recent call first.
struct GroupState {
    bool open = false;
    std::string name;
    AsyncSaveLoadNode* saves = nullptr;
    AsyncSaveLoadNode* loads = nullptr;
};
GroupState g_group;

// The options scripts set for the save dialogs of other platforms; kept, read by nothing here.
struct GroupOptions {
    std::string subtitle, slottitle, ps4_titleid, ps4_fingerprint, ps5_titleid, ps5_fingerprint;
    int32_t savepadindex = 0, saveslotsize = 0, vita_outofspace_msg = 0, accountindex = -1, ps_create_backup = 0;
    bool showdialog = false, ps5_nospace_dialog = false, ps5_retrysavewhennospace = false;
};
GroupOptions g_options;

void free_nodes(AsyncSaveLoadNode* node)
{
    while (node != nullptr) {
        AsyncSaveLoadNode* next = node->next;
        delete[] node->data;
        delete node;
        node = next;
    }
}

// Gives back the users count a load node took on its buffer.
void release_load_buffer(int32_t index)
{
    if (index < 0 || index >= Buffer_Capacity()) {
        DebugConsole().Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
        return;
    }
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        DebugConsole().Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
        return;
    }
    if (--buffer->m_users < 0) DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
}

void release_load_nodes(AsyncSaveLoadNode* nodes)
{
    for (AsyncSaveLoadNode* n = nodes; n != nullptr; n = n->next) release_load_buffer(n->buffer_index);
}

// Every request completes through here: a load gives its buffers back before anything else
// runs, so the completion (and the script's event) may delete them.
int32_t complete_request(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map_index)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    if (!r->m_is_save) release_load_nodes(r->m_nodes);
    r->m_delivered = true;
    return r->m_done(request, user_data, map_index);
}

int32_t make_request(AsyncSaveLoadNode* nodes, const char* group, bool is_save, bool group_request, HttpProcessFn done,
                     void* option_data)
{
    auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(nodes, group, is_save, group_request, done, option_data);
    return request->m_id;
}

// A name taken as it stands: a leading slash or backslash, a drive ("C:\"), or "\\?\".
bool is_absolute(const std::string& name)
{
    if (name.size() <= 2) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    return name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

std::string node_path(const ASYNC_SAVE_LOAD_REQ_CONTEXT& request, const std::string& directory,
                      const std::string& name)
{
    if (is_absolute(name) || directory.empty() || request.m_group_name_empty) return name;
    return directory + "/" + name;
}

// A whole file from the save area, else from the program area.
bool load_either(const std::string& path, std::vector<uint8_t>* bytes)
{
    if (SaveArea_FileExists(path.c_str())) return SaveArea_LoadFile(path.c_str(), bytes);
    return BundleArea_LoadFile(path.c_str(), bytes);
}

void save_nodes(ASYNC_SAVE_LOAD_REQ_CONTEXT& request)
{
    std::string directory;
    if (!request.m_group_name_empty) SaveArea_ResolvePath(request.m_group.c_str(), &directory);
    for (AsyncSaveLoadNode* n = request.m_nodes; n != nullptr; n = n->next) {
        const std::string path = node_path(request, directory, n->name);
        if (!SaveArea_WriteFile(path.c_str(), n->data, size_t(n->size))) request.m_status = 0;
    }
}

void load_nodes(ASYNC_SAVE_LOAD_REQ_CONTEXT& request)
{
    for (AsyncSaveLoadNode* n = request.m_nodes; n != nullptr; n = n->next) {
        std::vector<uint8_t> bytes;
        const std::string path = node_path(request, request.m_group, n->name);
        bool read = load_either(path, &bytes);
        if (!read && path != n->name) read = load_either(n->name, &bytes);
        if (!read) {
            request.m_status = 0;
            continue;
        }
        // A buffer deleted meanwhile (only engine code can) drops what was read.
        if (IBuffer* buffer = Buffer_Get(n->buffer_index))
            IBuffer_CopyBytes(buffer, bytes.data(), int32_t(bytes.size()), 0, n->size, n->offset, true, false, false);
    }
}

AsyncSaveLoadNode* new_node(int32_t buffer, const char* name, int32_t size, int32_t offset, void* user_data)
{
    auto* node = new AsyncSaveLoadNode();
    node->buffer_index = buffer;
    node->name = name != nullptr ? name : "";
    node->size = size;
    node->offset = offset;
    node->user_data = user_data;
    return node;
}

void push_front(AsyncSaveLoadNode*& list, AsyncSaveLoadNode* node)
{
    node->next = list;
    list = node;
}

void close_group()
{
    g_options.accountindex = -1;
    g_group.open = false;
    g_group.name.clear();
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncSaveLoadNode* nodes, const char* group, bool is_save,
                                                         bool group_request, HttpProcessFn done, void* option_data)
    : HTTP_REQ_CONTEXT(nullptr, 0, complete_request, nullptr, nodes != nullptr ? nodes->user_data : nullptr, false),
      m_nodes(nodes),
      m_group(group != nullptr ? group : ""),
      m_is_save(is_save),
      m_group_request(group_request),
      m_group_name_empty(m_group.empty()),
      m_option_data(option_data),
      m_done(done != nullptr ? done : Buffer_AsyncSaveLoadDone)
{
    // Requests are made and delivered on the main thread, so the delivery cannot look at this
    // one before its work callback is in place.
    m_per_frame = Buffer_AsyncSaveLoadWork;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT()
{
    if (!m_delivered)
        for (AsyncSaveLoadNode* n = m_nodes; n != nullptr; n = n->next)
            if (n->drop_undelivered != nullptr && n->user_data != nullptr) n->drop_undelivered(n->user_data);
    free_nodes(m_nodes);
}

int32_t Buffer_SaveAsync(int32_t buffer, const char* name, int32_t offset, int32_t size, HttpProcessFn done,
                         void* user_data, void* option_data, bool in_group, const char* group)
{
    if (in_group && g_group.loads != nullptr) {
        RaiseError("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* source = Buffer_Get(buffer);
    if (source == nullptr) {
        RaiseError("Illegal Buffer Index %d", buffer);
        return -1;
    }
    const int32_t used = source->m_used;
    offset = offset < 0 ? 0 : (offset > used ? used : offset);
    if (size < 0 || int64_t(offset) + size > used) size = used - offset;
    AsyncSaveLoadNode* node = new_node(buffer, name, size, offset, user_data);
    node->data = new uint8_t[size_t(size) + 1];
    if (size > 0) std::memcpy(node->data, source->m_data + offset, size_t(size));
    if (!in_group) return make_request(node, group, true, false, done, option_data);
    push_front(g_group.saves, node);
    if (g_group.open) return -1;
    AsyncSaveLoadNode* nodes = g_group.saves;
    g_group.saves = nullptr;
    free_nodes(g_group.loads);
    g_group.loads = nullptr;
    return make_request(nodes, group != nullptr ? group : "default", true, false, done, option_data);
}

int32_t Buffer_LoadAsync(int32_t buffer, const char* name, int32_t offset, int32_t size, HttpProcessFn done,
                         void* user_data, void* option_data, bool in_group, const char* group,
                         void (*drop_undelivered)(void*))
{
    if (in_group && g_group.saves != nullptr) {
        RaiseError("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* target = Buffer_Get(buffer);
    if (target == nullptr) {
        RaiseError("Illegal Buffer Index %d", buffer);
        return -1;
    }
    ++target->m_users;
    AsyncSaveLoadNode* node = new_node(buffer, name, size, offset, user_data);
    node->drop_undelivered = drop_undelivered;
    if (!in_group) return Buffer_QueueLoad(node, group, false, done, option_data, false);
    push_front(g_group.loads, node);
    if (g_group.open) return -1;
    AsyncSaveLoadNode* nodes = g_group.loads;
    g_group.loads = nullptr;
    return Buffer_QueueLoad(nodes, group != nullptr ? group : "default", false, done, option_data, true);
}

int32_t Buffer_QueueLoad(AsyncSaveLoadNode* nodes, const char* group, bool group_request, HttpProcessFn done,
                         void* option_data, bool reset)
{
    if (reset) {
        free_nodes(g_group.saves);
        g_group.saves = nullptr;
        // The pending loads are the list given here (or belong to nobody any more).
        if (g_group.loads != nodes) free_nodes(g_group.loads);
        g_group.loads = nullptr;
    }
    int32_t count = 0;
    for (AsyncSaveLoadNode* n = nodes; n != nullptr; n = n->next) ++count;
    if (count > 1) {
        for (AsyncSaveLoadNode* n = nodes; n != nullptr; n = n->next) {
            DebugConsole().Output("LOAD: checking file %s\n", n->name.c_str());
            if (!BundleArea_FileExists(n->name.c_str())) continue;
            DebugConsole().Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 1);
            RaiseError("Do not mix buffer loads from bundle and savedata in one group.");
            // Nothing will complete these loads: their buffers are given back now.
            release_load_nodes(nodes);
            free_nodes(nodes);
            return -1;
        }
    }
    DebugConsole().Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 0);
    return make_request(nodes, group, false, group_request, done, option_data);
}

bool Buffer_AsyncGroupActive() { return g_group.open; }

void Buffer_AsyncSaveLoadWork(HTTP_REQ_CONTEXT* request)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    if (r->m_state.load() == k_HttpComplete) return;
    if (r->m_is_save) save_nodes(*r);
    else load_nodes(*r);
    r->m_state.store(k_HttpComplete);
}

int32_t Buffer_AsyncSaveLoadDone(HTTP_REQ_CONTEXT* request, void*, int32_t* map_index)
{
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    *map_index = DsMap_CreateFromPairs(3, "id", double(r->m_id), nullptr, "status", double(r->m_status), nullptr,
                                       "error", double(r->m_error), nullptr);
    return 72;
}

void Buffer_AsyncGroupBegin(const char* name)
{
    if (g_group.open) {
        RaiseError("only one buffer group at a time");
        return;
    }
    if (std::strpbrk(name, " \t\r\n\\/") != nullptr) {
        RaiseError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_group.open = true;
    g_group.name = name;
}

int32_t Buffer_AsyncGroupEnd()
{
    if (!g_group.open) {
        RaiseError("no matching buffer_group_begin");
        return -1;
    }
    int32_t id = -1;
    if (g_group.loads != nullptr) {
        AsyncSaveLoadNode* nodes = g_group.loads;
        g_group.loads = nullptr;
        id = Buffer_QueueLoad(nodes, g_group.name.c_str(), true, nullptr, nullptr, true);
    } else if (g_group.saves != nullptr) {
        AsyncSaveLoadNode* nodes = g_group.saves;
        g_group.saves = nullptr;
        id = make_request(nodes, g_group.name.c_str(), true, true, nullptr, nullptr);
    } else {
        RaiseError("no content in group to save");
        return -1;
    }
    close_group();
    return id;
}

int32_t Buffer_AsyncGroupOption(const char* name, const RValue* value)
{
    // Each option reads the value the way it needs: a text option never converts to a number.
    RValue copy;
    value_copy_construct(&copy, value);
    struct Release {
        RValue* v;
        ~Release() { free_value(v); }
    } release{&copy};
    auto text = [&] { return std::string(QJGS(&copy, 0)); };

    struct TextOption {
        const char* name;
        std::string* slot;
        bool keep_empty;
    };
    const TextOption texts[] = {
        {"subtitle", &g_options.subtitle, true},          {"slottitle", &g_options.slottitle, true},
        {"ps4_titleid", &g_options.ps4_titleid, false},   {"ps4_fingerprint", &g_options.ps4_fingerprint, false},
        {"ps5_titleid", &g_options.ps5_titleid, false},   {"ps5_fingerprint", &g_options.ps5_fingerprint, false},
    };
    for (const TextOption& o : texts) {
        if (std::strcmp(name, o.name) != 0) continue;
        const std::string t = text();
        o.slot->clear();
        if (o.keep_empty || !t.empty()) *o.slot = t;
        return 1;
    }
    if (std::strcmp(name, "showdialog") == 0) {
        g_options.showdialog = QJGB(&copy, 0);
        return 1;
    }
    if (std::strcmp(name, "temprloc") == 0) {
        // A directory the game asks to use joins the sandbox only when it is private to the
        // player; anything else stays outside.
        FileSandbox_AllowPrivateDirectory(text());
        return 0;
    }
    struct IntOption {
        const char* name;
        int32_t* slot;
    };
    const IntOption integers[] = {
        {"savepadindex", &g_options.savepadindex},   {"saveslotsize", &g_options.saveslotsize},
        {"vita_outofspace_msg", &g_options.vita_outofspace_msg}, {"accountindex", &g_options.accountindex},
        {"ps_create_backup", &g_options.ps_create_backup},
    };
    for (const IntOption& o : integers)
        if (std::strcmp(name, o.name) == 0) {
            *o.slot = QJGI32(&copy, 0);
            return 0;
        }
    if (std::strcmp(name, "ps5_nospace_dialog") == 0) {
        g_options.ps5_nospace_dialog = QJGI32(&copy, 0) != 0;
        return 0;
    }
    if (std::strcmp(name, "ps5_retrysavewhennospace") == 0) {
        g_options.ps5_retrysavewhennospace = QJGI32(&copy, 0) != 0;
        return 0;
    }
    DebugConsole().Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name);
    return 0;
}

void Buffer_AsyncReset()
{
    release_load_nodes(g_group.loads);
    free_nodes(g_group.loads);
    free_nodes(g_group.saves);
    g_group = GroupState();
    g_options = GroupOptions();
}
