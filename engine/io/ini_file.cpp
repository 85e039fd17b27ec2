// Ini files: parsing with the format's quirks, serialising, and the ini_ built-ins.
#include "engine/io/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/rvalue.h"
#include "engine/io/file_sandbox.h"
#include "engine/script/builtin_registry.h"

IniFile::IniFile(const char* file_name, bool load_now) : m_file_name(file_name != nullptr ? file_name : "")
{
    // Parsing loads the text: save area first, then program area.
    if (load_now) Parse();
}

void IniFile::InitEmpty()
{
    m_file_name.clear();
    m_sections.clear();
    m_next_section_id = 0;
    m_changed = false;
}

void IniFile::LoadFromText(const std::string& text)
{
    m_text = text;
    m_has_text = true;
    Parse();
}

bool IniFile::IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';'; }

void IniFile::SkipBlanks()
{
    const size_t n = m_text.size();
    while (m_position < n && IsBlank(m_text[m_position])) {
        const char c = m_text[m_position];
        if (c == '#' || c == ';') {
            // A comment runs to the line's end: up to a carriage return, or past the line feed.
            while (m_position < n && m_text[m_position] != '\r' && m_text[m_position] != '\n') ++m_position;
            if (m_position < n && m_text[m_position] == '\n') {
                ++m_line;
                ++m_position;
            }
            continue;
        }
        if (c == '\n') ++m_line;
        ++m_position;
    }
}

bool IniFile::ReadSectionHeader()
{
    SkipBlanks();
    const size_t open = m_text.find('[', m_position);
    const size_t close = open == std::string::npos ? std::string::npos : m_text.find(']', open + 1);
    if (close == std::string::npos) {
        m_position = m_text.size();
        m_current = nullptr;
        return false;
    }
    const std::string name = m_text.substr(open + 1, close - open - 1);
    m_position = close + 1;
    const int32_t id = m_next_section_id++;
    auto [it, added] = m_sections.try_emplace(name);
    if (added) {
        it->second.id = id;
        m_current = &it->second;
    } else {
        // The first section of a name wins; the keys under a repeat are lost.
        m_orphan = IniSection{};
        m_current = &m_orphan;
    }
    return true;
}

bool IniFile::ReadKey(std::string* key, std::string* value)
{
    const size_t n = m_text.size();
    SkipBlanks();
    if (m_position >= n || m_text[m_position] == '[') return false;
    const size_t equals = m_text.find('=', m_position);
    if (equals == std::string::npos) {
        m_position = n;
        return false;
    }
    size_t key_end = equals;
    while (key_end > m_position && IsBlank(m_text[key_end - 1])) --key_end;
    *key = m_text.substr(m_position, key_end - m_position);

    m_position = equals + 1;
    const int32_t line = m_line;
    SkipBlanks();
    // Nothing on the key's own line: the key has no value and is dropped.
    if (m_line != line) return false;

    if (m_position < n && (m_text[m_position] == '"' || m_text[m_position] == '\'')) {
        const char quote = m_text[m_position++];
        const size_t start = m_position;
        while (m_position < n && m_text[m_position] != quote && m_text[m_position] != '\r' && m_text[m_position] != '\n')
            ++m_position;
        *value = m_text.substr(start, m_position - start);
        while (m_position < n && m_text[m_position] != '\r' && m_text[m_position] != '\n') ++m_position;
    } else {
        const size_t start = m_position;
        while (m_position < n) {
            const char c = m_text[m_position];
            if (c == '\r' || c == '\n' || c == '#' || c == ';') break;
            ++m_position;
        }
        size_t end = m_position;
        while (end > start && (m_text[end - 1] == ' ' || m_text[end - 1] == '\t')) --end;
        *value = m_text.substr(start, end - start);
    }
    return true;
}

