#pragma once
// The IDE's YAML configuration as text: read, and rewritten for a program. Nothing here
// writes a file: the program's copy and its publication over the IDE's own file are
// effects of the change engine (change/Change.h).

#include "workspace/yaml/ConfigError.h"
#include "workspace/yaml/Document.h"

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

// A configuration read once for a step: its bytes as they were read, and their
// document, parsed once. Every check and the rewrite of a step work from it, so that a
// file of a megabyte is neither read nor parsed twice; the engine compares the bytes on
// disk with bytes() before it writes over the file.
class ParsedConfig {
public:
    // Reads bytes as the rewrite does, and refuses what the rewrite refuses. Throws
    // ConfigError.
    explicit ParsedConfig(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    const ConfigDirectories& directories() const { return directories_; }

    // What rewriteSomeDirectories(bytes(), changes, lineEnd) returns, written from the
    // document parsed once (which is as it was afterwards, for the next rewrite).
    // Throws ConfigError.
    std::string rewritten(const ConfigDirectories& changes, std::string_view lineEnd);

private:
    std::string bytes_;
    yaml::Document doc_;
    ConfigDirectories directories_;
};

// For tests only. From this call on, counts the configuration texts parsed (by
// ParsedConfig and every function above); reading the count is all a step pays.
void countConfigParses();
int configParsesCounted();

} // namespace orvelin
