#pragma once
// The libraries a program has: the IDE installs them into the libraries folder of the
// `user` folder its configuration names (for a program's copy, the program folder),
// each in a folder of its own with a library.properties of `key=value` lines. Read only.

#include <string>
#include <vector>

namespace orvelin {

struct ProgramLibrary {
    std::string folder;  // its folder's name in the libraries folder
    std::string name;    // library.properties' `name`; the folder's name when it has none
    std::string version; // library.properties' `version`; "" when it has none
};

// The libraries in userFolder/libraries: one per folder there (a link to a folder
// counts), sorted by folder name as bytes. A folder without a readable
// library.properties is still a library, named by its folder. Nothing when the
// libraries folder is missing or cannot be listed.
std::vector<ProgramLibrary> librariesIn(const std::string& userFolder);

// The libraries of the `user` folder that the configuration at configFile names
// (directories -> user, read as the rewrite reads it). Nothing when the file cannot
// be read or names no `user` folder.
std::vector<ProgramLibrary> programLibraries(const std::string& configFile);

} // namespace orvelin
