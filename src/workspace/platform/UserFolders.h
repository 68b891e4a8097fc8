#pragma once
// The user's own folders, as the system names them. On Windows the environment is read
// in wide form: the ANSI copy of a user name with accents the code page lacks is a path
// that does not exist.

#include <string>

namespace orvelin {

// The user's home folder (UTF-8, native form): HOME on Linux; on Windows USERPROFILE,
// or the profile's known folder when it is not set. "" when none is known.
std::string userHomeFolder();

// The folder where Orvelin keeps its own state for this user (the change lock and the
// journal of the change under way), UTF-8, native form: on Linux
// $XDG_STATE_HOME/orvelin, by default ~/.local/state/orvelin; on Windows
// %LOCALAPPDATA%\Orvelin. "" when none is known. It may not exist yet.
std::string orvelinStateFolder();

} // namespace orvelin
