// Saving a buffer's used bytes as a whole file and loading files into buffers. Buffer files
// hold exactly the bytes of the saved range: no header.
#include <cstring>
#include <vector>

#include "engine/io/buffer.h"
#include "engine/io/buffer_files.h"
#include "engine/io/buffer_range.h"

BufferFileServices& Buffer_FileServices()
{
    static BufferFileServices services;
    return services;
}

bool IBuffer::SaveToFile(const char* name, int32_t offset, int32_t count)
{
    const BufferFileServices& files = Buffer_FileServices();
    if (name == nullptr || files.save_write == nullptr) return false;
    int32_t start = 0, length = 0;
    // An empty used range makes an empty file.
    if (!Buffer_UsedRange(*this, offset, count, &start, &length)) length = 0;
    return files.save_write(name, length > 0 ? m_data + start : nullptr, size_t(length));
}

bool IBuffer::LoadFromFile(const char* name, int32_t source_offset, int32_t source_count, int32_t destination_offset)
{
    if (name == nullptr) return false;
    // Web addresses are not files.
    if (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
    const BufferFileServices& files = Buffer_FileServices();
    std::vector<uint8_t> bytes;
    if (files.save_exists != nullptr && files.save_exists(name)) {
        if (files.save_load == nullptr || !files.save_load(name, &bytes)) return false;
    } else if (files.bundle_exists != nullptr && files.bundle_exists(name)) {
        if (files.bundle_load == nullptr || !files.bundle_load(name, &bytes)) return false;
    } else {
        return false;
    }
    // A file too large for a buffer gives what a buffer can hold.
    const int64_t length = std::min<int64_t>(int64_t(bytes.size()), k_BufferMaxSize);
    if (length > 0) {
        IBuffer_CopyBytes(this, bytes.data(), int32_t(length), source_offset, source_count, destination_offset,
                          Buffer_MayGrow(*this), IsWrap(), false);
    }
    return true;
}
