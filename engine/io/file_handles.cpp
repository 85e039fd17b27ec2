// Text and binary file handles over LoadSaveFile: the two slot tables and their built-ins.
#include "engine/io/file_handles.h"

#include <cstdio>
#include <string>

#include "engine/core/console.h"
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/io/file_sandbox.h"
#include "engine/io/load_save_file.h"
#include "engine/script/builtin_registry.h"

namespace {

constexpr int k_Slots = 32;  // slots 1 to 31 are handed out

enum TextState { Free = 0, Reading = 1, Writing = 2 };

struct TextSlot {
    std::string name;
    LoadSaveFile* file = nullptr;
    int state = Free;
};

struct BinSlot {
    std::string name;
    LoadSaveFile* file = nullptr;
    int mode = 0;
    bool in_use = false;
};

TextSlot g_text[k_Slots];
BinSlot g_bin[k_Slots];

void set_number(RValue& result, double d) { value_assign_real(&result, d); }

void set_text(RValue& result, const std::string& text) { RValue_AssignString(&result, text.c_str()); }

// The first free slot from 1 up; 0 (with the error raised) when all are taken.
template <class Slot, class IsFree>
int free_slot(Slot (&slots)[k_Slots], IsFree is_free)
{
    for (int i = 1; i < k_Slots; ++i)
        if (is_free(slots[i])) return i;
    RaiseError("Cannot open another file (maximum exceeded).");
    return 0;
}

int free_text_slot()
{
    return free_slot(g_text, [](const TextSlot& s) { return s.state == Free; });
}

int free_bin_slot()
{
    return free_slot(g_bin, [](const BinSlot& s) { return !s.in_use; });
}

// The text slot of a handle in the state asked for, else null with the error raised.
TextSlot* text_slot(RValue* args, int state, const char* message)
{
    const int32_t h = QJGI32(args, 0);
    if (h < 1 || h >= k_Slots || g_text[h].state != state || g_text[h].file == nullptr) {
        RaiseError("%s", message);
        return nullptr;
    }
    return &g_text[h];
}

BinSlot* bin_slot(RValue* args, const char* message)
{
    const int32_t h = QJGI32(args, 0);
    if (h < 1 || h >= k_Slots || !g_bin[h].in_use || g_bin[h].file == nullptr) {
        RaiseError("%s", message);
        return nullptr;
    }
    return &g_bin[h];
}

void failed_to_open(const std::string& what) { DebugConsole().Output("ERROR!!! :: Failed to open file: %s\n", what.c_str()); }

// ---- text files ----

void F_TextOpenRead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int slot = free_text_slot();
    if (slot == 0) return;
    g_text[slot].name.clear();
    const std::string name = QJGS(args, 0);
    std::string path;
    if (SaveArea_FileExists(name.c_str())) {
        SaveArea_ResolvePath(name.c_str(), &path);
    } else if (BundleArea_FileExists(name.c_str())) {
        BundleArea_ResolvePath(name.c_str(), &path);
    } else {
        failed_to_open(name);
        return;
    }
    g_text[slot].name = path;
    LoadSaveFile* file = LoadSaveFile::Open(path.c_str(), "rt");
    if (file == nullptr) {
        failed_to_open(path);
        return;
    }
    g_text[slot].file = file;
    g_text[slot].state = Reading;
    set_number(result, slot);
}

// Opens the save-area path of a name for writing in a free slot with mode "w" or "a+".
void open_for_writing(RValue& result, RValue* args, bool append)
{
    set_number(result, -1);
    const int slot = free_text_slot();
    if (slot == 0) return;
    g_text[slot].name.clear();
    const std::string name = QJGS(args, 0);
    std::string path;
    SaveArea_ResolvePath(name.c_str(), &path);
    if (path.empty()) {
        failed_to_open(name);
        return;
    }
    if (append && !SaveArea_FileExists(name.c_str()) && BundleArea_FileExists(name.c_str())) {
        // The program area's file is copied into the save area first; the original stays.
        LoadSaveFile* from = LoadSaveFile::Open(name.c_str(), "rb");
        LoadSaveFile* to = LoadSaveFile::Open(path.c_str(), "wb");
        if (from != nullptr && to != nullptr) to->WriteByte(from->Content().data(), 1, from->Content().size());
        LoadSaveFile::Close(from);
        LoadSaveFile::Close(to);
    }
    CreateParentDirectory(path);
    g_text[slot].name = path;
    LoadSaveFile* file = LoadSaveFile::Open(path.c_str(), append ? "a+" : "w");
    if (file == nullptr) {
        failed_to_open(path);
        return;
    }
    g_text[slot].file = file;
    g_text[slot].state = Writing;
    set_number(result, slot);
}

