// The stream player the layer uses: the null player until a real one is set.
#include "engine/audio/layer/audio_stream_player.h"

namespace {
AudioStreamPlayer g_null_player;
AudioStreamPlayer* g_player = &g_null_player;
}  // namespace

AudioStreamPlayer& Audio_StreamPlayer() { return *g_player; }
void Audio_SetStreamPlayer(AudioStreamPlayer* player) { g_player = player != nullptr ? player : &g_null_player; }
bool Audio_HasStreamPlayer() { return g_player != &g_null_player; }
