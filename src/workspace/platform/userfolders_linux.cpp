#include "workspace/platform/UserFolders.h"

#include <cstdlib>

namespace orvelin {

std::string userHomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string orvelinStateFolder() {
    // Only an absolute XDG_STATE_HOME counts, as the base directory rules say.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/orvelin";
    const std::string home = userHomeFolder();
    return home.empty() ? std::string() : home + "/.local/state/orvelin";
}

} // namespace orvelin
