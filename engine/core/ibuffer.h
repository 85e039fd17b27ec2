// IBuffer: the engine's byte buffer. A block of memory with a seek position, an alignment, a
// used size and a type that decides what happens at the end of the block. The value runtime
// streams values through Write and Read; the buffers area (engine/io) defines the standard
// and fast variants and every operation declared here apart from the destructor and the
// string helpers.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"
#include "engine/script/knl/knl_constants.h"

// What happens at the end of the block; the names are those of the creation error message.
enum class BufferType : int32_t {
    Fixed = knl::buffer_fixed,  // reads and writes that do not fit fail
    Grow = knl::buffer_grow,  // writes past the end enlarge the block
    Wrap = knl::buffer_wrap,  // positions wrap around to the start
    Fast = knl::buffer_fast,  // unsigned bytes only, no alignment, no growth
    VBuffer = knl::buffer_vbuffer,  // behaves as buffer_fixed
};

// The type code of a value written, read, peeked, poked or filled. Multi-byte values are
// little-endian. Any other code is unknown.
enum class BufferDataType : int32_t {
    U8 = knl::buffer_u8,
    S8 = knl::buffer_s8,
    U16 = knl::buffer_u16,
    S16 = knl::buffer_s16,
    U32 = knl::buffer_u32,
    S32 = knl::buffer_s32,
    F16 = knl::buffer_f16,
    F32 = knl::buffer_f32,
    F64 = knl::buffer_f64,
    Bool = knl::buffer_bool,
    String = knl::buffer_string,  // the text and one zero byte
    U64 = knl::buffer_u64,
    Text = knl::buffer_text,    // the text without a terminator; read back like String
};

// Seek bases; any other base leaves the position where it is.
enum class BufferSeekBase : int32_t {
    Start = knl::buffer_seek_start,
    Relative = knl::buffer_seek_relative,
    End = knl::buffer_seek_end,
};

class IBuffer {
public:
    // The empty buffer: no memory, size 0, alignment 1, a grow buffer that owns what it will
    // allocate. Loads and Base64 decoding into a new buffer start from here.
    IBuffer() = default;
    // A new zero-filled block of size bytes that the buffer owns; the alignment is made
    // effective (Buffer_EffectiveAlignment).
    IBuffer(int32_t size, BufferType type, int32_t alignment);
    // A buffer over existing memory, used as it is (callers pass alignment 1).
    IBuffer(void* memory, int32_t size, BufferType type, int32_t alignment, bool owns_memory);
    // Frees the memory when the buffer owns it.
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // ---- typed values: the standard and fast variants differ only here ----
    // Writes the value at the (aligned) position and moves past it: 0, -1 unknown type, -2 no
    // room, -4 a type the fast buffer does not take.
    virtual int Write(BufferDataType type, const RValue* value) = 0;
    // Reads a value at the (aligned) position and moves past it: 0, or -1 (out is the number
    // -3 when the position lies outside the buffer), -2 and -4 from the fast buffer.
    virtual int Read(BufferDataType type, RValue* out) = 0;
    // A value at an absolute offset, without moving the position; out keeps what the caller
    // put there when the offset is outside the buffer.
    virtual void Peek(int32_t offset, BufferDataType type, RValue* out) = 0;
    // Writes a value at an absolute offset when all of it fits; never moves the position and
    // never grows the buffer.
    virtual void Poke(int32_t offset, BufferDataType type, const RValue* value) = 0;

    // ---- bytes at the position ----
    // Raw bytes at the position (mode 1 only, else -4); a grow buffer grows to
    // max(2 x size, position + count); -2 when they do not fit another buffer.
    int AppendBytes(int32_t mode, const void* bytes, int32_t count);
    // The new position; base is a BufferSeekBase code.
    int32_t Seek(int32_t base, int32_t offset);
    // count x size raw bytes at the position without an alignment step; answers the bytes
    // written. A grow buffer grows to exactly what is needed; a wrap buffer continues at 0.
    int32_t WriteBytes(const void* source, int32_t item_count, int32_t item_size);
    int32_t ReadBytes(void* destination, int32_t item_count, int32_t item_size);
    // A new block of new_size bytes (negative sizes count as 0) keeping what fits; answers the
    // used size. The buffer owns the new block.
    int32_t Resize(int32_t new_size);
    // Write with data type String (a null text writes the one-character text of code 4).
    int WriteString(const char* text);
    // A new memory-manager copy of a String read, or null when no string was read.
    char* ReadString();
    // A number written as one data type (the fields of saved-game records).
    int WriteNumber(BufferDataType type, double value);
    // A number read as one data type: what Read gives, as a number (a read past the end gives
    // its -3). *failed, when given, is set on a failed read and left alone otherwise.
    double ReadNumber(BufferDataType type, bool* failed = nullptr);

    // ---- ranges of bytes ----
    // The used range from offset (a negative count: to the end) as the whole file.
    bool SaveToFile(const char* name, int32_t offset, int32_t count);
    // Part of a file (a negative count: to its end) at a destination offset.
    bool LoadFromFile(const char* name, int32_t source_offset, int32_t source_count, int32_t destination_offset);
    void Base64Encode(RValue* out, int32_t offset, int32_t count);
    bool Base64Decode(const char* text, int32_t destination_offset, int32_t count);
    void Md5(RValue* out, int32_t offset, int32_t count);
    void Sha1(RValue* out, int32_t offset, int32_t count);
    void Crc32(RValue* out, int32_t offset, int32_t count);
    void CopyTo(int32_t offset, int32_t count, IBuffer* destination, int32_t destination_offset);
    // Repeats a value over a range: stride <= 0 puts one at every aligned position, a stride
    // one every stride bytes; the bytes between are zeroed when zero_gaps is set.
    void Fill(int32_t offset, int32_t count, BufferDataType type, const RValue* value, int32_t stride, bool zero_gaps);
    // Appends a surface's pixel rows at the position / replaces its pixels from offset.
    void GetSurface(int32_t surface);
    void SetSurface(int32_t surface, int32_t offset);
    // New memory-manager memory holding a zlib stream of the used range, or the inflated
    // used bytes; null on failure. The caller frees it.
    uint8_t* Compress(int32_t offset, int32_t count, int32_t* out_count);
    uint8_t* Decompress(int32_t* out_count);

    bool IsWrap() const { return m_type == BufferType::Wrap; }
    bool IsGrow() const { return m_type == BufferType::Grow; }
    // Used size = min(max(used size, end), size).
    void RaiseUsed(int64_t end);

    // The record. Sizes, offsets and positions are signed 32-bit; arithmetic on them is done
    // in 64 bits so that nothing wraps past INT32_MAX.
    uint8_t* m_raw = nullptr;        // the allocation (freed when owned)
    uint64_t m_allocated = 0;        // size + alignment
    uint8_t* m_data = nullptr;       // the usable bytes: m_raw rounded up to the alignment
    int32_t m_size = 0;
    int32_t m_alignment = 1;         // a power of two, 1..512
    BufferType m_type = BufferType::Grow;
    int32_t m_position = 0;          // may lie beyond the size of a non-wrap buffer
    int32_t m_used = 0;              // high-water mark of written bytes, 0..size
    int32_t m_wrap_phase = 0;        // bytes wrapped, modulo the alignment (wrap buffers)
    RValue m_scratch{};              // the value WriteString and ReadString pass through
    bool m_owns_memory = true;
    int32_t m_users = 0;             // pending asynchronous operations holding the buffer
};
