// The buffer recorder: recordings of selected parts of the keyboard and mouse state, saved
// zlib-compressed with the random generator's state, and their playback; and the virtual-key
// table's record in whole-game saves.
//
// The recorder keeps its recording and its loaded playback in memory of its own rather than in
// the script buffer table, so no buffer_delete and no game restart can pull them away or let the
// recorder write into a script's buffer that happens to reuse a slot.
#include "engine/input/input_recorder.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/memory_manager.h"
#include "engine/core/random.h"
#include "engine/input/io_internal.h"
#include "engine/input/virtual_keys.h"
#include "engine/io/async_requests.h"
#include "engine/io/buffer.h"
#include "engine/io/ds_map.h"
#include "engine/io/file_sandbox.h"
#include "engine/object/event_types.h"

static_assert(std::endian::native == std::endian::little, "recordings are stored little-endian, as in memory");

namespace {

// Device values of a frame: x, y, last button, button, then (down, released, pressed) for each
// of the five buttons, then wheel up and wheel down.
constexpr int32_t k_DeviceValues = 21;
// Keyboard values: last key, keyboard key, (down, released, pressed) for every key, then the
// three any-key injections.
constexpr int32_t k_KeyboardValues = 2 + 3 * k_IOKeys + 3;
constexpr int32_t k_MaxFrameSize = (k_IODevices * k_DeviceValues + k_KeyboardValues) * 4;
// Playback ends once fewer bytes than this are left.
constexpr int32_t k_EndMargin = 16;

struct Recorder {
    std::string name;
    int32_t reserved = 0;
    bool has_record = false;
    std::vector<uint8_t> record;
    bool has_play = false;
    std::vector<uint8_t> play;
    size_t play_position = 0;
    int32_t frame_count = 0;
    int32_t count_offset = 0;
    int32_t data_size = 0;
    int32_t flags = 0;
    int32_t frames_stepped = 0;
    bool playing = false;
    bool recording = false;
};

Recorder g_recorder;
// One frame's bytes, reused.
uint8_t g_frame_bytes[k_MaxFrameSize];

void put_s32(uint8_t*& out, int32_t v)
{
    std::memcpy(out, &v, 4);
    out += 4;
}

int32_t get_s32(const uint8_t*& in)
{
    int32_t v;
    std::memcpy(&v, in, 4);
    in += 4;
    return v;
}

void append_s32(std::vector<uint8_t>& bytes, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
}

int32_t devices_of(int32_t flags)
{
    if (flags & k_RecordAllDevices) return k_IODevices;
    return (flags & k_RecordDeviceZero) ? 1 : 0;
}

// The frame state as one recorded frame; answers its size.
int32_t encode_frame(const IOState& f, int32_t flags, uint8_t* out)
{
    uint8_t* p = out;
    for (int d = 0; d < devices_of(flags); ++d) {
        put_s32(p, f.device_x[d]);
        put_s32(p, f.device_y[d]);
        put_s32(p, f.mouse_last_button[d]);
        put_s32(p, f.mouse_button[d]);
        for (int b = 0; b < k_IOButtons; ++b) {
            put_s32(p, f.mouse_down[d][b] != 0);
            put_s32(p, f.mouse_released[d][b] != 0);
            put_s32(p, f.mouse_pressed[d][b] != 0);
        }
        put_s32(p, f.wheel_up[d] != 0);
        put_s32(p, f.wheel_down[d] != 0);
    }
    if (flags & k_RecordKeyboard) {
        put_s32(p, f.last_key);
        put_s32(p, f.keyboard_key);
        for (int k = 0; k < k_IOKeys; ++k) {
            put_s32(p, f.key_down[k] != 0);
            put_s32(p, f.key_released[k] != 0);
            put_s32(p, f.key_pressed[k] != 0);
        }
        put_s32(p, f.any_pressed != 0);
        put_s32(p, f.any_released != 0);
        put_s32(p, f.any_down != 0);
    }
    return int32_t(p - out);
}

// A recorded frame into the frame state; what the flags did not record keeps its live value.
void decode_frame(IOState& f, int32_t flags, const uint8_t* in)
{
    const uint8_t* p = in;
    for (int d = 0; d < devices_of(flags); ++d) {
        f.device_x[d] = get_s32(p);
        f.device_y[d] = get_s32(p);
        f.mouse_last_button[d] = get_s32(p);
        f.mouse_button[d] = get_s32(p);
        for (int b = 0; b < k_IOButtons; ++b) {
            f.mouse_down[d][b] = get_s32(p) != 0;
            f.mouse_released[d][b] = get_s32(p) != 0;
            f.mouse_pressed[d][b] = get_s32(p) != 0;
        }
        f.wheel_up[d] = get_s32(p) != 0;
        f.wheel_down[d] = get_s32(p) != 0;
    }
    if (flags & k_RecordKeyboard) {
        f.last_key = get_s32(p);
        f.keyboard_key = get_s32(p);
        for (int k = 0; k < k_IOKeys; ++k) {
            f.key_down[k] = get_s32(p) != 0;
            f.key_released[k] = get_s32(p) != 0;
            f.key_pressed[k] = get_s32(p) != 0;
        }
        f.any_pressed = get_s32(p) != 0;
        f.any_released = get_s32(p) != 0;
        f.any_down = get_s32(p) != 0;
    }
}

void queue_playback_stopped()
{
    const int32_t map = DsMap_CreateFromPairs(1, "type", 0.0, "ReplayPlaybackStopped");
    Async_QueueEvent(map, int32_t(AsyncEventSubtype::SystemEvent));
}

// A zlib stream's inflated bytes; false when the bytes are no zlib stream.
bool inflate_bytes(std::vector<uint8_t>& compressed, std::vector<uint8_t>* out)
{
    out->clear();
    if (compressed.empty()) return false;
    Buffer_Standard in(compressed.data(), int32_t(compressed.size()), BufferType::Fixed, 1, false);
    in.m_used = in.m_size;
    int32_t count = 0;
    uint8_t* bytes = in.Decompress(&count);
    if (bytes == nullptr) return false;
    out->assign(bytes, bytes + count);
    MemoryManager_Free(bytes);
    return true;
}

} // namespace

