// The part of following links that is the same on every system, so that it is built
// and tested on Linux too.

#include "workspace/files/Links.h"

namespace orvelin {

std::string withoutVerbatimPrefix(std::string_view path) {
    constexpr std::string_view unc = "\\\\?\\UNC\\";
    constexpr std::string_view plain = "\\\\?\\";
    if (path.substr(0, unc.size()) == unc)
        return "\\\\" + std::string(path.substr(unc.size()));
    if (path.substr(0, plain.size()) == plain)
        return std::string(path.substr(plain.size()));
    return std::string(path);
}

} // namespace orvelin
