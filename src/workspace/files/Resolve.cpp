/*
 * Decides whether two paths lead to one place, or one below the other, by comparing them component
 * by component. Each question is put first to the absolute, normalised texts and, only if the
 * answer is no, to both paths with their links resolved. The working folder is read once per call,
 * so both relative paths start from the same one.
 */
#include "workspace/files/Resolve.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"
#include "workspace/files/Paths.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The components of a "/"-form absolute path.
std::vector<std::string> components(const std::string& path) {
    const std::string& text = path;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The loop drops empty pieces, so the root is put back as a component of its own: "/a/b" gives
    // "/", "a", "b".
    if (!text.empty() && text.front() == '/')
        parts.insert(parts.begin(), "/");
    return parts;
}

} // namespace

std::string resolvedPath(std::string_view path, std::string_view cwd) {
    // Links followed as the system follows them (on Windows also junctions, which
    // MinGW's std::filesystem does not follow).
    const std::string lexical = slashForm(absoluteNormalised(path, cwd, hostRules()));
    // resolveLinks answers in native form; this brings the result back to the "/"-form that
    // components() cuts.
    return slashForm(absoluteNormalised(resolveLinks(lexical), cwd, hostRules()));
}

namespace {

bool insideParts(const std::vector<std::string>& in, const std::vector<std::string>& out,
                 bool strictly) {
    // The size test comes first because the loop reads in[i] for each index of out. Whole
    // components are compared, so "/ab" is not taken to lie inside "/a".
    if (in.size() < out.size() || (strictly && in.size() == out.size()))
        return false;
    // Names compared as the file system compares them (without case on Windows).
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!samePathText(in[i], out[i], hostRules()))
            return false;
    return true;
}

bool sameParts(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() && insideParts(a, b, false);
}

} // namespace

bool samePlace(std::string_view a, std::string_view b) {
    const std::string cwd = currentFolder();
    const PathRules rules = hostRules();
    return sameParts(components(slashForm(absoluteNormalised(a, cwd, rules))),
                     components(slashForm(absoluteNormalised(b, cwd, rules)))) ||
           sameParts(components(resolvedPath(a, cwd)), components(resolvedPath(b, cwd)));
}

bool placeInside(std::string_view inner, std::string_view outer, bool strictly) {
    const std::string cwd = currentFolder();
    const PathRules rules = hostRules();
    return insideParts(components(slashForm(absoluteNormalised(inner, cwd, rules))),
                       components(slashForm(absoluteNormalised(outer, cwd, rules))), strictly) ||
           insideParts(components(resolvedPath(inner, cwd)), components(resolvedPath(outer, cwd)),
                       strictly);
}

} // namespace orvelin
