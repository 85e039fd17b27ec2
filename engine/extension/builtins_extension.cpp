// The extension_* rows of the misc group: thin adapters over the package table.
#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/rvalue.h"
#include "engine/extension/extension_packages.h"
#include "engine/script/builtin_rows.h"

namespace {

void set_undefined(RValue& result)
{
    free_value(&result);
    value_from_undefined(&result);
}

// The package named by argument 0, or null (result undefined) after the count check.
const CExtensionPackage* package_arg(RValue& result, int argc, int wanted, RValue* args, const char* message)
{
    set_undefined(result);
    if (argc != wanted) {
        RaiseError("%s", message);
        return nullptr;
    }
    return Extension_Package(Extension_FindPackage(QJGS(args, 0)));
}

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_undefined(result);
    if (argc != 1) {
        RaiseError("extension_exists() - requires one argument to be passed in");
        return;
    }
    free_value(&result);
    value_from_real(&result, Extension_FindPackage(QJGS(args, 0)) >= 0 ? 1 : 0);
}

void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const CExtensionPackage* p =
        package_arg(result, argc, 1, args, "extension_get_version() - requires one argument to be passed in");
    if (p != nullptr) RValue_InitString(&result, p->GetVersion() ? p->GetVersion() : "");
}

void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const CExtensionPackage* p =
        package_arg(result, argc, 1, args, "extension_get_options() - requires one argument to be passed in");
    if (p == nullptr) return;
    QJObjectBase* options = AllocObject(g_DefaultSlotCount, uint32_t(RValueKind::Undefined), ObjectKind::Struct, false);
    Services().init_plain_struct(options);
    value_from_object(&result, options);
    for (int32_t i = 0; i < p->GetOptionCount(); ++i) {
        const char* name = p->GetOption(i)->GetName() ? p->GetOption(i)->GetName() : "";
        RValue value;
        value_from_undefined(&value);
        Extension_OptionValue(p->GetName(), name, &value);
        options->AddRValue(name, &value, 7);
        free_value(&value);
    }
}

void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const CExtensionPackage* p =
        package_arg(result, argc, 1, args, "extension_get_option_count() - requires one argument to be passed in");
    if (p != nullptr) value_from_real(&result, double(p->GetOptionCount()));
}

void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const CExtensionPackage* p =
        package_arg(result, argc, 1, args, "extension_get_option_names() - requires one argument to be passed in");
    if (p == nullptr) return;
    result.arr = RefArray_Create();
    result.kind = uint32_t(RValueKind::Array);
    result.flags = 0;
    const int32_t n = p->GetOptionCount();
    if (n > 0) RefArray_EnsureLength(result.arr, n);
    for (int32_t i = 0; i < n; ++i) {
        const char* name = p->GetOption(i)->GetName();
        RValue_InitString(&result.arr->m_items[i], name ? name : "");
    }
}

void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    set_undefined(result);
    if (argc != 2) {
        RaiseError("extension_get_option_value() - requires two arguments to be passed in");
        return;
    }
    Extension_OptionValue(QJGS(args, 0), QJGS(args, 1), &result);
}

const BuiltinSupply k_rows[] = {
    {"extension_exists", F_ExtensionExists},
    {"extension_get_version", F_ExtensionGetVersion},
    {"extension_get_options", F_ExtensionGetOptions},
    {"extension_get_option_count", F_ExtensionGetOptionCount},
    {"extension_get_option_names", F_ExtensionGetOptionNames},
    {"extension_get_option_value", F_ExtensionGetOptionValue},
};

}  // namespace

void Extension_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
