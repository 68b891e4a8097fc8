#pragma once
// The two entries of the IDE configuration that a program owns.

#include "workspace/yaml/Document.h"

#include <string_view>

namespace orvelin::yaml {

// Sets `directories` -> `data` and `directories` -> `user` of a configuration, adding
// them when missing. Throws ConfigError when the root is not a mapping or has no
// mapping `directories`.
void setDirectories(Document& doc, std::string_view dataDir, std::string_view userDir);

} // namespace orvelin::yaml
