// Writing the sound chunks ("SOND" sound records, "AGRP" audio groups, "AUDO" the data of
// group 0's sounds) and the audio-group files "audiogroupN.dat" from the manifest's "sounds"
// and "audio_groups", with WAVE copies, synthesized tones and Ogg Vorbis encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datapack {

class DataFileWriter;
struct Manifest;

// Encodes interleaved 16-bit samples as Ogg Vorbis. The datapack command installs its encoder;
// libraries that build data files in-process (tests) have none unless they install one.
using OggEncodeFn = bool (*)(const std::vector<int16_t>& samples, int channels, int rate,
                             std::vector<uint8_t>* out, std::string* error);
void set_ogg_encoder(OggEncodeFn encoder);

// A RIFF/WAVE image of 16-bit PCM samples (interleaved).
std::vector<uint8_t> wave_image(const std::vector<int16_t>& samples, int channels, int rate);
// A sine tone at half of full scale: seconds x rate frames, the same on every channel.
std::vector<int16_t> tone_samples(double hz, double seconds, int channels, int rate, double beats_per_minute = 0.0);

// The writer-table entries: SOND, AGRP and AUDO when the manifest has sounds or audio groups.
bool write_sond(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_agrp(const Manifest& manifest, DataFileWriter& file, std::string* error);
bool write_audo(const Manifest& manifest, DataFileWriter& file, std::string* error);

// Writes "audiogroupN.dat" beside the data file for every group above 0 (a group marked
// "corrupt" gets a file whose chunk tag is not "AUDO").
bool write_audio_group_files(const Manifest& manifest, const std::string& data_file_path, std::string* error);

} // namespace datapack
