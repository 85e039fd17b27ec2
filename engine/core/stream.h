// CStream, the growable little-endian byte stream; the zlib stream; the owning text array.
#pragma once

#include <cstdint>

// A byte buffer in manager memory with a read/write position. Numbers are little-endian.
// Reads past the end give 0 or nothing; writes grow the buffer to max(2 x size, what is
// needed). For a written stream the position is also the count of bytes written.
class CStream {
public:
    CStream() = default;
    explicit CStream(int64_t capacity) { Init(capacity); }
    ~CStream() { Free(); }
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // An owned buffer of capacity bytes (none for 0 or less), position 0.
    void Init(int64_t capacity);
    // Reads someone else's bytes: the stream never frees or reallocates them in place.
    void InitBorrowed(const void* data, int64_t size);
    // Frees the buffer unless it is borrowed; size and position become 0.
    void Free();

    // Replaces the contents with the bytes of the leading run of complete hexadecimal digit
    // pairs of text (either case); position 0. Null or an empty text changes nothing.
    void FromHex(const char* text);
    // The first position bytes as uppercase hexadecimal in a new manager block (2 x position
    // + 1 bytes, zero-terminated); null when position <= 0.
    char* ToHex() const;

    int32_t GetSize() const { return static_cast<int32_t>(m_size); }
    // whence 0: from the start, 1: from the position, 2: from the size; other values leave
    // the position. Returns the position.
    int64_t Seek(int32_t offset, int32_t whence);

    // Copies up to n of the remaining bytes; advances by them and returns the count.
    int64_t ReadBytes(void* destination, int64_t n);
    int32_t ReadInt32();
    int64_t ReadInt64();
    double ReadDouble();
    // A 32-bit length L, then L bytes into a new cleared block of L + 1 bytes (only the bytes
    // that remain are copied). L = 0 gives null. Free with MemoryManager_Free.
    char* ReadString();

    // Appends n bytes at the position; returns n, or 0 when nothing could be written.
    int64_t WriteBytes(const void* data, int64_t n);
    void WriteInt32(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // The 32-bit byte length (0 for null), then the bytes without a terminator.
    void WriteString(const char* text);

    // Makes the size the written length (the position), dropping the spare capacity that
    // growth leaves, so a reader of the stream sees exactly the bytes written.
    void Trim();

    bool Borrowed() const { return m_borrowed; }
    int64_t Size() const { return m_size; }
    int64_t Position() const { return m_position; }
    const uint8_t* Data() const { return m_buffer; }
    uint8_t* Data() { return m_buffer; }

private:
    bool Grow(int64_t needed);
    int64_t Readable() const;
    void ReadFixed(void* out, int64_t width);
    void WriteFixed(const void* value, int64_t width);

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_buffer = nullptr;
};

// Inflates a zlib block read from input: a 32-bit length L at the position, then L bytes of
// zlib data (L = 0: the whole input from its start, that word included). Returns a new stream
// (delete it) holding the inflated bytes at position 0, or null when the data are corrupt,
// truncated or cannot be inflated.
CStream* ZDecompressStream(CStream* input);

// A growable array of owned texts in manager memory, each freed with the manager.
class cOwningArrayFree {
public:
    cOwningArrayFree() = default;
    virtual ~cOwningArrayFree();
    cOwningArrayFree(const cOwningArrayFree&) = delete;
    cOwningArrayFree& operator=(const cOwningArrayFree&) = delete;

    // Frees the item at index and nulls its slot; false when index >= length or no array.
    virtual bool ClearSlot(uint64_t index);
    // Shrinking frees the items past n; growing adds null slots; 0 frees the array too.
    void SetLength(uint64_t n);

    uint64_t Length() const { return m_length; }
    char* Get(uint64_t index) const { return index < m_length ? m_items[index] : nullptr; }
    // Stores text (a manager block the array now owns), freeing what the slot held; false
    // when index >= length.
    bool Set(uint64_t index, char* text);

private:
    uint64_t m_length = 0;
    char** m_items = nullptr;
};
