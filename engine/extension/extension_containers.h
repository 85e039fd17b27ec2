// The containers of one extension package: its files, their declared functions and the
// package's options. Plain holders: they own their texts and children and offer getters,
// setters, count setters and two name lookups; the loader and the call path give the values
// their meaning.
#pragma once

#include <cstdint>

class CExtensionPackage;

// Texts are owned copies in memory-manager memory, or null when unset; every setter stores a
// fresh copy (null stays null) and releases the text it replaces.
class CExtensionFunction {
public:
    static constexpr int k_ArgumentSlots = 16;

    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    // The name scripts call it by; FindFunction compares it, the call table is named by it.
    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    const char* GetExternalName() const { return m_external_name; }
    void SetExternalName(const char* name);
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    // -1 while unset.
    int32_t GetArgumentCount() const { return m_argument_count; }
    void SetArgumentCount(int32_t count) { m_argument_count = count; }
    // 1 string, 2 number. Indices outside 0..15 read as 2 and are not stored.
    int32_t GetArgumentType(int32_t index) const;
    void SetArgumentType(int32_t index, int32_t type);
    int32_t GetReturnType() const { return m_return_type; }
    void SetReturnType(int32_t type) { m_return_type = type; }
    // The package whose library binder bound it (not owned).
    CExtensionPackage* GetPackage() const { return m_package; }
    void SetPackage(CExtensionPackage* package) { m_package = package; }

private:
    char* m_name = nullptr;
    char* m_external_name = nullptr;
    int32_t m_kind = 0;
    int32_t m_id = 0;
    int32_t m_argument_count = -1;
    int32_t m_argument_types[k_ArgumentSlots];
    int32_t m_return_type = 2;
    CExtensionPackage* m_package = nullptr;
};

class CExtensionFile {
public:
    CExtensionFile();
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    // Texts unset, kind 0, every function destroyed.
    void Clear();
    // The letters after the last "." decide whether the file is a library ("knl": a script file).
    const char* GetFileName() const { return m_file_name; }
    void SetFileName(const char* name);
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const char* GetInitFunction() const { return m_init; }
    void SetInitFunction(const char* name);
    const char* GetFinalFunction() const { return m_final; }
    void SetFinalFunction(const char* name);

    void SetFunctionCount(int32_t count);
    int32_t GetFunctionCount() const { return m_function_count; }
    // Null outside 0..count-1.
    CExtensionFunction* GetFunction(int32_t index) const;

private:
    char* m_file_name = nullptr;
    char* m_init = nullptr;
    char* m_final = nullptr;
    int32_t m_kind = 0;
    CExtensionFunction** m_functions = nullptr;
    int32_t m_function_capacity = 0;
    int32_t m_function_count = 0;
};

class CExtensionOption {
public:
    CExtensionOption() = default;
    virtual ~CExtensionOption();
    CExtensionOption(const CExtensionOption&) = delete;
    CExtensionOption& operator=(const CExtensionOption&) = delete;

    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    // The value as Base64 text, as the data file stores it.
    const char* GetValue() const { return m_value; }
    void SetValue(const char* value);
    // 0 boolean, 1 number, 2 string.
    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }

private:
    char* m_name = nullptr;
    char* m_value = nullptr;
    int32_t m_type = 0;
};

class CExtensionPackage {
public:
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    // Name and class name unset, a fresh "temp%d" folder name, every file destroyed; the
    // options stay as they are.
    void Clear();
    const char* GetName() const { return m_name; }
    void SetName(const char* name);
    const char* GetVersion() const { return m_version; }
    void SetVersion(const char* version);
    // "temp" and a random number below 999 until the loader sets it.
    const char* GetFolderName() const { return m_folder; }
    void SetFolderName(const char* name);
    void SetClassName(const char* name);

    void SetFileCount(int32_t count);
    int32_t GetFileCount() const { return m_file_count; }
    CExtensionFile* GetFile(int32_t index) const;
    void SetOptionCount(int32_t count);
    int32_t GetOptionCount() const { return m_option_count; }
    CExtensionOption* GetOption(int32_t index) const;

    // The first function named name (byte-wise), files in order and each file's functions in
    // order; null when none.
    CExtensionFunction* FindFunction(const char* name) const;
    // The first option named name; null when none.
    CExtensionOption* FindOption(const char* name) const;

private:
    char* m_name = nullptr;
    char* m_version = nullptr;
    char* m_folder = nullptr;
    char* m_class_name = nullptr;
    CExtensionFile** m_files = nullptr;
    int32_t m_file_capacity = 0;
    int32_t m_file_count = 0;
    CExtensionOption** m_options = nullptr;
    int32_t m_option_capacity = 0;
    int32_t m_option_count = 0;
};
