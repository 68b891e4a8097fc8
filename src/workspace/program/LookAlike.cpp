/*
 * Counts characters as they are displayed and respells a typed name the way existing folders spell
 * it, both on composed forms. existingSpelling takes the name component by component, going down
 * into each folder it matches, and copies the separators unchanged.
 */
#include "workspace/program/LookAlike.h"

#include "workspace/files/FileOps.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {

std::size_t visibleCharacterCount(std::string_view utf8) {
    return characterCount(composedForm(utf8));
}

std::string existingSpelling(const std::string& folder, std::string_view name, PathRules rules) {
    std::string spelled;
    fs::path at = toFsPath(folder);
    bool matching = true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end], rules))
            ++end;
        std::string component(name.substr(start, end - start));
        if (matching) {
            std::error_code ec;
            // An entry of the exact spelling wins, so the folder is listed only when there is
            // none. symlink_status does not follow links: a link whose target is gone still counts
            // as existing.
            if (!component.empty() &&
                !fs::exists(fs::symlink_status(at / toFsPath(component), ec))) {
                const std::string wanted = composedForm(component);
                std::string found;
                for (fs::directory_iterator it(at, ec), last; !ec && it != last; it.increment(ec)) {
                    const std::string entry = fromFsPath(it->path().filename());
                    if (composedForm(entry) == wanted) {
                        found = entry;
                        break;
                    }
                }
                // A folder that cannot be listed ends the matching too.
                if (found.empty())
                    matching = false;
                else
                    component = found;
            }
            at /= toFsPath(component);
        }
        spelled += component;
        if (end == name.size())
            break;
        spelled += name[end];
        start = end + 1;
    }
    return spelled;
}

} // namespace orvelin
