// __input_gamepad_guid_parse, a function of the script file __input_system (which binds its
// global name): a gamepad GUID's vendor and product ids, cut from the text as they stand.
#include "game/scripts/input/input_library.h"

using namespace knl;
using namespace input;

// __input_gamepad_guid_parse(guid, legacy layout, quiet): {vendor, product}, both the empty
// text for a GUID of zeros or one that does not fit the standard layout. The legacy layout
// takes the first eight characters untested; the standard one needs "0000" at 5-8, 13-16 and
// 21-24 and takes 9-12 and 17-20.
KNL_SCRIPT(__input_gamepad_guid_parse)
{
    const Value guid = f.arg(0);
    const bool legacy = f.arg(1).truthy(), quiet = f.arg(2).truthy();
    const auto result = [&](const Value& vendor, const Value& product) {
        return f.ret(Struct({{m_vendor, vendor}, {m_product, product}}));
    };
    const auto part = [&](int from) { return string_copy(guid, from, 4); };
    if (guid == Value("00000000000000000000000000000000")) {
        if (!quiet) input_trace("Warning! GUID was empty");
        return result("", "");
    }
    if (legacy) return result(part(1), part(5));
    if (part(5) == Value("0000") && part(13) == Value("0000") && part(21) == Value("0000")) {
        const Value driver = part(1);
        if (!quiet && driver != Value("0300") && driver != Value("0500"))
            input_trace("Warning! GUID \"", guid, "\" driver ID does not match expected (Found \"", driver,
                        "\", expect either 0300 or 0500)");
        return result(part(9), part(17));
    }
    if (!quiet) input_trace("Warning! GUID \"", guid, "\" does not fit expected pattern. VID+PID cannot be extracted");
    return result("", "");
}
