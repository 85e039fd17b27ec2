// The machine identifier read from the files Linux keeps it in.
#include "platform/system/system.h"

#include <fstream>

namespace platform::system {

const std::vector<std::string>& MachineIdFiles()
{
    static const std::vector<std::string> files = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    return files;
}

std::string ReadMachineId(const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const size_t first = line.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) continue;
            const size_t last = line.find_last_not_of(" \t\r\n");
            return line.substr(first, last - first + 1);
        }
    }
    return {};
}

}  // namespace platform::system
