#pragma once
// The IDE's YAML configuration: the program's copy, its rewrite, and its publication
// back over the IDE's own file. Every write replaces its target in one step.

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

// Copies yamlFile (contents and permission bits) into programFolder under yamlName.
void makeProgramCopy(const std::string& yamlFile, const std::string& programFolder,
                     const std::string& yamlName);

// Rewrites file in place (atomically). Throws ConfigError or FileError; the file is
// then unchanged.
void rewriteConfigFile(const std::string& file, const std::string& dataDir,
                       const std::string& userDir);

// Copies file into the folder yamlPath under its own name: a file already there keeps
// its permission bits, a new one takes file's. Fails when yamlPath is not an existing
// folder.
void publishConfig(const std::string& file, const std::string& yamlPath);

} // namespace orvelin
