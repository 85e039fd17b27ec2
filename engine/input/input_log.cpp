// The command-line input log: "-record FILE" appends the keyboard and mouse state of every frame
// to FILE as one raw record; "-playback FILE" reads each frame's state from FILE instead of the
// devices. Records are 5,146 bytes, little-endian, back to back, with no header:
//   last char (s32), typed text (1025 u32 code points, zero-terminated), last key (s32),
//   keyboard key (s32), key down / released / pressed (256 bytes each), mouse last button and
//   mouse button (10 s32 each), mouse down / released / pressed (50 bytes each, device-major:
//   device 0 buttons 1-5, device 1 ...), wheel up and down (10 bytes each), screen cursor x, y
//   (s32), mouse x, y (s32, client pixels).
#include <bit>
#include <cstdio>
#include <cstring>

#include "engine/core/console.h"
#include "engine/input/input_recorder.h"
#include "engine/input/io_internal.h"

static_assert(std::endian::native == std::endian::little, "the log is stored little-endian, as in memory");

namespace {

FILE* g_file = nullptr;
bool g_playing = false;
uint8_t g_record[k_InputLogRecordSize];

// Copies fields to or from a record in order; Out writes the record, In reads it.
template <bool Out>
class RecordCursor {
public:
    explicit RecordCursor(uint8_t* record) : m_at(record) {}
    template <class T>
    void field(T& value)
    {
        if constexpr (Out)
            std::memcpy(m_at, &value, sizeof(T));
        else
            std::memcpy(&value, m_at, sizeof(T));
        m_at += sizeof(T);
    }
    // State flags are stored as bytes; read back, any non-zero byte is set.
    void flags(uint8_t* values, size_t count)
    {
        if constexpr (Out) {
            for (size_t i = 0; i < count; ++i) m_at[i] = values[i] != 0;
        } else {
            for (size_t i = 0; i < count; ++i) values[i] = m_at[i] != 0;
        }
        m_at += count;
    }
private:
    uint8_t* m_at;
};

constexpr size_t k_RecordBytes = 4 + sizeof(IOState::text) + 4 + 4 + 3 * k_IOKeys + 2 * sizeof(IOState::mouse_button) +
                                 3 * sizeof(IOState::mouse_down) + 2 * k_IODevices + 4 * 4;
static_assert(k_RecordBytes == size_t(k_InputLogRecordSize), "one record of the log is 5,146 bytes");

template <bool Out>
void walk(IOState& f, uint8_t* record)
{
    RecordCursor<Out> c(record);
    c.field(f.last_char);
    c.field(f.text);
    c.field(f.last_key);
    c.field(f.keyboard_key);
    c.flags(f.key_down, k_IOKeys);
    c.flags(f.key_released, k_IOKeys);
    c.flags(f.key_pressed, k_IOKeys);
    c.field(f.mouse_last_button);
    c.field(f.mouse_button);
    c.flags(&f.mouse_down[0][0], sizeof(f.mouse_down));
    c.flags(&f.mouse_released[0][0], sizeof(f.mouse_released));
    c.flags(&f.mouse_pressed[0][0], sizeof(f.mouse_pressed));
    c.flags(f.wheel_up, k_IODevices);
    c.flags(f.wheel_down, k_IODevices);
    c.field(f.screen_x);
    c.field(f.screen_y);
    c.field(f.mouse_x);
    c.field(f.mouse_y);
}

} // namespace

void InputLog_Encode(uint8_t out[k_InputLogRecordSize])
{
    walk<true>(IO_Frame(), out);
}

void InputLog_Decode(const uint8_t in[k_InputLogRecordSize])
{
    IOState& f = IO_Frame();
    walk<false>(f, const_cast<uint8_t*>(in));
    // The text ends at its first zero; one that has none is cut at the last place.
    int32_t length = 0;
    while (length < k_IOTextSize - 1 && f.text[length] != 0) ++length;
    f.text[length] = 0;
    IO_TextLength() = length;
}

void InputLog_Close()
{
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
    g_playing = false;
}

void InputLog_Open(const char* record_file, const char* playback_file)
{
    InputLog_Close();
    const bool play = playback_file != nullptr && playback_file[0] != 0;
    const char* name = play ? playback_file : record_file;
    if (name == nullptr || name[0] == 0) return;
    g_file = std::fopen(name, play ? "rb" : "w+b");
    if (g_file == nullptr) {
        DebugConsole().Output("Unable to open the input %s file %s\n", play ? "playback" : "record", name);
        return;
    }
    std::setvbuf(g_file, nullptr, _IONBF, 0);
    g_playing = play;
}

bool InputLog_Playing() { return g_file != nullptr && g_playing; }
bool InputLog_Recording() { return g_file != nullptr && !g_playing; }

void InputLog_ReadFrame()
{
    if (!InputLog_Playing() || std::feof(g_file)) return;
    // The record starts as the state now, so a short last record overwrites only what it holds.
    InputLog_Encode(g_record);
    const size_t got = std::fread(g_record, 1, sizeof(g_record), g_file);
    if (got == 0) return;
    InputLog_Decode(g_record);
}

void InputLog_WriteFrame()
{
    if (!InputLog_Recording()) return;
    InputLog_Encode(g_record);
    std::fwrite(g_record, 1, sizeof(g_record), g_file);
    std::fflush(g_file);
}