void F_TextOpenWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) { open_for_writing(result, args, false); }

void F_TextOpenAppend(RValue& result, CInstance*, CInstance*, int, RValue* args) { open_for_writing(result, args, true); }

void F_TextOpenFromString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int slot = free_text_slot();
    if (slot == 0) return;
    if (!args[0].Is(RValueKind::String)) {
        DebugConsole().Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = RValue_GetTextOrEmpty(&args[0]);
    g_text[slot].file = LoadSaveFile::FromBytes(text, std::string(text).size());
    g_text[slot].name = "FileFromString";
    g_text[slot].state = Reading;
    set_number(result, slot);
}

void F_TextClose(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, 0);
    const int32_t h = QJGI32(args, 0);
    if (h < 1 || h >= k_Slots) {
        RaiseError("Trying to close text file that has not been opened.");
        return;
    }
    TextSlot& s = g_text[h];
    if (s.state == Free) return;
    const bool written = LoadSaveFile::Close(s.file);
    s.file = nullptr;
    s.state = Free;
    set_number(result, written ? 1 : 0);
}

constexpr const char* k_NotReading = "File is not opened for reading.";
constexpr const char* k_NotWriting = "File not opened for writing.";

void F_TextReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Reading, k_NotReading);
    if (s == nullptr) return;
    std::string text;
    while (!s->file->Eof()) {
        const int c = s->file->ReadChar();
        if (c == '\r' || c == '\n') {
            // The line break stays for file_text_readln.
            s->file->Seek(-1, 1);
            break;
        }
        if (c != 0xFF) text += char(c);
    }
    set_text(result, text);
}

void F_TextReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Reading, k_NotReading);
    if (s == nullptr) return;
    double value = 0;
    s->file->ReadReal(&value);
    set_number(result, value);
}

void F_TextReadln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Reading, k_NotReading);
    if (s == nullptr) return;
    std::string text;
    while (!s->file->Eof()) {
        const int c = s->file->ReadChar();
        text += char(c);
        if (c == '\n') break;
    }
    set_text(result, text);
}

void F_TextEof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Reading, k_NotReading);
    if (s != nullptr) value_assign_bool(&result, s->file->Eof());
}

void F_TextEoln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Reading, k_NotReading);
    if (s != nullptr) value_assign_bool(&result, s->file->Eoln());
}

void F_TextWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Writing, k_NotWriting);
    if (s != nullptr) s->file->Write(QJGS(args, 1));
}

void F_TextWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Writing, k_NotWriting);
    if (s == nullptr) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", QJGR(args, 1));
    s->file->Write(text);
}

void F_TextWriteln(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    TextSlot* s = text_slot(args, Writing, k_NotWriting);
    if (s != nullptr) s->file->Write("\r\n");
}

// ---- binary files ----

void close_bin(BinSlot& s)
{
    LoadSaveFile::Close(s.file);
    s.file = nullptr;
    s.in_use = false;
    s.name.clear();
}

void F_BinOpen(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, -1);
    const int slot = free_bin_slot();
    if (slot == 0) return;
    BinSlot& s = g_bin[slot];
    if (s.file != nullptr) close_bin(s);
    const std::string name = QJGS(args, 0);
    const int32_t mode = QJGI32(args, 1);
    std::string path;
    if (SaveArea_FileExists(name.c_str())) {
        SaveArea_ResolvePath(name.c_str(), &path);
    } else if (BundleArea_FileExists(name.c_str())) {
        BundleArea_ResolvePath(name.c_str(), &path);
    } else {
        SaveArea_ResolvePath(name.c_str(), &path);
    }
    s.name = path;
    const char* mode_text = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    if (mode != 0 && !path.empty()) CreateParentDirectory(path);
    LoadSaveFile* file = path.empty() ? nullptr : LoadSaveFile::Open(path.c_str(), mode_text);
    if (file == nullptr) {
        DebugConsole().Output("Error opening binary file %s\n", name.c_str());
        return;
    }
    s.file = file;
    s.mode = mode;
    s.in_use = true;
    set_number(result, slot);
}

