/*
 * Trims the deletion mark off a process's executable link; the result still points into the
 * caller's text.
 */
#include "workspace/platform/RunningIde.h"

namespace orvelin {

std::string_view exeLinkTarget(std::string_view link) {
    constexpr std::string_view deleted = " (deleted)";
    if (link.size() > deleted.size() && link.substr(link.size() - deleted.size()) == deleted)
        link.remove_suffix(deleted.size());
    return link;
}

} // namespace orvelin
