// The rows of the misc group that other areas supply (extensions, the window, GIF recording,
// the clipboard). The misc registrar places each where its order puts it.
#include "engine/script/builtin_rows_lists.h"

#include <iterator>

namespace {

constexpr BuiltinRow k_misc_supplied[] = {
    {"external_define", -1}, {"external_call", -1}, {"external_free", 1}, {"window_handle", 0},
    {"window_device", 0}, {"gif_add_surface", 3}, {"gif_save", 2}, {"gif_save_buffer", 1}, {"gif_open", -1},
    {"clipboard_has_text", 0}, {"clipboard_set_text", 1}, {"clipboard_get_text", 0}, {"extension_exists", 1},
    {"extension_get_version", 1}, {"extension_get_options", 1}, {"extension_get_option_count", 1},
    {"extension_get_option_names", 1}, {"extension_get_option_value", 2},
};

}  // namespace

BuiltinRowList BuiltinRows_MiscSupplied() { return {k_misc_supplied, int32_t(std::size(k_misc_supplied))}; }
