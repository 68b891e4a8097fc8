#pragma once
// The user's own folders, as the system names them. On Windows the environment is read
// in wide form: the ANSI copy of a user name with accents the code page lacks is a path
// that does not exist.

#include <string>

namespace orvelin {

// The user's home folder (UTF-8, native form): HOME on Linux; on Windows USERPROFILE,
// or the profile's known folder when it is not set. "" when none is known.
std::string userHomeFolder();

} // namespace orvelin