bool IniFile::Parse()
{
    if (!m_has_text) {
        std::vector<uint8_t> bytes;
        if (m_file_name.empty() ||
            !(SaveArea_LoadFile(m_file_name.c_str(), &bytes) || BundleArea_LoadFile(m_file_name.c_str(), &bytes)))
            return false;
        m_text.assign(bytes.begin(), bytes.end());
    }
    m_position = 0;
    m_line = 0;
    if (m_text.size() > 2 && uint8_t(m_text[0]) == 0xEF && uint8_t(m_text[1]) == 0xBB && uint8_t(m_text[2]) == 0xBF)
        m_position = 3;
    m_current = nullptr;
    ReadSectionHeader();
    while (m_position < m_text.size()) {
        std::string key, value;
        if (ReadKey(&key, &value)) {
            if (m_current == nullptr) continue;
            const int32_t insertion = m_current->key_counter++;
            auto [it, added] = m_current->keys.try_emplace(key);
            if (added) {
                it->second.value = value;
                it->second.insertion = insertion;
            }
        } else if (m_position < m_text.size() && m_text[m_position] == '[') {
            ReadSectionHeader();
        }
    }
    m_current = nullptr;
    m_orphan = IniSection{};
    m_text.clear();
    m_text.shrink_to_fit();
    m_has_text = false;
    return true;
}

const IniSection* IniFile::FindSection(const std::string& section) const
{
    auto it = m_sections.find(section);
    return it == m_sections.end() ? nullptr : &it->second;
}

const IniKey* IniFile::GetValue(const std::string& section, const std::string& key) const
{
    const IniSection* s = FindSection(section);
    if (s == nullptr) return nullptr;
    auto it = s->keys.find(key);
    return it == s->keys.end() ? nullptr : &it->second;
}

bool IniFile::SetValue(const char* section, const char* key, const char* value)
{
    m_changed = true;
    if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            Serialise();
        return true;
    }
    if (section == nullptr || key == nullptr) return false;
    auto [sit, section_added] = m_sections.try_emplace(section);
    IniSection& s = sit->second;
    if (section_added) s.id = m_next_section_id++;
    auto [kit, key_added] = s.keys.try_emplace(key);
    if (key_added) kit->second.insertion = s.key_counter++;
    kit->second.value = value != nullptr ? value : "";
    return true;
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    auto it = m_sections.find(section);
    if (it == m_sections.end() || it->second.keys.erase(key) == 0) return false;
    m_changed = true;
    return true;
}

bool IniFile::DeleteSection(const std::string& section)
{
    if (m_sections.erase(section) == 0) return false;
    m_changed = true;
    return true;
}

std::string IniFile::Serialise()
{
    std::vector<std::pair<int32_t, const std::pair<const std::string, IniSection>*>> sections;
    for (const auto& entry : m_sections) sections.emplace_back(entry.second.id, &entry);
    std::sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [id, entry] : sections) {
        out += "[" + entry->first + "]\r\n";
        std::vector<std::pair<int32_t, const std::pair<const std::string, IniKey>*>> keys;
        for (const auto& k : entry->second.keys) keys.emplace_back(k.second.insertion, &k);
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [insertion, k] : keys) out += k->first + "=\"" + k->second.value + "\"\r\n";
    }
    if (m_changed && !m_file_name.empty()) {
        SaveArea_WriteFile(m_file_name.c_str(), out.data(), out.size());
        m_changed = false;
    }
    return out;
}

// ---- the open file and the built-ins ----

