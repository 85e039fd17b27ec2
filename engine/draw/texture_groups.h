// Texture groups (the TGIN chunk) and the texture-load manager: default groups decode their
// pages from the data file on first use; dynamic groups keep their pages in files beside the
// game and load and unload as a whole. Loads run as small state machines, in one call
// (synchronous) or one step per frame with the file reads on job-manager workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DataReader;

struct TextureGroup {
    std::string name, directory, extension;
    int32_t loadType = 0;  // 0 default (inside the data file), 1 dynamic (page files)
    bool loaded = false;   // every page has its own texture
    bool fetched = false;  // ... and every page's device texture exists
    bool failed = false;   // a page's file failed to load
    std::vector<int32_t> pages;  // TXTR indices until the pages exist, then page ids
    std::vector<int32_t> sprites, fonts, tilesets;
    bool Internal() const { return name.rfind("__QJ__", 0) == 0; }
};

// ---- the group table ----
// Reads a TGIN payload (version 0 or 1); false (table left empty) for a later version or a
// record outside the file.
bool TextureGroup_Load(DataReader& payload);
void TextureGroup_Clear();
int32_t TextureGroup_Count();
// Read inline: every drawn page in a group asks whether its group is dynamic.
extern std::vector<TextureGroup> g_TextureGroups;
inline TextureGroup* TextureGroup_At(int32_t index)
{
    return index >= 0 && size_t(index) < g_TextureGroups.size() ? &g_TextureGroups[size_t(index)] : nullptr;
}
// Case-insensitive; the first match. index (when given) is -1 without a match.
TextureGroup* TextureGroup_Find(const char* name, int32_t* index = nullptr);
// The first group whose page list holds the page id.
TextureGroup* TextureGroup_FindByPage(int32_t page, int32_t* index = nullptr);
void TextureGroup_UpdateStatus(int32_t group);
// -1 invalid, 3 fetched, 2 loaded, 1 a group request is pending, 0 unloaded.
int32_t TextureGroup_GetStatus(int32_t group);
// The file a page loads from: "dir/group_n.ext", "group_n.ext", or "texture_<TXTR index>.qjtex".
std::string TextureGroup_PageFileName(int32_t page);
// Registers the TGIN reader (before or after the pages are made, the lists end up as page ids).
void TextureGroup_RegisterReader();

// ---- what the loader reads files with (the app installs the file areas) ----
using TextureFileDone = void (*)(const uint8_t* bytes, size_t size, void* user);
struct TextureFileServices {
    bool (*save_exists)(const char* name) = nullptr;
    bool (*load_save)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
    bool (*load_bundle)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
    // Reads on a worker and calls done there; false when the read could not start.
    bool (*load_bundle_async)(const char* name, TextureFileDone done, void* user) = nullptr;
};
void TextureLoad_SetFileServices(const TextureFileServices& services);
bool TextureLoad_HasFileServices();

// ---- the manager ----
// The states of a texture request: 0 new, 1 start, 2 reading, 3 read, 5 create from the file,
// 7 prefetch, 8 done, 9 cancelled, 10 finished, 11 page missing, 12 file missing or unreadable.
// Of a group request: 0 new, 1 waiting, 2 done, 3 cancelled, 4 finished, 5 group gone, 6 failed.
class TextureLoadManager;
TextureLoadManager& TextureLoad_Manager();

// The whole of the manager that callers outside it need.
void TextureLoad_Init();
// One step of every pending request (the frame calls it before the room is drawn).
void TextureLoad_Update();
// Loads a dynamic group (prefetch: its device textures too). A default group prints its line
// and counts as loaded; a group already loaded is true; a pending request for it is false.
bool TextureLoad_LoadGroup(int32_t group, bool prefetch, bool asynchronous);
// Cancels the group's pending requests and frees its pages' textures; default groups refuse.
bool TextureLoad_UnloadGroup(int32_t group);
bool TextureLoad_GroupRequestPending(int32_t group);
// Drops the page's (or the group's) pending work (texture_flush).
void TextureLoad_FlushPage(int32_t page);
void TextureLoad_FlushGroup(int32_t group);
// Loading mode: implicit (pages load when drawn), the group debug display, the sprite whose
// first frame stands in for loading pages (-1 none), and whether loads run asynchronously.
void TextureLoad_SetImplicit(bool implicit);
bool TextureLoad_Implicit();
void TextureLoad_SetDebug(bool on);
bool TextureLoad_Debug();
void TextureLoad_SetDefaultSprite(int32_t sprite);
int32_t TextureLoad_DefaultSprite();
void TextureLoad_SetAsynchronous(bool on);
bool TextureLoad_Asynchronous();
// The page of a sprite's first frame (the app installs it; -1 without one).
void TextureLoad_SetSpritePage(int32_t (*sprite_page)(int32_t sprite));
// State of the newest request for a page or group (tests): -1 when none is pending.
int32_t TextureLoad_PageRequestState(int32_t page);
int32_t TextureLoad_GroupRequestState(int32_t group);
// Every request forgotten and the mode back to its start (restarts and tests).
void TextureLoad_Reset();
