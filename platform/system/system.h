// Facts about the machine the engine asks the operating system for: its identifier.
#pragma once

#include <string>
#include <vector>

namespace platform::system {

// Where Linux keeps the machine identifier: the systemd file, then the D-Bus one.
const std::vector<std::string>& MachineIdFiles();
// The first non-empty line (surrounding spaces trimmed) of the first of files that has one;
// empty when none does.
std::string ReadMachineId(const std::vector<std::string>& files = MachineIdFiles());

}  // namespace platform::system
