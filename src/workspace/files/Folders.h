#pragma once
// Making a folder with the folders above it.

#include "workspace/files/Journal.h"

#include <string>

namespace orvelin {

// Makes folder with any missing parents; an existing folder is accepted. Throws
// FileError (French description) when it cannot be made or something else is there.
// Each folder it makes is recorded in log, when given, parents first.
void makeFolders(const std::string& folder, Journal* log = nullptr);

} // namespace orvelin
