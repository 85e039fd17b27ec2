// Laying chunks out into the "FORM" container and patching their offset fields.
#include "tools/datapack/lib/chunk_builder.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/core/file_write.h"

namespace datapack {

uint32_t tag_value(const char* tag)
{
    uint32_t v = 0;
    for (int i = 0; i < 4 && tag[i]; ++i) v |= uint32_t(uint8_t(tag[i])) << (8 * i);
    return v;
}

static void put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void ChunkBuilder::u16(uint16_t v)
{
    m_bytes.push_back(uint8_t(v));
    m_bytes.push_back(uint8_t(v >> 8));
}

void ChunkBuilder::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(v >> (8 * i)));
}

void ChunkBuilder::u64(uint64_t v)
{
    for (int i = 0; i < 8; ++i) m_bytes.push_back(uint8_t(v >> (8 * i)));
}

void ChunkBuilder::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void ChunkBuilder::bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

void ChunkBuilder::string_ref(std::string_view text)
{
    m_refs.push_back({m_bytes.size(), true, m_strings.size()});
    m_strings.emplace_back(text);
    u32(0);
}

void ChunkBuilder::string_index_at(size_t at, std::string_view text)
{
    Ref ref{at, true, m_strings.size()};
    ref.is_index = true;
    m_refs.push_back(ref);
    m_strings.emplace_back(text);
}

size_t ChunkBuilder::self_ref(size_t target)
{
    size_t at = m_bytes.size();
    m_refs.push_back({at, false, target});
    u32(0);
    return at;
}

void ChunkBuilder::chunk_ref(const char* tag, size_t target)
{
    m_refs.push_back({m_bytes.size(), false, target, tag_value(tag)});
    u32(0);
}

void ChunkBuilder::set_self_ref(size_t field, size_t target)
{
    for (Ref& ref : m_refs)
        if (!ref.is_string && ref.at == field) ref.target = target;
}

void ChunkBuilder::set_u32(size_t at, uint32_t v)
{
    if (at + 4 <= m_bytes.size()) put_u32(&m_bytes[at], v);
}

ChunkBuilder& DataFileWriter::add_chunk(const char* tag)
{
    m_chunks.emplace_back(tag_value(tag));
    return m_chunks.back();
}

bool DataFileWriter::finish(std::vector<uint8_t>* out, std::string* error) const
{
    // Each distinct text is stored once; ids follow first use.
    std::map<std::string, size_t> ids;
    std::vector<const std::string*> texts;
    for (const ChunkBuilder& c : m_chunks)
        for (const std::string& s : c.m_strings)
            if (ids.emplace(s, texts.size()).second) texts.push_back(&ids.find(s)->first);

    uint64_t total = 8;
    std::vector<uint64_t> payload_at;
    std::vector<uint64_t> padding(m_chunks.size(), 0);  // zeros after a chunk's own bytes
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks[i].m_file_aligned && i > 0) {
            padding[i - 1] = (4 - (total + 8) % 4) % 4;
            total += padding[i - 1];
        }
        payload_at.push_back(total + 8);
        total += 8 + m_chunks[i].size();
    }
    const bool has_strings = !texts.empty();
    uint64_t strg_payload = total + 8;
    std::vector<uint64_t> text_at; // offset of each string's length word
    uint64_t strg_size = 0;
    if (has_strings) {
        strg_size = 4 + 4 * uint64_t(texts.size());
        for (const std::string* t : texts) {
            text_at.push_back(strg_payload + strg_size);
            strg_size += 4 + t->size() + 1;
        }
        total += 8 + strg_size;
    }
    if (total > 0xFFFFFFFFull) {
        if (error) *error = "the data file would pass 4 GiB, beyond its 32-bit offsets";
        return false;
    }

    std::vector<uint8_t>& f = *out;
    f.assign(size_t(total), 0);
    std::memcpy(f.data(), "FORM", 4);
    put_u32(&f[4], uint32_t(total - 8));
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const ChunkBuilder& c = m_chunks[i];
        uint8_t* head = &f[size_t(payload_at[i] - 8)];
        put_u32(head, c.tag());
        put_u32(head + 4, uint32_t(c.size() + padding[i]));
        if (c.size()) std::memcpy(head + 8, c.data().data(), c.size());
        for (const ChunkBuilder::Ref& ref : c.m_refs) {
            uint64_t value;
            if (ref.is_string && ref.is_index) {
                value = ids[c.m_strings[ref.target]];
            } else if (ref.is_string) {
                value = text_at[ids[c.m_strings[ref.target]]] + 4;
            } else if (ref.chunk != 0) {
                size_t k = 0;
                while (k < m_chunks.size() && m_chunks[k].tag() != ref.chunk) ++k;
                if (k == m_chunks.size() || ref.target > m_chunks[k].size()) {
                    if (error) *error = "a chunk refers into a chunk that was not written";
                    return false;
                }
                value = payload_at[k] + ref.target;
            } else {
                value = payload_at[i] + ref.target;
            }
            put_u32(head + 8 + ref.at, uint32_t(value));
        }
    }
    if (has_strings) {
        uint8_t* head = &f[size_t(strg_payload - 8)];
        put_u32(head, tag_value("STRG"));
        put_u32(head + 4, uint32_t(strg_size));
        put_u32(head + 8, uint32_t(texts.size()));
        for (size_t i = 0; i < texts.size(); ++i) {
            put_u32(head + 12 + 4 * i, uint32_t(text_at[i]));
            uint8_t* s = &f[size_t(text_at[i])];
            put_u32(s, uint32_t(texts[i]->size()));
            std::memcpy(s + 4, texts[i]->data(), texts[i]->size());
        }
    }
    return true;
}

bool DataFileWriter::write_file(const std::string& path, std::string* error) const
{
    std::vector<uint8_t> bytes;
    if (!finish(&bytes, error)) return false;
    return File_WriteWhole(path, bytes.data(), bytes.size(), error);
}

} // namespace datapack