int32_t InputRecording_FrameSize(int32_t flags)
{
    return (devices_of(flags) * k_DeviceValues + ((flags & k_RecordKeyboard) ? k_KeyboardValues : 0)) * 4;
}

void InputRecord_Start(int32_t flags)
{
    Recorder& r = g_recorder;
    if (r.playing) {
        DebugConsole().Output("Input already playing back, can't record\n");
        return;
    }
    if (r.recording) {
        DebugConsole().Output("Input already recording, can't record\n");
        return;
    }
    if (r.has_record) {
        DebugConsole().Output("Record buffer already set, can't record\n");
        return;
    }
    r.record.clear();
    r.record.reserve(1024);
    r.has_record = true;
    r.recording = true;
    r.flags = flags;
    RandomState state;
    Random_GetState(&state);
    append_s32(r.record, k_InputRecordingVersion);
    append_s32(r.record, int32_t(state.seed));
    append_s32(r.record, int32_t(state.index));
    for (uint32_t word : state.words) append_s32(r.record, int32_t(word));
    append_s32(r.record, r.reserved);
    r.count_offset = int32_t(r.record.size());
    append_s32(r.record, 0);
    append_s32(r.record, flags);
    r.record.push_back(0);  // the name: empty
    // The count starts again with each recording, so the header counts this recording's frames.
    r.frame_count = 0;
    r.frames_stepped = 0;
}

