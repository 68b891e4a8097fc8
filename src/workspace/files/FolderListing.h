#pragma once
// The sub-folders of a folder: the board versions of the board-versions folder, the
// programs of the applications folder.

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvelin {

// Names of the entries of folder that, joined to folder, are folders (a link leading to
// a folder counts; files do not), in the order the system lists them. Sets ec, and
// returns what was read, when the folder cannot be listed.
std::vector<std::string> subFolderNames(std::string_view folder, std::error_code& ec);

// The programs of an applications folder, as the name field offers them: its
// sub-folders, in the order the system lists them. Empty when the folder cannot be
// listed: the offer is a convenience, never an error.
std::vector<std::string> programNames(std::string_view repertApplis);

} // namespace orvelin
