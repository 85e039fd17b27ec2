// Bounds-checked reading of the loaded game data file: every offset, count and length taken
// from the file passes through a DataReader before it is used.
#pragma once

#include <cstdint>
#include <string>

// The first failure met while reading one chunk. Readers share one sink, so a failure deep
// inside a record reader still fails the chunk; later failures keep the first message.
class ReadErrors {
public:
    void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Stops the chunk walk after the reader has reported its own error (a RaiseError with
    // the loader's message); the walk then adds no message of its own.
    void stop() { m_failed = true; m_reported = true; }
    bool failed() const { return m_failed; }
    bool reported() const { return m_reported; }
    const std::string& message() const { return m_message; }
    void clear() { m_failed = false; m_reported = false; m_message.clear(); }

private:
    bool m_failed = false;
    bool m_reported = false;
    std::string m_message;
};

// A window [begin, begin + length) of the file with a cursor. Sequential reads and reads at a
// window position stay inside the window; targets of absolute offsets (strings, records) stay
// inside the file. A read that does not fit records a failure and gives 0 (or null), so a
// reader can read a whole record and check ok() once.
class DataReader {
public:
    DataReader() = default;
    DataReader(uint8_t* file, uint32_t file_size, uint32_t begin, uint32_t length, ReadErrors* errors);

    bool ok() const { return !m_failed && !(m_errors && m_errors->failed()); }
    uint32_t begin() const { return m_begin; }
    uint32_t length() const { return m_length; }
    uint32_t tell() const { return m_pos; }
    uint32_t remaining() const { return m_length - m_pos; }
    uint32_t file_size() const { return m_file_size; }
    ReadErrors* errors() const { return m_errors; }

    bool seek(uint32_t pos);
    bool skip(uint32_t bytes);
    // True when count elements of elem_size bytes fit between the cursor and the window's end;
    // records a failure otherwise. Check a count from the file with this before looping on it.
    bool fits(uint64_t count, uint64_t elem_size);

    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32();
    int32_t i32() { return int32_t(u32()); }
    uint64_t u64();
    int64_t i64() { return int64_t(u64()); }
    float f32();

    // Reads at a position inside the window; the cursor does not move.
    uint8_t u8_at(uint32_t pos);
    uint16_t u16_at(uint32_t pos);
    uint32_t u32_at(uint32_t pos);
    int32_t i32_at(uint32_t pos) { return int32_t(u32_at(pos)); }
    uint64_t u64_at(uint32_t pos);
    float f32_at(uint32_t pos);

    // The NUL-terminated text at an absolute file offset: null for offset 0 (no text); null
    // and a failure when the offset is outside the file or the text runs to its end.
    const char* string_at(uint32_t file_offset);
    // A reader over [file_offset, file_offset + length) of the file, sharing this error sink.
    // An empty, failed reader when the range is not inside the file.
    DataReader window(uint32_t file_offset, uint32_t length);
    // A reader from file_offset to the end of the file (records whose length is not known).
    DataReader from(uint32_t file_offset);
    // Writable bytes for in-place fix-ups at an absolute file offset; null and a failure when
    // the range is not inside the file.
    uint8_t* mutable_at(uint32_t file_offset, uint32_t length);
    // Absolute file offset of a window position.
    uint32_t absolute(uint32_t pos) const { return m_begin + pos; }

private:
    bool check_window(uint64_t pos, uint64_t bytes);
    bool check_file(uint64_t offset, uint64_t bytes, const char* what);
    void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    uint8_t* m_file = nullptr;
    uint32_t m_file_size = 0;
    uint32_t m_begin = 0;
    uint32_t m_length = 0;
    uint32_t m_pos = 0;
    ReadErrors* m_errors = nullptr;
    bool m_failed = false;
};

// A float from the file truncated toward zero into an int32: NaN gives 0 and values past the
// int32 range its nearest end (a plain conversion of those is undefined). *changed (when given)
// is set when the value did not fit.
int32_t DataFile_TruncToInt32(float value, bool* changed = nullptr);
