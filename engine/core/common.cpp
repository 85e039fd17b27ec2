// Environment and path texts, powers of two and the back end's "not offered" answer.
#include "engine/core/common.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/memory_manager.h"
#include "engine/core/rvalue.h"

namespace {
char* copy_text(const char* text, size_t length) {
    auto* block = static_cast<char*>(KNL_ALLOC(length + 1, true));
    if (block != nullptr && length > 0) std::memcpy(block, text, length);
    return block;
}
}  // namespace

char* GetEnvUTF8(const char* name) {
    if (name == nullptr) return nullptr;
    // Linux keeps the environment as bytes; the engine treats them as UTF-8 throughout.
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    return copy_text(value, std::strlen(value));
}

std::string Text_Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    static const char k_hex[] = "0123456789abcdef";
                    out += "\\x";
                    out += k_hex[c >> 4];
                    out += k_hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

char* Path_GetDirectory(const char* path, bool keep_separator) {
    if (path == nullptr) return copy_text("", 0);
    const char* last = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') last = p;
    }
    if (last == nullptr) return copy_text("", 0);
    size_t length = static_cast<size_t>(last - path) + (keep_separator ? 1 : 0);
    return copy_text(path, length);
}

void RValue_SetDirectory(RValue* v, const char* path) {
    if (path == nullptr) path = "";
    size_t length = std::strlen(path);
    if (length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\')) {
        RValue_AssignString(v, path);
        return;
    }
    char* text = copy_text(path, length + 1);
    if (text == nullptr) return;
    text[length] = '/';
    RValue_AssignString(v, text);
    MemoryManager_Free(text);
}

uint32_t NextPowerOfTwo(uint32_t n) {
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

bool StubReturnsFalse() { return false; }
