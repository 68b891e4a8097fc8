#include "workspace/files/Paths.h"

#include "workspace/files/NameCase.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <vector>

namespace orvelin {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string asciiLower(std::string_view s) {
    std::string l(s);
    for (char& c : l)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return l;
}

// A path cut into its drive ("C:", or "\\server\share" for a network path; Windows
// only), its root (the one separator after the drive, or a leading one) and the rest.
struct Split {
    std::string_view drive;
    std::string_view root;
    std::string_view tail;
};

Split splitRoot(std::string_view p, PathRules rules) {
    auto sep = [rules](char c) { return isSeparator(c, rules); };
    if (rules == PathRules::Posix) {
        if (!p.empty() && p.front() == '/')
            return {{}, p.substr(0, 1), p.substr(1)};
        return {{}, {}, p};
    }
    std::size_t driveEnd = 0;
    if (p.size() >= 2 && isAsciiLetter(p[0]) && p[1] == ':') {
        driveEnd = 2;
    } else if (p.size() >= 3 && sep(p[0]) && sep(p[1]) && !sep(p[2])) {
        // \\server\share: both names must be there for a network drive.
        std::size_t i = 2;
        while (i < p.size() && !sep(p[i]))
            ++i;
        if (i + 1 < p.size() && !sep(p[i + 1])) {
            std::size_t j = i + 1;
            while (j < p.size() && !sep(p[j]))
                ++j;
            driveEnd = j;
        }
    }
    Split s{p.substr(0, driveEnd), {}, p.substr(driveEnd)};
    if (!s.tail.empty() && sep(s.tail.front())) {
        s.root = s.tail.substr(0, 1);
        s.tail = s.tail.substr(1);
    }
    return s;
}

bool isNetworkDrive(std::string_view drive) {
    return drive.size() > 2;
}

// A path taken apart for rewriting: its prefix (drive and root, written with the
// output separator) and its components without empty and "." ones.
struct Parsed {
    std::string prefix;
    bool rooted = false;
    std::vector<std::string_view> parts;
};

Parsed parse(std::string_view path, PathRules rules, char outSep) {
    Parsed r;
    std::string_view rest;
    if (rules == PathRules::Windows) {
        Split s = splitRoot(path, rules);
        r.prefix = std::string(s.drive);
        std::replace(r.prefix.begin(), r.prefix.end(), '/', outSep);
        std::replace(r.prefix.begin(), r.prefix.end(), '\\', outSep);
        // A network share is always rooted, and is written with its root.
        r.rooted = !s.root.empty() || isNetworkDrive(s.drive);
        if (r.rooted)
            r.prefix += outSep;
        rest = s.tail;
    } else {
        std::size_t lead = 0;
        while (lead < path.size() && path[lead] == '/')
            ++lead;
        // Exactly two leading "/" have a meaning of their own and stay; more collapse.
        r.prefix = lead == 2 ? "//" : lead > 0 ? "/" : "";
        r.rooted = lead > 0;
        rest = path.substr(lead);
    }
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !isSeparator(rest[j], rules))
            ++j;
        std::string_view part = rest.substr(i, j - i);
        if (!part.empty() && part != ".")
            r.parts.push_back(part);
        i = j + 1;
    }
    return r;
}

// The prefix is empty, ends with a separator, or is a bare drive ("C:"): the first
// component follows it directly.
std::string assemble(const Parsed& p, char sep) {
    std::string out = p.prefix;
    for (std::size_t k = 0; k < p.parts.size(); ++k) {
        if (k > 0)
            out += sep;
        out += p.parts[k];
    }
    if (out.empty())
        return ".";
    return out;
}

} // namespace

bool isSeparator(char c, PathRules rules) {
    return c == '/' || (rules == PathRules::Windows && c == '\\');
}

