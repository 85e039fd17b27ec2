// Script file __input_csv_to_array: splits a text into rows of cells (the syntax of the
// controller type and blacklist files).
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// __input_csv_to_array(text, separator = ",", quote = "\""): a new array of rows, each a new
// array of at least one cell. The text is walked as bytes followed by one zero byte; the
// separator and quote are compared by their first character's code.
KNL_SCRIPT(__input_csv_to_array)
{
    Value separator = f.arg(1), quote = f.arg(2);
    if (separator.is_undefined()) separator = ",";
    if (quote.is_undefined()) quote = "\"";
    const std::string text = f.arg(0).text();
    const std::string bytes = text.substr(0, text.find('\0')) + std::string(1, '\0');
    const auto code = [](const Value& v) { return static_cast<unsigned char>(ord(v).to_int()); };
    return f.ret(RowsValue(SplitCells(bytes, code(separator), code(quote), quote.text())));
}

KNL_GLOBAL_SCRIPT(__input_csv_to_array) { Publish(f, csv_to_array); }
