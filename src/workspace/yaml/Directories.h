#pragma once
// The two entries of the IDE configuration that a program owns.

#include "workspace/yaml/Document.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvelin::yaml {

// Sets `directories` -> `data` and `directories` -> `user` of a configuration, adding
// them when missing. Throws ConfigError when the root is not a mapping or has no
// mapping `directories`.
void setDirectories(Document& doc, std::string_view dataDir, std::string_view userDir);

// The mapping `directories` of a configuration. Throws ConfigError as setDirectories.
NodeId directoriesOf(const Document& doc);

// The text of `directories` -> key: a text, or the written form of another scalar;
// nothing when the entry is missing, null, or not a scalar.
std::optional<std::string> directoryText(const Document& doc, std::string_view key);

} // namespace orvelin::yaml
