// Secure map files and buffers: the machine tag, the Base64 payload of the map's JSON text and
// the four built-ins that save and load them.
#include "engine/io/ds_secure.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/reference.h"
#include "engine/io/base64.h"
#include "engine/io/buffer.h"
#include "engine/io/buffer_table.h"
#include "engine/io/builtins_ds_internal.h"
#include "engine/io/digest.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/json.h"
#include "platform/system/system.h"

namespace {

// The tag's fixed choices: the byte that picks the insertion point, and the constants that
// scramble the byte found there (odd and even positions).
constexpr size_t k_PickPosition = 5;
constexpr uint8_t k_OddMask = 0x5A;
constexpr uint8_t k_EvenMask = 0xA5;

void sha1_of_text(const std::string& text, Sha1* out)
{
    Sha1::Init(out);
    // The terminating zero is part of the digested text.
    Sha1::Update(out, text.c_str(), uint32_t(text.size() + 1));
    Sha1::Final(out);
}

}  // namespace

std::string OS_GetMachineId()
{
    std::string id = platform::system::ReadMachineId();
    return id.empty() ? "NOT SUPPORTED" : id;
}

std::string DsSecure_MachineTagFor(const std::string& machine_id)
{
    const std::string& m = machine_id;
    const size_t n = m.size();
    std::string d = "000";
    std::string t = m;
    if (n > 0) {
        const size_t p = uint8_t(m[k_PickPosition % n]) % n;
        const int scrambled = uint8_t(m[p]) ^ ((p & 1) != 0 ? k_OddMask : k_EvenMask);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", scrambled);
        d = digits;
        t = m.substr(0, p) + d + m.substr(p);
    }
    Sha1 a, b;
    sha1_of_text(t, &a);
    sha1_of_text(d, &b);
    std::string tag;
    char word[16];
    for (int w = 0; w < 5; ++w) {
        std::snprintf(word, sizeof word, "%08x", a.state[w]);
        tag += word;
        std::snprintf(word, sizeof word, "%08x", b.state[w]);
        tag += word;
    }
    return tag;
}

std::string DsSecure_MachineTag() { return DsSecure_MachineTagFor(OS_GetMachineId()); }

bool DsSecure_CheckTag(const char* characters)
{
    const std::string tag = DsSecure_MachineTag();
    // Compared in five chunks of 8 + 8 characters; all 80 must match.
    for (int chunk = 0; chunk < 5; ++chunk)
        if (std::memcmp(tag.data() + chunk * 16, characters + chunk * 16, 16) != 0) return false;
    return true;
}

std::string DsSecure_Encode(int32_t index)
{
    std::string json;
    if (!DsMap_ToJsonText(index, &json)) json = "{ }";
    const int32_t length = int32_t(json.size() + 1);
    std::vector<char> encoded(size_t(length / 3 + 1) * 4 + 1);
    Base64_Encode(reinterpret_cast<const uint8_t*>(json.c_str()), length, encoded.data(), int32_t(encoded.size()));
    return DsSecure_MachineTag() + encoded.data();
}

int32_t DsSecure_Decode(const uint8_t* bytes, size_t length)
{
    if (length < size_t(k_DsSecureTagLength)) return k_DsSecureRefused;
    if (!DsSecure_CheckTag(reinterpret_cast<const char*>(bytes))) return k_DsSecureRefused;
    // The payload as text (it may hold anything: it is cut at a zero byte and ends in one).
    const std::string payload(reinterpret_cast<const char*>(bytes) + k_DsSecureTagLength,
                              length - size_t(k_DsSecureTagLength));
    const size_t capacity = (payload.size() + 1) * 3 / 4 + 4;
    std::vector<uint8_t> decoded(capacity + 1, 0);
    Base64_Decode(payload.c_str(), int32_t(capacity), decoded.data(), true);
    // A payload cut short or lying about its end still gives a terminated text.
    decoded[capacity] = 0;
    return DsMap_FromJsonText(reinterpret_cast<const char*>(decoded.data()), -1);
}

namespace {

using namespace ds_builtins;

// The answer of a load: the new map's handle (slot -1 when the JSON did not read), or -1.
void load_result(RValue& result, int32_t decoded)
{
    if (decoded == k_DsSecureRefused) SetNumber(result, -1);
    else SetHandle(result, k_RefDsMap, decoded);
}

// The map a handle argument names (the handle errors reported); the slot either way.
int32_t map_slot(RValue* args)
{
    DsLock lock;
    return GetArgRefIndex(args, 0, k_RefDsMap, DsMaps().count, DsMaps().slots, false, false);
}

DS_BUILTIN(ds_map_secure_save, 2) {
    const int32_t index = map_slot(args);
    const std::string name = QJGS(args, 1);
    const std::string text = DsSecure_Encode(index);
    SaveArea_WriteFile(name.c_str(), text.data(), text.size());
    SetNumber(result, 0);
}

DS_BUILTIN(ds_map_secure_save_buffer, 2) {
    const int32_t index = map_slot(args);
    const int32_t buffer = QJGI32(args, 1);
    const std::string text = DsSecure_Encode(index);
    RValue value;
    RValue_InitString(&value, text.c_str());
    value.flags = 0;
    const int32_t code = Buffer_WriteChecked(buffer, int32_t(BufferDataType::Text), &value);
    free_value(&value);
    SetNumber(result, code);
}

DS_BUILTIN(ds_map_secure_load, 1) {
    SetNumber(result, -1);
    const std::string name = QJGS(args, 0);
    std::vector<uint8_t> bytes;
    if (!SaveArea_FileExists(name.c_str()) || !SaveArea_LoadFile(name.c_str(), &bytes)) return;
    load_result(result, DsSecure_Decode(bytes.data(), bytes.size()));
}

DS_BUILTIN(ds_map_secure_load_buffer, 1) {
    SetNumber(result, -1);
    IBuffer* buffer = Buffer_Get(GetArgRefIndexChecked(args, 0, k_RefBuffer, nullptr, false, false));
    if (buffer == nullptr) return;
    // From the buffer's position to its end.
    const int64_t available = int64_t(buffer->m_size) - std::max(buffer->m_position, 0);
    if (available <= 0 && !buffer->IsWrap()) return;
    std::vector<uint8_t> bytes(size_t(buffer->IsWrap() ? buffer->m_size : available));
    const int32_t read = buffer->ReadBytes(bytes.data(), int32_t(bytes.size()), 1);
    load_result(result, DsSecure_Decode(bytes.data(), size_t(std::max(read, 0))));
}

const BuiltinFunction k_rows[] = {
    {"ds_map_secure_save", ds_map_secure_save, 2},
    {"ds_map_secure_load", ds_map_secure_load, 1},
    {"ds_map_secure_load_buffer", ds_map_secure_load_buffer, 1},
    {"ds_map_secure_save_buffer", ds_map_secure_save_buffer, 2},
};

}  // namespace

int32_t DsSecure_SupplyBuiltins() { return Builtin_SupplyAll(k_rows); }
