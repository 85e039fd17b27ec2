// The HTTP rows of the file group: requests that answer an id at once and deliver the async
// HTTP event (62) later, the header text of http_request, and the callbacks that turn a
// finished request into its event's map.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/ibuffer.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/value_text.h"
#include "engine/draw/display.h"
#include "engine/io/buffer_table.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/http.h"
#include "engine/io/http_headers.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

// The request built-ins are refused in a live wallpaper.
bool refuse_in_wallpaper(const char* name)
{
    const DisplayServices& d = Display_Services();
    if (d.wallpaper_mode == nullptr || !d.wallpaper_mode()) return false;
    RaiseError("Error :: %s invalid in a Live Wallpaper\n", name);
    return true;
}

// The url of a request: a string that starts with "http://" or "https://" as written.
const char* request_url(int argc, RValue* args)
{
    if (argc < 1 || !args[0].Is(RValueKind::String)) return nullptr;
    const char* url = RValue_GetTextOrEmpty(&args[0]);
    if (std::strncmp(url, "http://", 7) != 0 && std::strncmp(url, "https://", 8) != 0) return nullptr;
    return url;
}

// The common part of every event map, with "result" as given.
int32_t event_map(HTTP_REQ_CONTEXT* r, const RValue& result)
{
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddReal(map, "id", r->m_id);
    DsMap_AddString(map, "url", r->m_url != nullptr ? r->m_url : "");
    DsMap_AddValue(map, "result", &result);
    DsMap_AddReal(map, "http_status", r->m_http_status);
    {
        RValue headers;
        value_from_ref(&headers, k_RefDsMap, r->m_response_headers);
        DsMap_AddValue(map, "response_headers", &headers);
    }
    return map;
}

int32_t received(const HTTP_REQ_CONTEXT* r) { return r->m_data != nullptr ? r->m_received.load() : 0; }

// "status": -1 when the transfer failed (broken off, timed out, refused, or shorter than the
// length the server announced) or nothing was received, else 0.
double result_status(const HTTP_REQ_CONTEXT* r, int32_t received_bytes)
{
    return Http_Failed(r) || received_bytes <= 0 ? -1 : 0;
}

// The text result: the received bytes up to the first zero byte. The string takes over the
// request's data block, so a large body is not copied again.
int32_t result_text(HTTP_REQ_CONTEXT* r, void*, int32_t* map_index)
{
    const double status = result_status(r, received(r));
    RValue text;
    if (!Http_TakeBodyText(r, &text)) RValue_InitString(&text, "");
    const int32_t map = event_map(r, text);
    free_value(&text);
    DsMap_AddReal(map, "status", status);
    *map_index = map;
    return 62;
}

// http_get_file: the body goes to the resolved save-area path the request carries, only when
// the whole body came: the file is written beside the target and renamed over it, so a failed
// or cut-short download leaves an existing file as it was.
int32_t result_to_file(HTTP_REQ_CONTEXT* r, void* user_data, int32_t* map_index)
{
    const auto* path = static_cast<const std::string*>(user_data);
    const int32_t n = received(r);
    const bool written = !Http_Failed(r) && !path->empty() && SaveArea_WriteFile(path->c_str(), r->m_data, size_t(n));
    RValue where;
    RValue_InitString(&where, path->c_str());
    const int32_t map = event_map(r, where);
    free_value(&where);
    DsMap_AddReal(map, "status", written ? 0 : -1);
    *map_index = map;
    return 62;
}

void file_cleanup(HTTP_REQ_CONTEXT* r)
{
    delete static_cast<std::string*>(r->m_user_data);
    r->m_user_data = nullptr;
}

// http_request with an empty buffer: the body is appended at the buffer's position.
struct BufferTarget {
    int32_t index;
    bool released = false;
};

void release_buffer(BufferTarget* target)
{
    if (target->released) return;
    target->released = true;
    IBuffer* b = Buffer_Get(target->index);
    if (b != nullptr && --b->m_users < 0) DebugConsole().Output("Decrementing buffer ref count to less than zero\n");
}

int32_t result_to_buffer(HTTP_REQ_CONTEXT* r, void* user_data, int32_t* map_index)
{
    auto* target = static_cast<BufferTarget*>(user_data);
    const int32_t n = received(r);
    IBuffer* b = Buffer_Get(target->index);
    double position = -1;
    if (b != nullptr) {
        if (n > 0) b->WriteBytes(r->m_data, n, 1);
        position = b->m_position;
    }
    release_buffer(target);
    RValue where;
    value_from_real(&where, position);
    const int32_t map = event_map(r, where);
    DsMap_AddReal(map, "contentLength", n);
    DsMap_AddReal(map, "sizeDownloaded", n);
    DsMap_AddReal(map, "status", result_status(r, n));
    *map_index = map;
    return 62;
}

void buffer_cleanup(HTTP_REQ_CONTEXT* r)
{
    auto* target = static_cast<BufferTarget*>(r->m_user_data);
    if (target == nullptr) return;
    release_buffer(target);
    delete target;
    r->m_user_data = nullptr;
}

void http_get(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (refuse_in_wallpaper("http_get")) return;
    Http_SetUsed();
    const char* url = request_url(argc, args);
    if (url == nullptr) return;
    set_number(result, Http_Get(url, result_text, nullptr, nullptr));
}

