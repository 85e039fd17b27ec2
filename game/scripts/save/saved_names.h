// Names of the saved records' keys, shared by the writer and the loader: a table of names turned
// into variable slots once, so a record can be built and read back key by key.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/script/knl/knl.h"

namespace saves {

// Variable slots for a list of names, in the list's order.
class Names {
public:
    Names(std::initializer_list<const char*> names)
    {
        for (const char* n : names) m_vars.push_back(std::make_unique<knl::Var>(n));
    }
    auto begin() const { return m_vars.begin(); }
    auto end() const { return m_vars.end(); }
    size_t size() const { return m_vars.size(); }

private:
    std::vector<std::unique_ptr<knl::Var>> m_vars;
};

} // namespace saves