void InputRecord_Step()
{
    Recorder& r = g_recorder;
    if (!r.recording) {
        DebugConsole().Output("Not recording, can't record frame\n");
        return;
    }
    if (!r.has_record) {
        DebugConsole().Output("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++r.frame_count;
    ++r.frames_stepped;
    const int32_t n = encode_frame(IO_Frame(), r.flags, g_frame_bytes);
    r.record.insert(r.record.end(), g_frame_bytes, g_frame_bytes + n);
}

void InputPlayback_Save(const char* name)
{
    Recorder& r = g_recorder;
    r.recording = false;
    if (!r.has_record) {
        DebugConsole().Output("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    std::memcpy(r.record.data() + r.count_offset, &r.frame_count, 4);
    Buffer_Standard whole(r.record.data(), int32_t(r.record.size()), BufferType::Fixed, 1, false);
    whole.m_used = whole.m_size;
    int32_t count = 0;
    uint8_t* compressed = whole.Compress(0, -1, &count);
    if (compressed == nullptr || count <= 0) {
        if (compressed != nullptr) MemoryManager_Free(compressed);
        DebugConsole().Output("Unable to Compress buffer\n");
        return;
    }
    const bool written = SaveArea_WriteFile(name != nullptr ? name : "", compressed, size_t(count));
    MemoryManager_Free(compressed);
    if (!written) {
        DebugConsole().Output("Unable to save input recording %s\n", name != nullptr ? name : "");
        return;
    }
    r.record.clear();
    r.record.shrink_to_fit();
    r.has_record = false;
}

bool InputPlayback_Load(const char* name)
{
    Recorder& r = g_recorder;
    // A load takes over the frame count and the flags, which would corrupt a recording under way.
    if (r.recording) {
        DebugConsole().Output("Input already recording, can't playback\n");
        return false;
    }
    const char* file = name != nullptr ? name : "";
    std::vector<uint8_t> compressed;
    if (!BundleArea_LoadFile(file, &compressed) && !SaveArea_LoadFile(file, &compressed)) {
        DebugConsole().Output("Unable to load file unable to playback input %s\n", file);
        return false;
    }
    std::vector<uint8_t> data;
    if (!inflate_bytes(compressed, &data)) {
        DebugConsole().Output("Unable to decompress input playback %s\n", file);
        return false;
    }
    if (data.size() >= 4) {
        const uint8_t* p = data.data();
        const int32_t version = get_s32(p);
        if (version != k_InputRecordingVersion) {
            DebugConsole().Output("Version mismatch in input playback %d to %d \n", version, k_InputRecordingVersion);
            return false;
        }
    }
    // The header must be whole, its name ending inside the data.
    const size_t name_start = k_InputRecordingHeaderSize - 1;
    const void* name_end = data.size() > name_start
                               ? std::memchr(data.data() + name_start, 0, data.size() - name_start)
                               : nullptr;
    if (name_end == nullptr || data.size() > size_t(INT32_MAX)) {
        DebugConsole().Output("Input playback %s is shorter than its header\n", file);
        return false;
    }

    const uint8_t* p = data.data() + 4;
    RandomState state;
    state.seed = uint32_t(get_s32(p));
    state.index = uint32_t(get_s32(p));
    for (uint32_t& word : state.words) word = uint32_t(get_s32(p));
    Random_SetState(&state);
    p += 4;  // reserved
    r.frame_count = get_s32(p);
    r.flags = get_s32(p);
    r.name.assign(reinterpret_cast<const char*>(p));
    p += r.name.size() + 1;
    r.play_position = size_t(p - data.data());
    r.data_size = int32_t(data.size());
    r.play = std::move(data);
    r.has_play = true;
    r.frames_stepped = 0;
    DebugConsole().Output("Found input playback of %d frames \n", r.frame_count);
    return true;
}

void InputPlayback_Start()
{
    Recorder& r = g_recorder;
    if (r.playing) {
        DebugConsole().Output("Input already playing back\n");
        return;
    }
    if (r.recording) {
        DebugConsole().Output("Input already recording, can't playback\n");
        return;
    }
    r.playing = true;
}

void InputPlayback_Step()
{
    Recorder& r = g_recorder;
    if (r.recording) {
        DebugConsole().Output("Recording, can't playback frame\n");
        return;
    }
    if (!r.has_play) {
        DebugConsole().Output("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    const int64_t left = int64_t(r.data_size) - int64_t(r.play_position);
    // A last frame cut short ends the playback too, rather than being read past the data.
    if (left <= k_EndMargin || left < InputRecording_FrameSize(r.flags)) {
        DebugConsole().Output("Ending playback as we have reached the end of the buffer %d\n", r.data_size);
        r.playing = false;
        queue_playback_stopped();
        return;
    }
    decode_frame(IO_Frame(), r.flags, r.play.data() + r.play_position);
    r.play_position += size_t(InputRecording_FrameSize(r.flags));
    ++r.frames_stepped;
}

bool InputRecorder_Recording() { return g_recorder.recording; }
bool InputRecorder_Playing() { return g_recorder.playing; }

void InputRecorder_Reset() { g_recorder = Recorder{}; }

// ---- the virtual keys in whole-game saves ----

void IOState_SaveToBuffer(IBuffer* buffer)
{
    if (buffer == nullptr) return;
    buffer->WriteNumber(BufferDataType::S32, k_VirtualKeySaveVersion);
    buffer->WriteNumber(BufferDataType::S32, k_VirtualKeyCount);
    for (int32_t i = 0; i < k_VirtualKeyCount; ++i) {
        const VirtualKey& k = *VirtualKey_At(i);
        buffer->WriteNumber(BufferDataType::S16, k.flags);
        buffer->WriteNumber(BufferDataType::S16, k.slot);
        for (int32_t v : {k.x, k.y, k.right, k.bottom, k.width, k.height, k.reserved[0], k.reserved[1], k.key,
                          k.mouse_button})
            buffer->WriteNumber(BufferDataType::S32, v);
    }
}

bool IOState_LoadFromBuffer(IBuffer* buffer, bool apply)
{
    if (buffer == nullptr) return false;
    bool failed = false;
    const auto s32 = [&] { return int32_t(buffer->ReadNumber(BufferDataType::S32, &failed)); };
    if (s32() != k_VirtualKeySaveVersion || failed) return false;
    const int32_t count = s32();
    if (failed || count < 0 || count > k_VirtualKeyCount) {
        DebugConsole().Output("Saved virtual keys: %d slots do not fit the table of %d\n", count, k_VirtualKeyCount);
        return false;
    }
    // Everything is read before the table changes, so a record cut short changes nothing.
    std::vector<VirtualKey> keys(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& k = keys[size_t(i)];
        k.flags = uint16_t(int32_t(buffer->ReadNumber(BufferDataType::S16, &failed)));
        buffer->ReadNumber(BufferDataType::S16, &failed);  // the slot's index is fixed by its place
        for (int32_t* v : {&k.x, &k.y, &k.right, &k.bottom, &k.width, &k.height, &k.reserved[0], &k.reserved[1],
                           &k.key, &k.mouse_button})
            *v = s32();
    }
    if (failed) {
        DebugConsole().Output("Saved virtual keys are cut short\n");
        return false;
    }
    if (!apply) return true;
    for (int32_t i = 0; i < count; ++i) {
        VirtualKey& slot = *VirtualKey_At(i);
        const uint16_t index = slot.slot;
        slot = keys[size_t(i)];
        slot.slot = index;
    }
    return true;
}
