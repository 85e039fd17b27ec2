// Ini files: named sections of key and value texts. Scripts use one open file at a time through
// the ini_ built-ins; compiled game code calls Ini_Open, Ini_ReadReal and Ini_WriteReal
// directly; start-up reads the engine's own options file with IniFile::LoadFromText.
//
// Reading follows the format's quirks on purpose: a key runs to the next "=" (even on a later
// line), blank characters (tab, line feed, carriage return, space, "#", ";") before it are
// skipped and those just before the "=" dropped, "#" and ";" start comments, a value is quoted
// ('…' or "…", up to the same quote or the line's end; the rest of the line is skipped) or
// plain (up to a line end, "#" or ";", trailing spaces and tabs removed), a key whose value
// would start on the next line is dropped, the first section or key of a name wins, and
// everything before the first section header is ignored. Writing puts out "[section]" and
// key="value" lines, CR LF ended, in the order sections and keys were first seen or made.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct IniKey {
    std::string value;
    int32_t insertion = 0;
};

struct IniSection {
    int32_t id = 0;
    int32_t key_counter = 0;
    std::map<std::string, IniKey> keys;  // byte-wise, case-sensitive names
};

class IniFile {
public:
    // A named file (written back by Serialise when changed); with load_now its text is loaded
    // at once (save area first, then program area) and parsed, a missing file giving none.
    IniFile(const char* file_name, bool load_now);
    // A file without a name (never written) and without sections.
    IniFile() = default;
    void InitEmpty();
    // Takes a copy of the text and parses it.
    void LoadFromText(const std::string& text);
    // Parses the loaded text (loading the named file when none is loaded): false when there is
    // no text and none can be loaded.
    bool Parse();

    const IniSection* FindSection(const std::string& section) const;
    // The key's record, or null.
    const IniKey* GetValue(const std::string& section, const std::string& key) const;
    // Stores the value (null: the empty text), creating the section and key as needed.
    // Section "SYSTEM_COMMAND" with key "INI_FILE_FLUSH" and value "NOW" writes the file at
    // once instead. Marks the file changed even when it answers false (a missing section or
    // key name).
    bool SetValue(const char* section, const char* key, const char* value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);
    // The whole text; written to the save area first when changed and named.
    std::string Serialise();

    const std::map<std::string, IniSection>& Sections() const { return m_sections; }
    const std::string& FileName() const { return m_file_name; }
    bool Changed() const { return m_changed; }

private:
    static bool IsBlank(char c);
    void SkipBlanks();
    bool ReadSectionHeader();
    bool ReadKey(std::string* key, std::string* value);

    std::string m_file_name;
    std::string m_text;
    bool m_has_text = false;
    size_t m_position = 0;
    int32_t m_line = 0;
    bool m_changed = false;
    int32_t m_next_section_id = 0;
    std::map<std::string, IniSection> m_sections;
    IniSection* m_current = nullptr;  // the section keys go to while parsing (null: dropped)
    IniSection m_orphan;              // a repeated section header's keys land here and are lost
};

// ---- the one open file of the built-ins, and the entry points of compiled code ----
void Ini_Open(const char* file_name);
void Ini_OpenFromString(const char* text);
// The open file's text (written when changed and named); the file is closed. "" with none.
std::string Ini_Close();
double Ini_ReadReal(const char* section, const char* key, double default_value);
void Ini_WriteReal(const char* section, const char* key, double value);
// The open file, or null.
IniFile* Ini_Current();

struct BuiltinFunction;
// The ini_ built-ins, for the file registrar's rows.
const BuiltinFunction* Ini_Builtins(size_t* count);
