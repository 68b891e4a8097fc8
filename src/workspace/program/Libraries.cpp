#include "workspace/program/Libraries.h"

#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\f");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\f") - first + 1);
}

// Reads `name` and `version` from library.properties text: one `key=value` per line
// (LF or CR LF), the key and value trimmed of blanks, lines starting with "#"
// and lines without "=" skipped, a later line overriding an earlier one of the same key.
void readProperties(std::string_view text, ProgramLibrary& library) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = trimmed(line);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "name" && !value.empty())
            library.name = value;
        else if (key == "version")
            library.version = value;
    }
}

} // namespace

std::vector<ProgramLibrary> librariesIn(const std::string& userFolder) {
    std::vector<ProgramLibrary> libraries;
    const fs::path folder = toFsPath(userFolder) / "libraries";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_directory(entryError))
            continue;
        ProgramLibrary library;
        library.folder = fromFsPath(it->path().filename());
        library.name = library.folder;
        try {
            readProperties(readFileBytes(it->path() / "library.properties"), library);
        } catch (const std::exception&) {
            // No readable properties: a library all the same, named by its folder.
        }
        libraries.push_back(std::move(library));
    }
    std::sort(libraries.begin(), libraries.end(),
              [](const ProgramLibrary& a, const ProgramLibrary& b) { return a.folder < b.folder; });
    return libraries;
}

std::vector<ProgramLibrary> programLibraries(const std::string& configFile) {
    std::optional<std::string> user;
    try {
        user = readConfigDirectories(readFileBytes(toFsPath(configFile))).user;
    } catch (const std::exception&) {
        return {};
    }
    if (!user || user->empty())
        return {};
    return librariesIn(*user);
}

} // namespace orvelin
