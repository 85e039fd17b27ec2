// datapack: builds a game data file, or the game's generated code, from a content manifest.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_write.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/sond_writer.h"
#include "tools/datapack/lib/tgin_writer.h"
#include "tools/datapack/video_recipe.h"
#include "tools/datapack/contact_sheet.h"
#include "tools/datapack/ogg_encode.h"
#include "tools/datapack/lib/chunk_writers.h"
#include "tools/datapack/lib/codegen.h"
#include "tools/datapack/lib/debug_info_writer.h"
#include "tools/datapack/lib/font_bake.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/manifest.h"

static const char k_usage[] =
    "usage: datapack build MANIFEST.json OUTPUT.win\n"
    "       datapack gen-code MANIFEST.json OUTPUT_DIR\n"
    "       datapack contact-sheet MANIFEST.json OUTPUT.png\n"
    "       datapack clip-sheets MANIFEST.json OUTPUT_DIR\n"
    "       datapack builtin-font OUTPUT.cpp\n"
    "       datapack ogg-tone HZ SECONDS RATE CHANNELS OUTPUT.ogg\n";

static int fail(const std::string& message)
{
    std::fprintf(stderr, "datapack: %s\n", message.c_str());
    return 1;
}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(k_usage, stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "builtin-font") == 0) {
        std::string error;
        if (!datapack::write_builtin_font_source(argv[2], &error)) return fail(error);
        return 0;
    }
    if (argc == 7 && std::strcmp(argv[1], "ogg-tone") == 0) {
        // A sine at half of full scale as a standalone Ogg Vorbis file (streams, test fixtures).
        const double hz = std::atof(argv[2]), seconds = std::atof(argv[3]);
        const int rate = std::atoi(argv[4]), channels = std::atoi(argv[5]);
        if (hz <= 0 || seconds <= 0 || rate < 8000 || rate > 192000 || channels < 1 || channels > 8)
            return fail("ogg-tone: HZ and SECONDS above 0, RATE 8000-192000, CHANNELS 1-8");
        std::vector<uint8_t> ogg;
        std::string error;
        if (!datapack::encode_ogg_vorbis(datapack::tone_samples(hz, seconds, channels, rate), channels, rate, &ogg,
                                         &error))
            return fail(error);
        if (!File_WriteWhole(argv[6], ogg.data(), ogg.size(), &error)) return fail(error);
        return 0;
    }
    if (argc != 4) {
        std::fputs(k_usage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command != "build" && command != "gen-code" && command != "contact-sheet" && command != "clip-sheets") {
        std::fputs(k_usage, stderr);
        return 2;
    }
    datapack::Manifest manifest;
    std::string error;
    if (!datapack::load_manifest(argv[2], manifest, &error)) return fail(std::string(argv[2]) + ": " + error);

    if (command == "contact-sheet") {
        if (!datapack::write_contact_sheet(manifest, argv[3], &error)) return fail(error);
        return 0;
    }
    if (command == "clip-sheets") {
        if (!datapack::write_clip_sheets(manifest, argv[3], &error)) return fail(error);
        return 0;
    }
    if (command == "gen-code") {
        if (!datapack::write_generated_code(manifest, argv[3], &error)) return fail(error);
        return 0;
    }
    datapack::set_ogg_encoder(datapack::encode_ogg_vorbis);
    std::vector<uint8_t> bytes;
    if (!datapack::build_data_file(manifest, &bytes, &error)) return fail(error);
    // A build killed half-way leaves the data file that was there.
    if (!File_WriteWhole(argv[3], bytes.data(), bytes.size(), &error)) return fail(error);
    // The audio groups above 0 have files of their own beside the data file.
    if (!datapack::write_audio_group_files(manifest, argv[3], &error)) return fail(error);
    // Dynamic texture groups keep their pages in files beside the data file.
    if (!datapack::write_texture_group_files(manifest, argv[3], &error)) return fail(error);
    // Fonts the text layout library reads have description files beside the data file too.
    if (!datapack::write_font_descriptions(manifest, argv[3], &error)) return fail(error);
    // Video clips of the manifest's recipes are WebM files beside it as well.
    if (!datapack::write_videos(manifest, argv[3], &error)) return fail(error);
    // Bytecode functions have their line maps and source in a debug-info file beside it.
    if (!datapack::write_debug_info_file(manifest, argv[3], &error)) return fail(error);
    return 0;
}
