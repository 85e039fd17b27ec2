// Base64, MD5, SHA-1 and CRC-32 over ranges of a buffer: encoding reads the used bytes, the
// digests read the whole block (a wrap buffer's range continuing at 0).
#include <string>

#include "engine/core/crc32.h"
#include "engine/core/memory_manager.h"
#include "engine/io/base64.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_range.h"
#include "engine/io/digest.h"

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t count)
{
    int32_t start = 0, length = 0;
    if (!Buffer_UsedRange(*this, offset, count, &start, &length)) length = 0;
    // floor(4n / 3) + 4 holds the encoding and its terminator.
    const int64_t capacity = 4 * int64_t(length) / 3 + 4;
    std::string text(size_t(capacity), '\0');
    Base64_Encode(length > 0 ? m_data + start : nullptr, length, text.data(), int32_t(capacity));
    free_value(out);
    RValue_InitString(out, text.c_str());
}

bool IBuffer::Base64Decode(const char* text, int32_t destination_offset, int32_t count)
{
    const int32_t length = Base64_DecodedLength(text);
    if (length <= 0) return false;
    // Zeroed memory of the announced length: bytes after an early stop stay zero.
    auto* decoded = static_cast<uint8_t*>(KNL_ALLOC(uint64_t(length), true));
    if (decoded == nullptr) return false;
    Base64_Decode(text, length, decoded, false);
    IBuffer_CopyBytes(this, decoded, length, 0, count, destination_offset, Buffer_MayGrow(*this), IsWrap(), false);
    MemoryManager_Free(decoded);
    return true;
}

namespace {

// The digest of a whole-size range, fed piece by piece.
template <class Context>
Context digest_of(const IBuffer& b, int32_t offset, int32_t count)
{
    Context context;
    Context::Init(&context);
    Buffer_VisitSizeRange(
        b, offset, count,
        [](void* user, const uint8_t* bytes, int32_t n) {
            Context::Update(static_cast<Context*>(user), bytes, uint32_t(n));
        },
        &context);
    Context::Final(&context);
    return context;
}

}  // namespace

void IBuffer::Md5(RValue* out, int32_t offset, int32_t count)
{
    // A block of size 0 leaves the value as it was.
    if (m_size <= 0) return;
    const std::string text = Md5_Text(digest_of<::Md5>(*this, offset, count));
    free_value(out);
    RValue_InitString(out, text.c_str());
}

void IBuffer::Sha1(RValue* out, int32_t offset, int32_t count)
{
    const std::string text = Sha1_Text(digest_of<::Sha1>(*this, offset, count));
    free_value(out);
    RValue_InitString(out, text.c_str());
}

void IBuffer::Crc32(RValue* out, int32_t offset, int32_t count)
{
    uint32_t reg = 0xFFFFFFFFu;
    Buffer_VisitSizeRange(
        *this, offset, count,
        [](void* user, const uint8_t* bytes, int32_t n) {
            auto* r = static_cast<uint32_t*>(user);
            *r = Crc32_Continue(*r, bytes, n);
        },
        &reg);
    free_value(out);
    value_from_real(out, double(reg));
}
