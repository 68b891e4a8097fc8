#pragma once
// The IDE's YAML configuration as text: read, and rewritten for a program. Nothing here
// writes a file: the program's copy and its publication over the IDE's own file are
// effects of the change engine (change/Change.h).

#include "workspace/yaml/ConfigError.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// The rewritten text of a configuration: `directories` -> `data` and `user` set, every
// other entry kept with its value and type. Throws ConfigError.
std::string rewriteConfigText(std::string_view yaml, std::string_view dataDir,
                              std::string_view userDir, std::string_view lineEnd);

// The two directories of a configuration, read as the rewrite reads it: nothing for an
// entry that is missing or null.
struct ConfigDirectories {
    std::optional<std::string> data;
    std::optional<std::string> user;
};

// Reads a configuration as the rewrite does, and refuses what the rewrite refuses.
// Throws ConfigError.
ConfigDirectories readConfigDirectories(std::string_view yaml);

// The rewritten text of a configuration with only the entries given set, every other
// entry kept. Throws ConfigError.
std::string rewriteSomeDirectories(std::string_view yaml, const ConfigDirectories& changes,
                                   std::string_view lineEnd);

} // namespace orvelin
