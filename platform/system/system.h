// Facts about the machine the engine asks the operating system for: its identifier, the user's
// locale, the kernel version, whether a network is up; and the opening of a URL in a browser.
#pragma once

#include <string>
#include <vector>

namespace platform::system {

// Where Linux keeps the machine identifier: the systemd file, then the D-Bus one.
const std::vector<std::string>& MachineIdFiles();
// The first non-empty line (surrounding spaces trimmed) of the first of files that has one;
// empty when none does.
std::string ReadMachineId(const std::vector<std::string>& files = MachineIdFiles());

// The language and region of a locale name such as "de_DE.UTF-8" or "pt_BR@euro": the letters
// before "_" and the letters after it up to "." or "@". Either may come back empty ("C", "POSIX").
void SplitLocaleName(const std::string& name, std::string* language, std::string* region);
// The user's locale name: the first non-empty of LC_ALL, LC_MESSAGES and LANG; empty when none is set.
std::string UserLocaleName();
// The kernel's version as major * 65536 + minor; -1 when it cannot be read.
double KernelVersion();
// True when an interface other than the loopback one is up and has an address.
bool NetworkInterfaceUp();
// Hands url to the desktop's opener ("xdg-open", found on PATH) as its one argument, with no
// shell in between. True when the opener reported success, or was still running after about
// 1.5 s (it has started a browser in the foreground); the caller never waits longer than that.
bool OpenUrlInBrowser(const std::string& url);

}  // namespace platform::system
