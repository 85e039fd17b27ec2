// What run-time sprite loading shares: image kinds by their first bytes, skeleton file names
// and whole files from the save or bundle area.
#pragma once

#include <cstdint>
#include <vector>

enum class SpriteImageKind { Unknown, Jpeg, Gif, Png, Raw };

SpriteImageKind Sprite_ImageKind(const std::vector<uint8_t>& bytes);
// A name of at least five characters ending in ".json", in any case.
bool Sprite_IsSkeletonFileName(const char* name);
// A name whose extension (from its last '.') is ".qjs", in any case: vector sprite data.
bool Sprite_IsVectorFileName(const char* name);
// The file from the save area when it is there, else from the bundle area.
bool Sprite_ReadAreaFile(const char* name, std::vector<uint8_t>* bytes);
