// LoadSaveFile: a file held whole in memory. Opening reads the whole file, every read, write
// and seek works on the bytes in memory, and closing a writable handle writes them back as the
// whole file through the save area (crash-consistently). No operating-system file stays open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LoadSaveFile {
public:
    // The mode letters "t", "r", "w", "a" and "+" are each looked for anywhere in mode; other
    // letters ("b") are ignored. "r" or "a" load the file (program area first, then the save
    // area); "w", "a" or "+" make the handle writable (an empty one when nothing loaded), "a"
    // starting at the end. A writable handle that loaded its file writes back at least the
    // loaded bytes, so opening for reading and writing and closing after reading only leaves
    // the file as it was. "t" skips a UTF-8 byte-order mark. Null when nothing was opened.
    static LoadSaveFile* Open(const char* name, const char* mode);
    // A read-only handle over bytes (no file behind it).
    static LoadSaveFile* FromBytes(const void* bytes, size_t count);
    // Writes a writable handle back (bytes 0 up to the used size) and frees it. Whether the
    // write-back succeeded (false for handles that do not write back).
    static bool Close(LoadSaveFile* file);

    // The byte at the position and one step on; at or past the end the position still moves
    // and 0xFF comes back.
    int ReadChar();
    // Up to size x count bytes at the position (clamped to the content); the bytes read.
    size_t ReadByte(void* destination, size_t size, size_t count);
    // The bytes at the position, growing the content as needed; the bytes written.
    size_t WriteByte(const void* source, size_t size, size_t count);
    // The text with every line feed not preceded by a carriage return written as CR LF (a
    // line feed at the very start counts as not preceded); the bytes written.
    size_t Write(const char* text);
    // Skips white space, then reads a number by the C library's decimal rules; stores it (0
    // when there was none) and answers the characters it used.
    size_t ReadReal(double* out);
    // base 0 from the start (unbounded), 1 relative (never below 0), 2 back from the end
    // (bounded by the size); another base leaves the position. The new position.
    int64_t Seek(int64_t offset, int base);
    int64_t Tell() const { return m_position; }
    int64_t Size() const { return int64_t(m_content.size()); }
    bool Eof() const { return m_position >= Size(); }
    // At or past the end, or at a carriage return or line feed.
    bool Eoln() const;
    bool Writable() const { return m_writable; }
    bool Text() const { return m_text; }
    const std::vector<uint8_t>& Content() const { return m_content; }
    size_t Used() const { return m_used; }

private:
    LoadSaveFile() = default;
    void Touch(size_t end);

    std::vector<uint8_t> m_content;
    int64_t m_position = 0;
    size_t m_used = 0;  // the furthest byte written back on close
    std::string m_name;
    bool m_writable = false;
    bool m_text = false;
};
