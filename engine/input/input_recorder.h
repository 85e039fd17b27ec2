// Input recording and playback: the command-line input log ("-record" / "-playback", one raw
// record of the keyboard and mouse state a frame), the buffer recorder the vqz_* built-ins
// drive (a zlib-compressed recording in the save area that also restores the random
// generator), and the virtual-key table's record in whole-game saves. Main thread only.
#pragma once

#include <cstdint>

class IBuffer;

// The first word of a buffer recording.
constexpr int32_t k_InputRecordingVersion = 20817;
// The header before the first frame: version, seed, index, 16 state words, reserved, frame
// count, flags, and at least the name's terminating zero byte.
constexpr int32_t k_InputRecordingHeaderSize = 89;
// What a frame of a buffer recording holds (the flags word).
constexpr int32_t k_RecordDeviceZero = 0x1;
constexpr int32_t k_RecordAllDevices = 0x2;  // wins over k_RecordDeviceZero
constexpr int32_t k_RecordKeyboard = 0x4;
// Bytes of one frame of a buffer recording with these flags.
int32_t InputRecording_FrameSize(int32_t flags);

// One frame of the command-line log.
constexpr int32_t k_InputLogRecordSize = 5146;
// The version word of the virtual-key save record.
constexpr int32_t k_VirtualKeySaveVersion = 852;

// ---- the buffer recorder ----
// Idle -> recording (InputRecord_Start) -> idle (InputPlayback_Save); idle -> playing
// (InputPlayback_Load, then InputPlayback_Start) -> idle when the data runs out, which queues
// the async system event {"type": "ReplayPlaybackStopped"}. Refusals print to the debug console
// and change nothing.
void InputRecord_Start(int32_t flags);
// Appends this frame's state (IO_Update calls it while recording).
void InputRecord_Step();
// Stops recording and writes the recording, compressed, to the save area; the recording is
// kept when it cannot be compressed or written, so another name can be tried.
void InputPlayback_Save(const char* name);
// Reads a recording from the program's area, else the save area, checks it and restores the
// random generator to its state at the start of the recording. False, with a message and
// nothing changed, for a missing, undecodable, foreign or truncated file, and while recording.
bool InputPlayback_Load(const char* name);
void InputPlayback_Start();
// Overwrites this frame's state with the next recorded frame (IO_Update calls it while playing).
void InputPlayback_Step();
bool InputRecorder_Recording();
bool InputRecorder_Playing();
// Back to idle with nothing held (the end of a run).
void InputRecorder_Reset();

// ---- the command-line log ----
// Opens the playback file (mode "rb"; "-record" is then ignored) or else the record file
// (created anew), unbuffered; either name may be null or empty. A file that cannot be opened is
// reported on the debug console and the run goes on with live input.
void InputLog_Open(const char* record_file, const char* playback_file);
void InputLog_Close();
bool InputLog_Playing();
bool InputLog_Recording();
// The next record over the frame state; nothing once the file has ended, so the last state
// stays. A short last record overwrites only what it holds.
void InputLog_ReadFrame();
// This frame's state appended as one record, and the file flushed.
void InputLog_WriteFrame();
// One record of the log from the frame state, and the frame state from one record (the typed
// text's length follows its terminator).
void InputLog_Encode(uint8_t out[k_InputLogRecordSize]);
void InputLog_Decode(const uint8_t in[k_InputLogRecordSize]);

// ---- the virtual keys in whole-game saves ----
void IOState_SaveToBuffer(IBuffer* buffer);
// False, with the table untouched, for another version, a slot count outside 0..128 or a
// record cut short; true once the slots are read (and, with apply, stored).
bool IOState_LoadFromBuffer(IBuffer* buffer, bool apply = true);
