#include "workspace/platform/UserFolders.h"

#include <cstdlib>

namespace orvelin {

std::string userHomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

} // namespace orvelin
