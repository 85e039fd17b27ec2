// Sprites filled from a web answer: a new empty sprite with the load settings that travel with
// its HTTP request, the completion routine that decodes the answer into the sprite and makes
// its "Image Loaded" event map, and the clean-up that frees the settings. Extension libraries
// receive these three through the runner interface.
#pragma once

#include <cstdint>

struct HTTP_REQ_CONTEXT;

// What a request remembers for the sprite it fills.
struct SpriteAddRequest {
    int32_t sprite;
    int32_t image_count;
    int32_t xorigin;
    int32_t yorigin;
    int32_t flags;  // bit 0 precise, bit 1 remove background, bit 2 smooth
};

// Appends an empty sprite named "__newsprite%d" (its index also through out_index when given)
// and a request record for it.
SpriteAddRequest* Sprite_CreateForRequest(int32_t* out_index, int32_t xorigin, int32_t yorigin, int32_t image_count,
                                          int32_t flags);
// The completion of a request (user_data a SpriteAddRequest): a map {"filename", "id",
// "http_status", "status"} through map_index; when the answer is 200 with bytes and the sprite
// still exists, the bytes decode as JPEG, GIF or PNG by their first bytes into its frames.
// Answers 60, the "Image Loaded" event.
int32_t Sprite_Add(HTTP_REQ_CONTEXT* request, void* user_data, int32_t* map_index);
// The request's clean-up: frees its SpriteAddRequest.
void SpriteAddRequest_Free(HTTP_REQ_CONTEXT* request);