std::string slashForm(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool isAbsolute(std::string_view path, PathRules rules) {
    Split s = splitRoot(path, rules);
    if (rules == PathRules::Posix)
        return !s.root.empty();
    return isNetworkDrive(s.drive) || (!s.drive.empty() && !s.root.empty());
}

std::string joinPath(std::string_view a, std::string_view b, PathRules rules) {
    if (rules == PathRules::Posix) {
        if (!b.empty() && b.front() == '/')
            return std::string(b);
        std::string out(a);
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += b;
        return out;
    }
    const Split sa = splitRoot(a, rules);
    const Split sb = splitRoot(b, rules);
    std::string drive(sa.drive), root(sa.root), rest(sa.tail);
    bool append = true;
    if (!sb.root.empty()) {
        // b is rooted: it replaces a's path, and a's drive too when it names one.
        if (!sb.drive.empty() || drive.empty())
            drive = std::string(sb.drive);
        root = std::string(sb.root);
        rest = std::string(sb.tail);
        append = false;
    } else if (!sb.drive.empty() && sb.drive != drive) {
        if (asciiLower(sb.drive) != asciiLower(drive)) {
            // Another drive: a is left out entirely.
            drive = std::string(sb.drive);
            root.clear();
            rest = std::string(sb.tail);
            append = false;
        } else {
            drive = std::string(sb.drive);
        }
    }
    if (append) {
        if (!rest.empty() && !isSeparator(rest.back(), rules))
            rest += '\\';
        rest += sb.tail;
    }
    // A relative part after a network share still needs its separator.
    if (!rest.empty() && root.empty() && isNetworkDrive(drive) && !isSeparator(drive.back(), rules))
        return drive + '\\' + rest;
    return drive + root + rest;
}

std::string joinSlash(std::string_view a, std::string_view b, PathRules rules) {
    return slashForm(joinPath(a, b, rules));
}

std::string lastComponent(std::string_view path, PathRules rules) {
    std::size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1], rules))
        --i;
    return std::string(path.substr(i));
}

std::string folderPart(std::string_view path, PathRules rules) {
    const Split s = splitRoot(path, rules);
    std::string_view head = s.tail;
    std::size_t i = head.size();
    while (i > 0 && !isSeparator(head[i - 1], rules))
        --i;
    head = head.substr(0, i);
    // Trailing separators go, except those of a root made only of separators ("//").
    std::size_t end = head.size();
    while (end > 0 && isSeparator(head[end - 1], rules))
        --end;
    if (end > 0 || !s.drive.empty() || s.root.empty())
        head = head.substr(0, end);
    return std::string(s.drive) + std::string(s.root) + std::string(head);
}

std::string nativeForm(std::string_view path, PathRules rules) {
    char sep = rules == PathRules::Windows ? '\\' : '/';
    return assemble(parse(path, rules, sep), sep);
}

std::string shownForm(std::string_view path, PathRules rules) {
    std::string s(path);
    if (rules == PathRules::Windows)
        std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string shownPath(std::string_view path) {
    return shownForm(path, hostRules());
}

std::string quotedPath(std::string_view path) {
    return messageText(Msg::QuotedPath, shownPath(path));
}

std::string quotedPaths(const std::vector<std::string>& paths) {
    std::string out;
    for (const std::string& path : paths)
        out += (out.empty() ? "" : " ") + quotedPath(path);
    return out;
}

std::string absoluteNormalised(std::string_view path, std::string_view cwd, PathRules rules) {
    std::string full = isAbsolute(path, rules) ? std::string(path) : joinPath(cwd, path, rules);
    Parsed p = parse(full, rules, '/');
    std::vector<std::string_view> resolved;
    for (std::string_view part : p.parts) {
        if (part == "..") {
            if (!resolved.empty() && resolved.back() != "..")
                resolved.pop_back();
            else if (!p.rooted)
                resolved.push_back(part);
        } else {
            resolved.push_back(part);
        }
    }
    p.parts = std::move(resolved);
    return slashForm(assemble(p, '/'));
}

std::optional<std::string> relativeInside(std::string_view inner, std::string_view outer,
                                          std::string_view cwd, PathRules rules) {
    const std::string in = absoluteNormalised(inner, cwd, rules);
    std::string out = absoluteNormalised(outer, cwd, rules);
    if (!out.ends_with('/'))
        out += '/';
    // Both are in "/"-form without doubled separators: inner lies inside outer when it
    // begins with outer and a separator, and goes on after them.
    if (in.size() <= out.size() || !samePathText(in.substr(0, out.size()), out, rules))
        return std::nullopt;
    return in.substr(out.size());
}

std::string foldCase(std::string_view path, PathRules rules) {
    return rules == PathRules::Windows ? asciiLower(path) : std::string(path);
}

bool samePathText(std::string_view a, std::string_view b, PathRules rules) {
    return rules == PathRules::Windows ? sameIgnoringCase(a, b) : a == b;
}

std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace orvelin
