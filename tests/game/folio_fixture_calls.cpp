// Calls into the text library's fixture game that a test expects to succeed (see
// folio_fixture.h).
#include <gtest/gtest.h>

#include "tests/game/folio_fixture.h"

namespace folio_fixture {

knl::Value Call(scenario::Scenario& s, const std::string& name, const std::vector<knl::Value>& args)
{
    const scenario::Answer a = s.call(name, args);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

knl::Value CallMethod(scenario::Scenario& s, const knl::Value& target, const std::string& name,
                      const std::vector<knl::Value>& args)
{
    std::vector<knl::Value> all{target, knl::Value(name)};
    all.insert(all.end(), args.begin(), args.end());
    return Call(s, "fx_call_method", all);
}

knl::Value Global(scenario::Scenario& s, const std::string& name)
{
    const scenario::Answer a = s.global(name);
    EXPECT_TRUE(a.ok) << name << ": " << a.error;
    return a.value;
}

knl::Value Member(scenario::Scenario& s, const knl::Value& target, const std::string& name)
{
    return Call(s, "variable_struct_get", {target, knl::Value(name)});
}

} // namespace folio_fixture
