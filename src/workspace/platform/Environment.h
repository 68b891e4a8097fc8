#pragma once
// This process's environment, as the programs it starts inherit it.

#include <string>
#include <utility>
#include <vector>

namespace orvelin {

// Variables as name and value (UTF-8), in the order the system holds them.
using EnvironmentEntries = std::vector<std::pair<std::string, std::string>>;

// Every variable of this process's environment: on Windows its wide block (names
// starting with "=", the shell's per-drive folders, left out), elsewhere environ. A
// variable's name ends at its first "=". Never throws.
EnvironmentEntries processEnvironment();

} // namespace orvelin
