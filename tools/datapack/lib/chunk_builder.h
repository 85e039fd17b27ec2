// Building a game data file: chunk payloads with references to strings and to their own
// records, laid out into the "FORM" container with the string table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace datapack {

// One chunk's payload. Fields that hold absolute file offsets are written as references and
// patched when the file is laid out, so a chunk can be built before its position is known.
class ChunkBuilder {
public:
    explicit ChunkBuilder(uint32_t tag) : m_tag(tag) {}

    void u8(uint8_t v) { m_bytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void u64(uint64_t v);
    void f32(float v);
    void bytes(const void* data, size_t size);
    void zeros(size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }

    // A u32 field holding the absolute offset of the first character of a string in the
    // file's string table.
    void string_ref(std::string_view text);
    // Makes the u32 field at position at (already written) hold the index of text in the
    // file's string table (the operand of a bytecode string push).
    void string_index_at(size_t at, std::string_view text);
    // A u32 field that will hold the absolute offset of a position in this payload; returns
    // the field's position so the target can be set once it is known.
    size_t self_ref(size_t target = 0);
    void set_self_ref(size_t field, size_t target);
    // A u32 field holding the absolute offset of a position in the payload of the first
    // chunk with another tag (a font's texture entry inside "TPAG", for one).
    void chunk_ref(const char* tag, size_t target);
    void set_u32(size_t at, uint32_t v);

    // The payload must start on a multiple of 4 counted from the start of the file (records
    // that align by file position): the chunk before it is padded with zeros when needed.
    void require_file_alignment() { m_file_aligned = true; }

    size_t size() const { return m_bytes.size(); }
    uint32_t tag() const { return m_tag; }
    const std::vector<uint8_t>& data() const { return m_bytes; }

private:
    friend class DataFileWriter;
    struct Ref {
        size_t at;
        bool is_string;
        size_t target; // payload position or string id
        uint32_t chunk = 0; // tag of the chunk a position belongs to; 0 for this one
        bool is_index = false; // a string reference by its index in the table, not its offset
    };
    uint32_t m_tag;
    bool m_file_aligned = false;
    std::vector<uint8_t> m_bytes;
    std::vector<Ref> m_refs;
    std::vector<std::string> m_strings; // texts of this chunk's string references, by ref
};

// The whole file: chunks in order, then the string table ("STRG") when any chunk refers to
// a string. Strings are stored once each, as u32 length, the text and a NUL.
class DataFileWriter {
public:
    ChunkBuilder& add_chunk(const char* tag);
    // The file's bytes; false with a message when it would pass the 32-bit offset range.
    bool finish(std::vector<uint8_t>* out, std::string* error) const;
    bool write_file(const std::string& path, std::string* error) const;
    size_t chunk_count() const { return m_chunks.size(); }

private:
    std::deque<ChunkBuilder> m_chunks;
};

uint32_t tag_value(const char* tag);

} // namespace datapack
