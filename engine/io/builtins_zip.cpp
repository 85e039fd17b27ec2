// The zip rows of the file group: archive objects that gather files and save in the background,
// and unpacking into the save area at once or in the background.
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/io/buffer_async.h"
#include "engine/io/zip_archive.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_number(RValue& result, double d)
{
    free_value(&result);
    value_from_real(&result, d);
}

bool is_text(const RValue& v) { return v.Is(RValueKind::String); }

void zip_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t level = 0;
    if (argc > 0) {
        level = QJGI32(args, 0);
        if (level < 0 || level > 9) {
            DebugConsole().Output(
                "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting to "
                "default\n",
                level);
            level = 0;
        }
    }
    auto* zip = new QJZipFile();
    zip->m_level = level;
    free_value(&result);
    value_from_object(&result, zip);
}

void zip_add_file(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (argc < 3) {
        RaiseError("zip_add_file() - wrong number of arguments passed to function");
        return;
    }
    QJZipFile* zip = Zip_FromValue(&args[0]);
    if (zip == nullptr) {
        RaiseError("zip_add_file() - first argument should be zip file object");
        return;
    }
    if (!is_text(args[1])) {
        RaiseError("zip_add_file() - second argument should be path to destination location in zip file");
        return;
    }
    if (!is_text(args[2])) {
        RaiseError("zip_add_file() - third argument should be path to source file");
        return;
    }
    if (zip->m_saving) {
        RaiseError("zip_add_file() - can't add new file as specified zip file is currently being saved");
        return;
    }
    QJZipFile::Entry entry;
    entry.name = QJGS(args, 1);
    entry.source = QJGS(args, 2);
    entry.level = argc > 3 ? QJGI32(args, 3) : 0;
    zip->m_entries.push_back(std::move(entry));
    set_number(result, 0);
}

void zip_save(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_number(result, -1);
    if (Buffer_AsyncGroupActive()) {
        RaiseError("zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return;
    }
    if (argc != 2) {
        RaiseError("zip_save() - wrong number of arguments passed to function");
        return;
    }
    QJZipFile* zip = Zip_FromValue(&args[0]);
    if (zip == nullptr) {
        RaiseError("zip_save() - first argument should be zip file object");
        return;
    }
    if (!is_text(args[1])) {
        RaiseError("zip_save() - second argument should be output path");
        return;
    }
    if (zip->m_saving) {
        RaiseError("zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
        return;
    }
    const std::string output = QJGS(args, 1);
    set_number(result, Zip_StartSave(zip, output.c_str()));
}

void zip_unzip(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string archive = QJGS(args, 0);
    const std::string folder = QJGS(args, 1);
    set_number(result, Zip_Unzip(archive.c_str(), folder.c_str()));
}

void zip_unzip_async(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const std::string archive = QJGS(args, 0);
    const std::string folder = QJGS(args, 1);
    set_number(result, Zip_UnzipAsync(archive.c_str(), folder.c_str()));
}

const BuiltinFunction k_rows[] = {
    {"zip_unzip", zip_unzip, 2},       {"zip_unzip_async", zip_unzip_async, 2}, {"zip_create", zip_create, -1},
    {"zip_add_file", zip_add_file, 3}, {"zip_save", zip_save, 2},
};

}  // namespace

void Zip_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