void http_get_file(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (refuse_in_wallpaper("http_get_file")) return;
    Http_SetUsed();
    const char* url = request_url(argc, args);
    if (url == nullptr) return;
    auto* path = new std::string();
    SaveArea_ResolvePath(QJGS(args, 1), path);
    if (!path->empty()) CreateParentDirectory(*path);
    const int32_t id = Http_Get(url, result_to_file, file_cleanup, path);
    if (id < 0) delete path;
    set_number(result, id);
}

void http_post_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (refuse_in_wallpaper("http_post_string")) return;
    Http_SetUsed();
    const char* url = request_url(argc, args);
    if (url == nullptr) return;
    const std::string body = argc > 1 ? RValue_TextOf(&args[1]) : std::string();
    set_number(result, Http_Post(url, body.c_str(), result_text, nullptr, nullptr));
}

void http_request(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (refuse_in_wallpaper("http_request")) return;
    Http_SetUsed();
    if (argc < 4) return;
    // The body: a string with text, else a buffer (sent when it holds bytes, filled with the
    // reply when it is empty).
    std::string text;
    const bool string_body = args[3].Is(RValueKind::String) && RValue_GetTextOrEmpty(&args[3])[0] != '\0';
    IBuffer* buffer = nullptr;
    int32_t buffer_index = -1;
    int64_t holder = -1;
    int64_t available = -1;
    if (string_body) {
        text = RValue_GetTextOrEmpty(&args[3]);
        available = int64_t(text.size());
    } else {
        buffer_index = int32_t(RValue_ToRefIndex(args, 3, k_RefBuffer, true));
        buffer = Buffer_Get(buffer_index);
        if (buffer != nullptr && buffer->m_used != 0) holder = available = buffer->m_used;
    }
    const int32_t header_map = int32_t(RValue_ToRefIndex(args, 2, k_RefDsMap, true));
    HttpHeaderText headers = Http_BuildHeaderText(header_map, holder, available);
    const char* url = request_url(argc, args);
    if (url == nullptr) return;
    if (!headers.clean) {
        DebugConsole().Output("http_request: header \"%s\" holds a line break; no request made\n",
                              headers.bad_key.c_str());
        return;
    }
    const std::string method = RValue_TextOf(&args[1]);
    int32_t made = -1;
    if (string_body) {
        made = Http_Request(url, method.c_str(), headers.text.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                            result_text, nullptr, nullptr, headers.content_length, headers.no_cookies);
    } else if (buffer == nullptr) {
        made = Http_Request(url, method.c_str(), headers.text.c_str(), nullptr, result_text, nullptr, nullptr, -1,
                            headers.no_cookies);
    } else if (buffer->m_used != 0) {
        made = Http_Request(url, method.c_str(), headers.text.c_str(), buffer->m_data, result_text, nullptr, nullptr,
                            headers.content_length, headers.no_cookies);
    } else {
        ++buffer->m_users;
        auto* target = new BufferTarget{buffer_index};
        made = Http_Request(url, method.c_str(), headers.text.c_str(), nullptr, result_to_buffer, buffer_cleanup,
                            target, -1, headers.no_cookies);
        if (made < 0) {
            release_buffer(target);
            delete target;
        }
    }
    set_number(result, made);
}

void http_get_request_crossorigin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_AssignString(&result, "");
}

void http_set_request_crossorigin(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    value_from_undefined(&result);
}

const BuiltinFunction k_rows[] = {
    {"http_post_string", http_post_string, 2},
    {"http_get", http_get, 1},
    {"http_get_file", http_get_file, 2},
    {"http_request", http_request, 4},
    {"http_get_request_crossorigin", http_get_request_crossorigin, 0},
    {"http_set_request_crossorigin", http_set_request_crossorigin, 1},
};

}  // namespace

HttpHeaderText Http_BuildHeaderText(int32_t map_index, int64_t content_length, int64_t available)
{
    HttpHeaderText out;
    out.content_length = content_length;
    DsLock lock;
    CDS_Map* map = DsMaps().At(map_index);
    if (map == nullptr) return out;
    // First pass: the smallest Content-Length, and whether the request carries its own cookies.
    for (DsMapNode* n = map->FindFirst(); n != nullptr; n = map->Next(n)) {
        const std::string key = RValue_TextOf(&n->key);
        const std::string value = RValue_TextOf(&n->value);
        if (key.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            out.clean = false;
            out.bad_key = key;
        }
        if (!n->value.Is(RValueKind::String)) continue;
        if (strcasecmp(key.c_str(), "Content-Length") == 0) {
            const double number = std::strtod(value.c_str(), nullptr);
            // A negative length means nothing: only real lengths lower the holder.
            if (number >= 0 && (out.content_length < 0 || number < double(out.content_length)))
                out.content_length = int64_t(number);
        }
        if (strcasecmp(key.c_str(), "Cookie") == 0) out.no_cookies = true;
    }
    // Never more than the body holds.
    if (available >= 0 && (out.content_length < 0 || out.content_length > available)) out.content_length = available;
    // Second pass: the lines. Every Content-Length line says no more than is sent.
    for (DsMapNode* n = map->FindFirst(); n != nullptr; n = map->Next(n)) {
        const std::string key = RValue_TextOf(&n->key);
        std::string value = RValue_TextOf(&n->value);
        if (n->value.Is(RValueKind::String) && strcasecmp(key.c_str(), "Content-Length") == 0 &&
            out.content_length >= 0) {
            const double number = std::strtod(value.c_str(), nullptr);
            if (key == "Content-Length" || !(number >= 0) || number > double(out.content_length))
                value = std::to_string(out.content_length);
        }
        out.text += key + ": " + value + "\r\n";
    }
    return out;
}

void Http_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
