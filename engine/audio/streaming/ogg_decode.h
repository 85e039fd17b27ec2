// Ogg Vorbis decoding of sound assets: a sound decoded whole into one library buffer, a
// sound's stream information read before it plays, the decoder callbacks over files, and the
// texts of the decoder's result codes. Decoding goes through Tremor's vorbisfile interface.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>

class AudioSound;

// The text of a decoder result code ("Unknown return/error code." for any code not listed).
const char* OggErrorText(int32_t code);
// Decodes the sound's compressed image whole into a new library buffer of 16-bit samples (mono
// or stereo) and returns its id; 0 without an image or when the stream cannot be opened or the
// block cannot be allocated. The buffer references the block, which the caller makes it own.
int32_t DecompressOgg(AudioSound* sound);
// Fills the sound's sample rate, channels, sample count and length from its stream (its file
// for a streamed sound, printing "Failed to open %s\n" when that does not open).
void OggReadSoundInfo(AudioSound* sound);
// The decoder's callbacks over a file of the audio layer's file functions.
ov_callbacks OggFileCallbacks();