void F_BinRewrite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinSlot* s = bin_slot(args, "Trying to rewrite unopened file.");
    if (s == nullptr) return;
    LoadSaveFile::Close(s->file);
    s->file = LoadSaveFile::Open(s->name.c_str(), "wb");
    s->mode = 1;
    if (s->file == nullptr) s->in_use = false;
}

void F_BinClose(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    set_number(result, 0);
    BinSlot* s = bin_slot(args, "Trying to close unopened file.");
    if (s == nullptr) return;
    const bool written = LoadSaveFile::Close(s->file);
    s->file = nullptr;
    s->in_use = false;
    s->name.clear();
    set_number(result, written ? 1 : 0);
}

constexpr const char* k_NotOpened = "File is not opened.";

void F_BinPosition(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BinSlot* s = bin_slot(args, k_NotOpened);
    if (s != nullptr) set_number(result, double(s->file->Tell()));
}

void F_BinSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BinSlot* s = bin_slot(args, k_NotOpened);
    if (s != nullptr) set_number(result, double(s->file->Size()));
}

void F_BinSeek(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinSlot* s = bin_slot(args, k_NotOpened);
    if (s != nullptr) s->file->Seek(GetArgInt64(args, 1), 0);
}

void F_BinReadByte(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BinSlot* s = bin_slot(args, k_NotOpened);
    if (s == nullptr) return;
    if ((s->mode != 0 && s->mode != 2) || s->file->Eof()) {
        RaiseError("Error reading byte.");
        return;
    }
    set_number(result, s->file->ReadChar());
}

void F_BinWriteByte(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinSlot* s = bin_slot(args, k_NotOpened);
    if (s == nullptr || (s->mode != 1 && s->mode != 2)) return;
    const uint8_t byte = uint8_t(GetArgInt64(args, 1) & 0xFF);
    s->file->WriteByte(&byte, 1, 1);
}

#define ROW(name, fn, argc) {name, fn, argc}
const BuiltinFunction k_rows[] = {
    ROW("file_bin_open", F_BinOpen, 2),
    ROW("file_bin_rewrite", F_BinRewrite, 1),
    ROW("file_bin_close", F_BinClose, 1),
    ROW("file_bin_position", F_BinPosition, 1),
    ROW("file_bin_size", F_BinSize, 1),
    ROW("file_bin_seek", F_BinSeek, 2),
    ROW("file_bin_read_byte", F_BinReadByte, 1),
    ROW("file_bin_write_byte", F_BinWriteByte, 2),
    ROW("file_text_open_from_string", F_TextOpenFromString, 1),
    ROW("file_text_open_read", F_TextOpenRead, 1),
    ROW("file_text_open_write", F_TextOpenWrite, 1),
    ROW("file_text_open_append", F_TextOpenAppend, 1),
    ROW("file_text_close", F_TextClose, 1),
    ROW("file_text_read_string", F_TextReadString, 1),
    ROW("file_text_read_real", F_TextReadReal, 1),
    ROW("file_text_readln", F_TextReadln, 1),
    ROW("file_text_eof", F_TextEof, 1),
    ROW("file_text_eoln", F_TextEoln, 1),
    ROW("file_text_write_string", F_TextWriteString, 2),
    ROW("file_text_write_real", F_TextWriteReal, 2),
    ROW("file_text_writeln", F_TextWriteln, 1),
};
#undef ROW

}  // namespace

void FileHandles_Reset()
{
    for (TextSlot& s : g_text) {
        delete s.file;
        s = TextSlot{};
    }
    for (BinSlot& s : g_bin) {
        delete s.file;
        s = BinSlot{};
    }
}

void BinFiles_CloseAll()
{
    for (BinSlot& s : g_bin)
        if (s.in_use || s.file != nullptr) close_bin(s);
}

void TextFiles_CloseAll()
{
    for (TextSlot& s : g_text) {
        if (s.state == Free) continue;
        LoadSaveFile::Close(s.file);
        s = TextSlot{};
    }
}

int FileHandles_OpenText()
{
    int n = 0;
    for (const TextSlot& s : g_text) n += s.state != Free ? 1 : 0;
    return n;
}

int FileHandles_OpenBinary()
{
    int n = 0;
    for (const BinSlot& s : g_bin) n += s.in_use ? 1 : 0;
    return n;
}

const BuiltinFunction* FileHandles_Builtins(size_t* count)
{
    *count = sizeof k_rows / sizeof k_rows[0];
    return k_rows;
}
