#include "workspace/platform/OpenPath.h"

namespace orvelin {
namespace {

// xdg-open would read a leading hyphen as the start of an option; "./" keeps such a
// relative path a path.
std::string xdgArgument(const std::string& path) {
    return path.starts_with('-') ? "./" + path : path;
}

} // namespace

void open_path(const std::string& path) {
    requireOpenable(path, OpenedKind::Folder);
    startDetached("xdg-open", {xdgArgument(path)});
}

void open_document(const std::string& path) {
    requireOpenable(path, OpenedKind::Document);
    startDetached("xdg-open", {xdgArgument(path)});
}

void open_url(const std::string& url) {
    startDetached("xdg-open", {xdgArgument(url)});
}

} // namespace orvelin
