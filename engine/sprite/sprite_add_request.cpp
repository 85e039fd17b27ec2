// Sprites filled from a web answer (see sprite_add_request.h).
#include "engine/sprite/sprite_add_request.h"

#include <cstring>
#include <vector>

#include "engine/core/console.h"
#include "engine/io/async_requests.h"
#include "engine/io/ds_map.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_hooks.h"
#include "engine/sprite/sprite_load.h"
#include "engine/sprite/sprite_table.h"

SpriteAddRequest* Sprite_CreateForRequest(int32_t* out_index, int32_t xorigin, int32_t yorigin, int32_t image_count,
                                          int32_t flags)
{
    const int32_t index = Sprite_CreateNew();
    if (out_index != nullptr) *out_index = index;
    return new SpriteAddRequest{index, image_count, xorigin, yorigin, flags};
}

int32_t Sprite_Add(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map_index)
{
    const auto* settings = static_cast<const SpriteAddRequest*>(user_data);
    const int32_t size = request->m_received.load();
    const bool has_bytes = request->m_data != nullptr && size > 0;
    const int32_t sprite = settings != nullptr ? settings->sprite : -1;
    const int32_t map = DsMap_CreateFromPairs(4, "filename", 0.0, request->m_url, "id", double(sprite),
                                              static_cast<const char*>(nullptr), "http_status",
                                              double(request->m_http_status), static_cast<const char*>(nullptr),
                                              "status", has_bytes ? 0.0 : -1.0, static_cast<const char*>(nullptr));
    if (map_index != nullptr) *map_index = map;
    CSprite* s = Sprite_AtIndex(sprite);
    if (request->m_http_status != 200 || !has_bytes || s == nullptr) return 60;

    const std::vector<uint8_t> head(request->m_data, request->m_data + (size < 4 ? size : 4));
    const SpriteImageKind kind = Sprite_ImageKind(head);
    const bool precise = (settings->flags & 1) != 0, remove_background = (settings->flags & 2) != 0,
               smooth = (settings->flags & 4) != 0;
    bool loaded = false;
    if (kind == SpriteImageKind::Jpeg || kind == SpriteImageKind::Gif || kind == SpriteImageKind::Png)
        loaded = s->LoadFromEncoded(request->m_data, uint32_t(size), kind, settings->image_count, precise,
                                    remove_background, smooth, settings->xorigin, settings->yorigin,
                                    !remove_background);
    if (!loaded) DebugConsole().Output("Failed to decode data in Sprite_Add %s\n", request->m_url ? request->m_url : "");
    s->index = sprite;
    s->name = Sprite_GetName(sprite);
    if (Sprite_AreaHooks().instances_sprite_changed) Sprite_AreaHooks().instances_sprite_changed(sprite);
    return 60;
}

void SpriteAddRequest_Free(HTTP_REQ_CONTEXT* request)
{
    delete static_cast<SpriteAddRequest*>(request->m_user_data);
    request->m_user_data = nullptr;
}
