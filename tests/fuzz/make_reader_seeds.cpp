// Writes seed corpora of the reader fuzz targets: small JPEG and GIF images made with the
// libraries' encoders, JSON and ini texts, and zip archives made with libzip (hostile names
// among them). The Ogg seeds come from the datapack command. Usage: fuzz_make_reader_seeds DIR
// (DIR/jpeg, DIR/gif, DIR/json, DIR/ini and DIR/zip are made).
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image_encoders.h"

namespace {

bool write(const std::string& path, const void* bytes, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
bool write(const std::string& path, const std::string& text) { return write(path, text.data(), text.size()); }
bool write(const std::string& path, const std::vector<uint8_t>& bytes) { return write(path, bytes.data(), bytes.size()); }

std::vector<uint8_t> jpeg(int w, int h, int components, bool progressive)
{
    std::vector<uint8_t> samples(size_t(w) * size_t(h) * size_t(components));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 37 + i / 7);
    return testimage::EncodeJpeg(w, h, components, samples, 60, progressive);
}

std::vector<uint8_t> gif(int w, int h, int transparent, bool interlaced)
{
    std::vector<uint8_t> indices(size_t(w) * size_t(h));
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i % size_t(w) + i / size_t(w)) % 4);
    return testimage::EncodeGif(w, h, indices, transparent, interlaced);
}

bool zip_of(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, text] : entries) {
        // The source frees its copy; an empty entry has none (libzip does not free an empty
        // buffer it was given).
        char* copy = text.empty() ? nullptr : static_cast<char*>(std::malloc(text.size()));
        if (copy != nullptr) text.copy(copy, text.size());
        zip_source_t* source = zip_source_buffer(archive, copy, text.size(), copy != nullptr ? 1 : 0);
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(source);
    }
    return zip_close(archive) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_reader_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const char* sub : {"jpeg", "gif", "json", "ini", "zip"}) ::mkdir((dir + "/" + sub).c_str(), 0755);
    bool ok = write(dir + "/jpeg/rgb.jpg", jpeg(13, 9, 3, false)) && write(dir + "/jpeg/grey.jpg", jpeg(8, 8, 1, false)) &&
              write(dir + "/jpeg/progressive.jpg", jpeg(17, 11, 3, true));
    ok = ok && write(dir + "/gif/plain.gif", gif(7, 5, -1, false)) && write(dir + "/gif/transparent.gif", gif(9, 9, 2, false)) &&
         write(dir + "/gif/interlaced.gif", gif(6, 10, 1, true)) &&
         write(dir + "/gif/hostile_frame.gif", testimage::HostileFrameGif());
    ok = ok && write(dir + "/json/object.json", R"({"a": [1, 2.5, -3e10, true, null, "x\u00e9"], "b": {"c": {}}})") &&
         write(dir + "/json/tags.json", R"(["@@nan$$", "@@infinity$$", "@i64@ffffffffffffffff$i64$", "@ref ds_map 3"])") &&
         write(dir + "/json/deep.json", std::string(40, '[') + "1" + std::string(40, ']'));
    ok = ok && write(dir + "/ini/plain.ini", "[section]\nkey=value\nquoted=\"a b\" ; comment\n# note\n[other]\nn=1\n") &&
         write(dir + "/ini/odd.ini", "before\n[a]\nk=\n'v'\nx = 'single' tail\n[a]\ny=2\n");
    ok = ok && zip_of(dir + "/zip/plain.zip", {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}, {"dir/", ""}}) &&
         zip_of(dir + "/zip/hostile.zip", {{"../up", "x"}, {"/abs", "y"}, {"a\\..\\..\\w", "z"}, {"ok", "fine"}});
    if (!ok) {
        std::fprintf(stderr, "fuzz_make_reader_seeds: could not write the seeds into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
