// The writer table and the container's own chunks: the header, the global-script list and
// the dormant interpreted-code chunks, which a compiled game writes empty.
//
// Data files are written as bytecode version 17 (datafile::k_written_bytecode_version): the
// general chunk in its version-14-and-up layout (room order at 0x80, game speed after it) and
// the new layout of the interpreted-code tables. Every writer keeps to that one version.
#include "tools/datapack/lib/code_writer.h"
#include "tools/datapack/lib/chunk_writers.h"

#include <algorithm>

#include <json-c/json.h>

#include "tools/datapack/lib/acrv_writer.h"
#include "tools/datapack/lib/bgnd_writer.h"
#include "tools/datapack/lib/extn_writer.h"
#include "tools/datapack/lib/chunk_builder.h"
#include "tools/datapack/lib/font_writer.h"
#include "tools/datapack/lib/manifest.h"
#include "tools/datapack/lib/objt_writer.h"
#include "tools/datapack/lib/optn_writer.h"
#include "tools/datapack/lib/path_writer.h"
#include "tools/datapack/lib/psys_writer.h"
#include "tools/datapack/lib/shdr_writer.h"
#include "tools/datapack/lib/sond_writer.h"
#include "tools/datapack/lib/room_writer.h"
#include "tools/datapack/lib/seqn_writer.h"
#include "tools/datapack/lib/sprt_writer.h"
#include "tools/datapack/lib/feds_writer.h"
#include "tools/datapack/lib/tags_lang_writer.h"
#include "tools/datapack/lib/texture_page_writer.h"
#include "tools/datapack/lib/tgin_writer.h"
#include "tools/datapack/lib/tmln_writer.h"

namespace datapack {

bool write_gen8(const Manifest& manifest, DataFileWriter& file, std::string*)
{
    GeneralInfo info = manifest.general;
    info.version = datafile::k_written_bytecode_version;
    // Instances made at run time count on from the last id; the rooms' own ids come first.
    info.instance_id_counter = std::max(info.instance_id_counter, uint32_t(std::max(highest_room_instance_id(manifest), 0)));
    write_general_chunk(file, info);
    return true;
}

bool write_glob(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    ChunkBuilder& c = file.add_chunk("GLOB");
    c.u32(uint32_t(manifest.global_scripts.size()));
    for (const std::string& name : manifest.global_scripts) {
        int row = manifest.function_row("knl_GlobalScript_" + name);
        if (row < 0) {
            if (error) *error = "global script " + name + " has no compiled function row";
            return false;
        }
        c.i32(row);
    }
    return true;
}

// "SCPT": one record per script index {name, code index}; a placeholder is an empty entry.
// The name is the compiled name, which is what resolution looks scripts up by. A script whose
// entry says "constructor": true has the code index's top bit set, so `new` accepts it.
bool write_scpt(const Manifest& manifest, DataFileWriter& file, std::string* error)
{
    const std::vector<ManifestAsset>& scripts = manifest.list(ManifestKind::Script);
    ChunkBuilder& c = file.add_chunk("SCPT");
    c.u32(uint32_t(scripts.size()));
    std::vector<size_t> fields(scripts.size(), 0);
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].placeholder)
            c.u32(0);
        else
            fields[i] = c.self_ref();
    }
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].placeholder) continue;
        const std::string name = "knl_Script_" + scripts[i].name;
        int row = manifest.function_row(name);
        if (row < 0) {
            if (error) *error = "script " + scripts[i].name + " has no compiled function row";
            return false;
        }
        json_object* flag = nullptr;
        const bool constructor = scripts[i].json != nullptr &&
                                 json_object_object_get_ex(scripts[i].json, "constructor", &flag) &&
                                 json_object_get_boolean(flag);
        c.set_self_ref(fields[i], c.size());
        c.string_ref(name);
        c.i32(constructor ? int32_t(uint32_t(row) | 0x80000000u) : row);
    }
    return true;
}

bool write_empty(const char* tag, DataFileWriter& file)
{
    file.add_chunk(tag);
    return true;
}

static bool write_vari(const Manifest& m, DataFileWriter& f, std::string* e) { return write_code_chunks_vari(m, f, e); }
static bool write_func(const Manifest& m, DataFileWriter& f, std::string* e) { return write_code_chunks_func(m, f, e); }
static bool write_code(const Manifest& m, DataFileWriter& f, std::string* e) { return write_code_chunks_code(m, f, e); }

const std::vector<ChunkWriter>& chunk_writers()
{
    static const std::vector<ChunkWriter> table = {
        {"GEN8", write_gen8},
        {"OPTN", write_optn},
        {"GLOB", write_glob},
        {"SCPT", write_scpt},
        {"CODE", write_code},
        {"VARI", write_vari},
        {"FUNC", write_func},
        {"EXTN", write_extn},
        {"TGIN", write_tgin},
        {"TPAG", write_tpag_with_fonts},
        {"TXTR", write_txtr_with_fonts},
        {"EMBI", write_embi},
        {"FONT", write_font},
        {"SPRT", write_sprt},
        {"OBJT", write_objt},
        {"SHDR", write_shdr},
        {"SOND", write_sond},
        {"AGRP", write_agrp},
        {"AUDO", write_audo},
        {"BGND", write_bgnd},
        {"PATH", write_path},
        {"TMLN", write_tmln},
        {"ACRV", write_acrv},
        {"SEQN", write_seqn},
        {"PSEM", write_psys},
        {"ROOM", write_room},
        {"TAGS", write_tags},
        {"LANG", write_lang},
        {"FEDS", write_feds},
    };
    return table;
}

bool build_data_file(const Manifest& manifest, std::vector<uint8_t>* out, std::string* error)
{
    DataFileWriter file;
    for (const ChunkWriter& w : chunk_writers()) {
        std::string why;
        if (!w.write(manifest, file, &why)) {
            if (error) *error = std::string(w.tag) + ": " + why;
            return false;
        }
    }
    return file.finish(out, error);
}

} // namespace datapack
