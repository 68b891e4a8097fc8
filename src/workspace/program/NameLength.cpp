/*
 * Measures names and paths in the unit the system counts and reports the first one over its limit.
 * For each path lengthProblem checks the components past the existing folder, then the whole path,
 * so a long component is reported before the long path it causes.
 */
#include "workspace/program/NameLength.h"

#include "workspace/files/Paths.h"
#include "workspace/files/Utf8.h"
#include "workspace/messages/Message.h"

namespace orvelin {

std::size_t nameUnits(std::string_view text, const NameLimits& limits) {
    if (!limits.utf16)
        return text.size();
    std::size_t units = 0;
    while (!text.empty()) {
        const Utf8Char c = readUtf8Char(text);
        // Code points from 0x10000 up take a surrogate pair in UTF-16: U+00E9 counts 1, U+1F600
        // counts 2.
        units += c.code >= 0x10000 ? 2 : 1;
        text.remove_prefix(c.length);
    }
    return units;
}

std::optional<std::string> lengthProblem(const std::vector<MadePath>& paths,
                                         std::string_view existing, const NameLimits& limits,
                                         PathRules rules) {
    const auto measure = [&](std::size_t n, std::size_t max) {
        return messageText(limits.utf16 ? Msg::LengthInCharacters : Msg::LengthInBytes,
                           std::to_string(n), std::to_string(max));
    };
    for (const MadePath& made : paths) {
        std::string_view rest = made.path;
        // What remains usually begins with a separator, which gives an empty component of length 0
        // that passes any limit.
        if (!existing.empty() && rest.substr(0, existing.size()) == existing)
            rest.remove_prefix(existing.size());
        std::size_t start = 0;
        while (start <= rest.size()) {
            std::size_t end = start;
            while (end < rest.size() && !isSeparator(rest[end], rules))
                ++end;
            const std::string_view component = rest.substr(start, end - start);
            if (const std::size_t n = nameUnits(component, limits); n > limits.component)
                return messageText(Msg::NameTooLongForFileSystem, component,
                                   measure(n, limits.component));
            start = end + 1;
        }
        const std::size_t max = made.folder ? limits.folderPath : limits.filePath;
        // The whole path is measured with the existing part included.
        if (const std::size_t n = nameUnits(made.path, limits); n > max)
            return messageText(Msg::PathTooLongForSystem, quotedPath(made.path), measure(n, max));
    }
    return std::nullopt;
}

} // namespace orvelin
