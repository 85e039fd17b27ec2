// The extension package containers: owned texts, owned child arrays sized by count setters.
#include "engine/extension/extension_containers.h"

#include <cstdio>
#include <cstring>

#include "engine/core/memory_manager.h"
#include "engine/core/random.h"

namespace {

void replace_text(char** slot, const char* text)
{
    char* copy = MemoryManager_DupString(text);
    if (*slot != nullptr) KNL_FREE(*slot);
    *slot = copy;
}

void release_text(char** slot)
{
    if (*slot != nullptr) KNL_FREE(*slot);
    *slot = nullptr;
}

// One count setter for files, functions and options: children past the new count are
// destroyed, the pointer array takes exactly the new count, new slots get fresh children.
template <typename Child, typename Make>
void set_child_count(Child**& children, int32_t& capacity, int32_t& count, int32_t wanted, Make make)
{
    if (wanted < 0) wanted = 0;
    for (int32_t i = wanted; i < count; ++i) {
        delete children[i];
        children[i] = nullptr;
    }
    if (wanted == 0) {
        if (children != nullptr) KNL_FREE(children);
        children = nullptr;
    } else {
        children = static_cast<Child**>(KNL_REALLOC(children, uint64_t(wanted) * sizeof(Child*)));
    }
    capacity = wanted;
    for (int32_t i = count; i < wanted; ++i) children[i] = make();
    count = wanted;
}

template <typename Child>
Child* child_at(Child* const* children, int32_t count, int32_t index)
{
    return index >= 0 && index < count ? children[index] : nullptr;
}

bool same_name(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

// ---- functions ----

CExtensionFunction::CExtensionFunction()
{
    for (int32_t& t : m_argument_types) t = 2;
}

CExtensionFunction::~CExtensionFunction()
{
    release_text(&m_name);
    release_text(&m_external_name);
}

void CExtensionFunction::SetName(const char* name) { replace_text(&m_name, name); }
void CExtensionFunction::SetExternalName(const char* name) { replace_text(&m_external_name, name); }

int32_t CExtensionFunction::GetArgumentType(int32_t index) const
{
    return index >= 0 && index < k_ArgumentSlots ? m_argument_types[index] : 2;
}

void CExtensionFunction::SetArgumentType(int32_t index, int32_t type)
{
    if (index >= 0 && index < k_ArgumentSlots) m_argument_types[index] = type;
}

// ---- files ----

CExtensionFile::CExtensionFile() { Clear(); }

CExtensionFile::~CExtensionFile()
{
    Clear();
}

void CExtensionFile::Clear()
{
    release_text(&m_file_name);
    release_text(&m_init);
    release_text(&m_final);
    m_kind = 0;
    SetFunctionCount(0);
}

void CExtensionFile::SetFileName(const char* name) { replace_text(&m_file_name, name); }
void CExtensionFile::SetInitFunction(const char* name) { replace_text(&m_init, name); }
void CExtensionFile::SetFinalFunction(const char* name) { replace_text(&m_final, name); }

void CExtensionFile::SetFunctionCount(int32_t count)
{
    set_child_count(m_functions, m_function_capacity, m_function_count, count,
                    [] { return new CExtensionFunction(); });
}

CExtensionFunction* CExtensionFile::GetFunction(int32_t index) const
{
    return child_at(m_functions, m_function_count, index);
}

// ---- options ----

CExtensionOption::~CExtensionOption()
{
    release_text(&m_name);
    release_text(&m_value);
}

void CExtensionOption::SetName(const char* name) { replace_text(&m_name, name); }
void CExtensionOption::SetValue(const char* value) { replace_text(&m_value, value); }

// ---- packages ----

CExtensionPackage::CExtensionPackage() { Clear(); }

CExtensionPackage::~CExtensionPackage()
{
    SetFileCount(0);
    SetOptionCount(0);
    release_text(&m_name);
    release_text(&m_version);
    release_text(&m_folder);
    release_text(&m_class_name);
}

void CExtensionPackage::Clear()
{
    release_text(&m_name);
    release_text(&m_class_name);
    char folder[32];
    std::snprintf(folder, sizeof folder, "temp%d", int(Random_Below(999)));
    replace_text(&m_folder, folder);
    SetFileCount(0);
}

void CExtensionPackage::SetName(const char* name) { replace_text(&m_name, name); }
void CExtensionPackage::SetVersion(const char* version) { replace_text(&m_version, version); }
void CExtensionPackage::SetFolderName(const char* name) { replace_text(&m_folder, name); }
void CExtensionPackage::SetClassName(const char* name) { replace_text(&m_class_name, name); }

void CExtensionPackage::SetFileCount(int32_t count)
{
    set_child_count(m_files, m_file_capacity, m_file_count, count, [] { return new CExtensionFile(); });
}

CExtensionFile* CExtensionPackage::GetFile(int32_t index) const { return child_at(m_files, m_file_count, index); }

void CExtensionPackage::SetOptionCount(int32_t count)
{
    set_child_count(m_options, m_option_capacity, m_option_count, count, [] { return new CExtensionOption(); });
}

CExtensionOption* CExtensionPackage::GetOption(int32_t index) const
{
    return child_at(m_options, m_option_count, index);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const
{
    for (int32_t f = 0; f < m_file_count; ++f) {
        const CExtensionFile* file = m_files[f];
        for (int32_t i = 0; i < file->GetFunctionCount(); ++i) {
            CExtensionFunction* fn = file->GetFunction(i);
            if (same_name(fn->GetName(), name)) return fn;
        }
    }
    return nullptr;
}

CExtensionOption* CExtensionPackage::FindOption(const char* name) const
{
    for (int32_t i = 0; i < m_option_count; ++i)
        if (same_name(m_options[i]->GetName(), name)) return m_options[i];
    return nullptr;
}
