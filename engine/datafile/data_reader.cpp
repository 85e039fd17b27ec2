// Bounds-checked reads of little-endian fields from the loaded game data file.
#include "engine/datafile/data_reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void ReadErrors::fail(const char* fmt, ...)
{
    if (m_failed) return;
    m_failed = true;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    m_message = text;
}

DataReader::DataReader(uint8_t* file, uint32_t file_size, uint32_t begin, uint32_t length,
                       ReadErrors* errors)
    : m_file(file), m_file_size(file_size), m_begin(begin), m_length(length), m_errors(errors)
{
    // A window that does not lie inside the file reads nothing.
    if (!file || uint64_t(begin) + length > file_size) {
        m_begin = 0;
        m_length = 0;
        fail("window of %u bytes at offset %u lies outside the file (%u bytes)", length, begin,
             file_size);
    }
}

void DataReader::fail(const char* fmt, ...)
{
    m_failed = true;
    if (!m_errors) return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    m_errors->fail("%s", text);
}

bool DataReader::check_window(uint64_t pos, uint64_t bytes)
{
    if (!m_failed && pos + bytes <= m_length) return true;
    if (!m_failed)
        fail("read of %llu bytes at offset %llu runs past the end of the block at %u (%u bytes)",
             (unsigned long long)bytes, (unsigned long long)(m_begin + pos), m_begin, m_length);
    return false;
}

bool DataReader::check_file(uint64_t offset, uint64_t bytes, const char* what)
{
    if (m_file && offset + bytes <= m_file_size) return true;
    fail("%s at offset %llu (%llu bytes) lies outside the file (%u bytes)", what,
         (unsigned long long)offset, (unsigned long long)bytes, m_file_size);
    return false;
}

bool DataReader::seek(uint32_t pos)
{
    if (!check_window(pos, 0)) return false;
    m_pos = pos;
    return true;
}

bool DataReader::skip(uint32_t bytes)
{
    if (!check_window(m_pos, bytes)) return false;
    m_pos += bytes;
    return true;
}

bool DataReader::fits(uint64_t count, uint64_t elem_size)
{
    // Both factors come from 32-bit fields, so the product cannot overflow 64 bits.
    if (!m_failed && count * elem_size <= remaining()) return true;
    if (!m_failed)
        fail("count %llu of %llu-byte entries at offset %u exceeds the %u bytes left in the block",
             (unsigned long long)count, (unsigned long long)elem_size, m_begin + m_pos,
             remaining());
    return false;
}

static uint64_t load_le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

uint8_t DataReader::u8_at(uint32_t pos)
{
    return check_window(pos, 1) ? m_file[m_begin + pos] : 0;
}

uint16_t DataReader::u16_at(uint32_t pos)
{
    return check_window(pos, 2) ? uint16_t(load_le(m_file + m_begin + pos, 2)) : 0;
}

uint32_t DataReader::u32_at(uint32_t pos)
{
    return check_window(pos, 4) ? uint32_t(load_le(m_file + m_begin + pos, 4)) : 0;
}

uint64_t DataReader::u64_at(uint32_t pos)
{
    return check_window(pos, 8) ? load_le(m_file + m_begin + pos, 8) : 0;
}

float DataReader::f32_at(uint32_t pos)
{
    uint32_t bits = u32_at(pos);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint8_t DataReader::u8()
{
    uint8_t v = u8_at(m_pos);
    if (ok()) m_pos += 1;
    return v;
}

uint16_t DataReader::u16()
{
    uint16_t v = u16_at(m_pos);
    if (ok()) m_pos += 2;
    return v;
}

uint32_t DataReader::u32()
{
    uint32_t v = u32_at(m_pos);
    if (ok()) m_pos += 4;
    return v;
}

uint64_t DataReader::u64()
{
    uint64_t v = u64_at(m_pos);
    if (ok()) m_pos += 8;
    return v;
}

float DataReader::f32()
{
    float v = f32_at(m_pos);
    if (ok()) m_pos += 4;
    return v;
}

const char* DataReader::string_at(uint32_t file_offset)
{
    if (file_offset == 0) return nullptr;
    if (!check_file(file_offset, 1, "text")) return nullptr;
    const void* end = std::memchr(m_file + file_offset, 0, m_file_size - file_offset);
    if (!end) {
        fail("text at offset %u has no terminating NUL before the end of the file", file_offset);
        return nullptr;
    }
    return reinterpret_cast<const char*>(m_file + file_offset);
}

DataReader DataReader::window(uint32_t file_offset, uint32_t length)
{
    if (!check_file(file_offset, length, "block")) {
        DataReader empty;
        empty.m_failed = true;
        empty.m_errors = m_errors;
        return empty;
    }
    return DataReader(m_file, m_file_size, file_offset, length, m_errors);
}

DataReader DataReader::from(uint32_t file_offset)
{
    uint32_t length = file_offset <= m_file_size ? m_file_size - file_offset : 0;
    return window(file_offset, length);
}

uint8_t* DataReader::mutable_at(uint32_t file_offset, uint32_t length)
{
    return check_file(file_offset, length, "fix-up") ? m_file + file_offset : nullptr;
}

int32_t DataFile_TruncToInt32(float value, bool* changed)
{
    // 2^31 is exact as a float; every float below it truncates into the range.
    const bool fits = value > -2147483904.0f && value < 2147483648.0f;
    if (changed != nullptr) *changed = !fits;
    if (fits) return int32_t(value);
    if (value != value) return 0;
    return value < 0 ? INT32_MIN : INT32_MAX;
}