namespace {

IniFile* g_open = nullptr;

void close_open()
{
    if (g_open == nullptr) return;
    g_open->Serialise();
    delete g_open;
    g_open = nullptr;
}

const char* k_ReadUndefined = "Trying to read from undefined INI file";
const char* k_WriteUndefined = "Trying to write to undefined INI file";
const char* k_ChangeUndefined = "Trying to change undefined INI file";

IniFile* open_or_raise(const char* message)
{
    if (g_open == nullptr) RaiseError("%s", message);
    return g_open;
}

// A text argument; null for one that is not a string.
const char* text_arg(RValue* args, int i) { return args[i].Is(RValueKind::String) ? RValue_GetTextOrEmpty(&args[i]) : nullptr; }

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args) { Ini_OpenFromString(text_arg(args, 0)); }

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args) { Ini_Open(text_arg(args, 0)); }

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignString(&result, Ini_Close().c_str()); }

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = open_or_raise(k_ReadUndefined);
    if (ini == nullptr) return;
    const std::string section = QJGS(args, 0);
    const std::string key = QJGS(args, 1);
    const IniKey* k = ini->GetValue(section, key);
    if (k != nullptr) {
        RValue_AssignString(&result, k->value.c_str());
    } else {
        RValue_AssignString(&result, QJGS(args, 2));
    }
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const double fallback = QJGR(args, 2);
    value_assign_real(&result, fallback);
    IniFile* ini = open_or_raise(k_ReadUndefined);
    if (ini == nullptr) return;
    const IniKey* k = ini->GetValue(QJGS(args, 0), QJGS(args, 1));
    if (k != nullptr) value_assign_real(&result, std::strtod(k->value.c_str(), nullptr));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = open_or_raise(k_WriteUndefined);
    if (ini == nullptr) return;
    const std::string section = QJGS(args, 0);
    const std::string key = QJGS(args, 1);
    const std::string value = QJGS(args, 2);
    ini->SetValue(section.c_str(), key.c_str(), value.c_str());
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (open_or_raise(k_WriteUndefined) == nullptr) return;
    const std::string section = QJGS(args, 0);
    const std::string key = QJGS(args, 1);
    Ini_WriteReal(section.c_str(), key.c_str(), QJGR(args, 2));
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = open_or_raise(k_ReadUndefined);
    if (ini != nullptr) value_assign_real(&result, ini->GetValue(QJGS(args, 0), QJGS(args, 1)) != nullptr ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = open_or_raise(k_ReadUndefined);
    if (ini != nullptr) value_assign_real(&result, ini->FindSection(QJGS(args, 0)) != nullptr ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = open_or_raise(k_ChangeUndefined);
    if (ini == nullptr) return;
    const std::string section = QJGS(args, 0);
    ini->DeleteKey(section, QJGS(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = open_or_raise(k_ChangeUndefined);
    if (ini != nullptr) ini->DeleteSection(QJGS(args, 0));
}

#define ROW(name, fn, argc) {name, fn, argc}
const BuiltinFunction k_rows[] = {
    ROW("ini_open_from_string", F_IniOpenFromString, 1),
    ROW("ini_open", F_IniOpen, 1),
    ROW("ini_close", F_IniClose, 0),
    ROW("ini_read_string", F_IniReadString, 3),
    ROW("ini_read_real", F_IniReadReal, 3),
    ROW("ini_write_string", F_IniWriteString, 3),
    ROW("ini_write_real", F_IniWriteReal, 3),
    ROW("ini_key_exists", F_IniKeyExists, 2),
    ROW("ini_section_exists", F_IniSectionExists, 1),
    ROW("ini_key_delete", F_IniKeyDelete, 2),
    ROW("ini_section_delete", F_IniSectionDelete, 1),
};
#undef ROW

}  // namespace

void Ini_Open(const char* file_name)
{
    if (file_name == nullptr || file_name[0] == '\0') return;
    close_open();
    g_open = new IniFile(file_name, true);
}

void Ini_OpenFromString(const char* text)
{
    close_open();
    g_open = new IniFile();
    g_open->InitEmpty();
    g_open->LoadFromText(text != nullptr ? text : "");
}

std::string Ini_Close()
{
    if (g_open == nullptr) return std::string();
    std::string text = g_open->Serialise();
    delete g_open;
    g_open = nullptr;
    return text;
}

double Ini_ReadReal(const char* section, const char* key, double default_value)
{
    if (open_or_raise(k_ReadUndefined) == nullptr) return default_value;
    const IniKey* k = g_open->GetValue(section != nullptr ? section : "", key != nullptr ? key : "");
    return k != nullptr ? std::strtod(k->value.c_str(), nullptr) : default_value;
}

void Ini_WriteReal(const char* section, const char* key, double value)
{
    if (open_or_raise(k_WriteUndefined) == nullptr) return;
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    g_open->SetValue(section, key, text);
}

IniFile* Ini_Current() { return g_open; }

const BuiltinFunction* Ini_Builtins(size_t* count)
{
    *count = sizeof k_rows / sizeof k_rows[0];
    return k_rows;
}
