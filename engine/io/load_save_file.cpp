// Whole files in memory behind the text and binary file handles.
#include "engine/io/load_save_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/io/file_sandbox.h"

LoadSaveFile* LoadSaveFile::Open(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr) return nullptr;
    const bool read = std::strchr(mode, 'r') != nullptr;
    const bool write = std::strchr(mode, 'w') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;

    LoadSaveFile* file = nullptr;
    if (read || append) {
        std::vector<uint8_t> bytes;
        if (BundleArea_LoadFile(name, &bytes) || SaveArea_LoadFile(name, &bytes)) {
            file = new LoadSaveFile();
            file->m_content = std::move(bytes);
            const std::vector<uint8_t>& c = file->m_content;
            if (text && c.size() > 2 && c[0] == 0xEF && c[1] == 0xBB && c[2] == 0xBF) file->m_position = 3;
        }
    }
    if (write || append || plus) {
        if (file == nullptr) {
            file = new LoadSaveFile();
        } else if (append) {
            file->m_position = file->Size();
        }
        // What was loaded is written back whole even when nothing is written: a file opened
        // for reading and writing and closed after reading stays as it was.
        file->m_used = file->m_content.size();
        file->m_name = name;
        file->m_writable = true;
    }
    if (file != nullptr) file->m_text = text;
    return file;
}

LoadSaveFile* LoadSaveFile::FromBytes(const void* bytes, size_t count)
{
    LoadSaveFile* file = new LoadSaveFile();
    if (count > 0) file->m_content.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    return file;
}

bool LoadSaveFile::Close(LoadSaveFile* file)
{
    if (file == nullptr) return false;
    bool written = false;
    if (file->m_writable && !file->m_name.empty())
        written = SaveArea_WriteFile(file->m_name.c_str(), file->m_content.data(), file->m_used);
    delete file;
    return written;
}

void LoadSaveFile::Touch(size_t end) { m_used = std::min(std::max(m_used, end), m_content.size()); }

int LoadSaveFile::ReadChar()
{
    if (m_position >= Size()) {
        ++m_position;
        return 0xFF;
    }
    return m_content[size_t(m_position++)];
}

size_t LoadSaveFile::ReadByte(void* destination, size_t size, size_t count)
{
    const size_t want = size * count;
    if (m_position >= Size() || want == 0) return 0;
    const size_t n = std::min(want, size_t(Size() - m_position));
    std::memcpy(destination, m_content.data() + m_position, n);
    m_position += int64_t(n);
    return n;
}

size_t LoadSaveFile::WriteByte(const void* source, size_t size, size_t count)
{
    const size_t n = size * count;
    if (n == 0 || source == nullptr) return 0;
    const size_t start = size_t(m_position);
    if (start + n > m_content.size()) m_content.resize(start + n);
    std::memcpy(m_content.data() + start, source, n);
    m_position = int64_t(start + n);
    Touch(start + n);
    return n;
}

size_t LoadSaveFile::Write(const char* text)
{
    if (text == nullptr || text[0] == '\0') return 0;
    std::string converted;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    return WriteByte(converted.data(), 1, converted.size());
}

size_t LoadSaveFile::ReadReal(double* out)
{
    *out = 0;
    while (m_position < Size() && std::isspace(m_content[size_t(m_position)])) ++m_position;
    if (m_position >= Size()) return 0;
    // The run of characters a number could use, as a terminated text for strtod.
    size_t end = size_t(m_position);
    while (end < m_content.size()) {
        const uint8_t c = m_content[end];
        if (!std::isalnum(c) && c != '.' && c != '+' && c != '-') break;
        ++end;
    }
    const std::string run(m_content.begin() + m_position, m_content.begin() + std::ptrdiff_t(end));
    char* stop = nullptr;
    const double value = std::strtod(run.c_str(), &stop);
    const size_t used = size_t(stop - run.c_str());
    if (used > 0) *out = value;
    m_position += int64_t(used);
    return used;
}

int64_t LoadSaveFile::Seek(int64_t offset, int base)
{
    switch (base) {
    case 0: m_position = std::max<int64_t>(offset, 0); break;
    case 1: m_position = std::max<int64_t>(m_position + offset, 0); break;
    case 2: m_position = Size() - std::clamp<int64_t>(offset, 0, Size()); break;
    default: break;
    }
    return m_position;
}

bool LoadSaveFile::Eoln() const
{
    if (m_position >= Size()) return true;
    const uint8_t c = m_content[size_t(m_position)];
    return c == '\r' || c == '\n';
}
