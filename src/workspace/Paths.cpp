/*
 * Works on paths as text, without consulting the disk, under the POSIX or Windows rules the caller
 * passes. Normalising goes through one pair of helpers: parse cuts a path into a prefix and its
 * components, and assemble puts them back with the wanted separator. nativeForm does just that,
 * while absoluteNormalised first joins a relative path to cwd and resolves ".." between the two.
 * Joining and splitting work directly on the text and leave "." and ".." in place.
 */
#include "workspace/Paths.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvelin {
namespace {

bool isDriveLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Splits a Windows path into its drive ("C:", or "\\server\share" for a network
// path) and the rest.
std::pair<std::string_view, std::string_view> splitDrive(std::string_view p) {
    auto sep = [](char c) { return c == '/' || c == '\\'; };
    if (p.size() >= 2 && isDriveLetter(p[0]) && p[1] == ':')
        return {p.substr(0, 2), p.substr(2)};
    // "\\srv\share\x" splits into "\\srv\share" and "\x". A third leading separator rules a share
    // out. A share's drive is at least three characters long, so callers tell it from "C:" by a
    // size above 2.
    if (p.size() >= 3 && sep(p[0]) && sep(p[1]) && !sep(p[2])) {
        // \\server\share: the drive runs to the separator after the share name.
        std::size_t i = 2;
        while (i < p.size() && !sep(p[i]))
            ++i;
        if (i < p.size()) {
            ++i;
            while (i < p.size() && !sep(p[i]))
                ++i;
        }
        return {p.substr(0, i), p.substr(i)};
    }
    return {std::string_view{}, p};
}

struct Parsed {
    std::string prefix; // drive and/or root, already in the output separator
    bool rooted = false;
    // These are views into the text given to parse, which must outlive the Parsed.
    std::vector<std::string_view> parts; // without empty and "." components
};

Parsed parse(std::string_view path, PathRules rules, char outSep) {
    Parsed r;
    std::string_view rest = path;
    if (rules == PathRules::Windows) {
        auto [drive, tail] = splitDrive(path);
        std::string d(drive);
        std::replace(d.begin(), d.end(), '/', '\\');
        if (outSep == '/')
            std::replace(d.begin(), d.end(), '\\', '/');
        r.prefix = d;
        rest = tail;
        if (!rest.empty() && isSeparator(rest.front(), rules)) {
            r.rooted = true;
            r.prefix += outSep;
        } else if (drive.size() > 2) {
            r.rooted = true; // a network share is always rooted
        }
    } else {
        std::size_t lead = 0;
        while (lead < rest.size() && rest[lead] == '/')
            ++lead;
        // POSIX lets exactly two leading slashes have a meaning of their own, so "//a" keeps both
        // while "///a" becomes "/a".
        if (lead == 2)
            r.prefix = "//";
        else if (lead > 0)
            r.prefix = "/";
        r.rooted = lead > 0;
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

std::string assemble(const Parsed& p, char sep) {
    std::string out = p.prefix;
    for (std::size_t k = 0; k < p.parts.size(); ++k) {
        // The rooted test keeps "C:x", relative to the drive's current folder, from becoming
        // "C:\x"; the test on the last character avoids doubling a root's separator.
        if (k > 0 || (!out.empty() && out.back() != sep && p.rooted))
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
    if (rules == PathRules::Posix)
        return !path.empty() && path.front() == '/';
    auto [drive, rest] = splitDrive(path);
    if (drive.size() > 2)
        return true;
    // "C:x" and "\x" are not absolute: the first still depends on the drive's current folder, the
    // second on the current drive.
    return !drive.empty() && !rest.empty() && isSeparator(rest.front(), rules);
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
    auto [aDrive, aRest] = splitDrive(a);
    auto [bDrive, bRest] = splitDrive(b);
    std::string drive(aDrive);
    std::string rest(aRest);
    auto lower = [](std::string_view s) {
        std::string l(s);
        for (char& c : l)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    };
    if (!bRest.empty() && isSeparator(bRest.front(), rules)) {
        // b is rooted: it replaces a's path, and a's drive unless b names its own.
        if (!bDrive.empty() || drive.empty())
            drive = std::string(bDrive);
        rest = std::string(bRest);
    } else if (!bDrive.empty() && lower(bDrive) != lower(drive)) {
        // A relative path on another drive cannot continue a's, so a is dropped: "C:\a" with "D:b"
        // gives "D:b".
        drive = std::string(bDrive);
        rest = std::string(bRest);
    } else {
        // Same drive, letter case aside: the paths are joined and b's spelling is kept, so "c:\a"
        // with "C:b" gives "C:\a\b".
        if (!bDrive.empty())
            drive = std::string(bDrive);
        if (!rest.empty() && !isSeparator(rest.back(), rules))
            rest += '\\';
        rest += bRest;
    }
    // A relative part after a network share still needs its separator.
    if (!rest.empty() && !isSeparator(rest.front(), rules) && !drive.empty() &&
        drive.back() != ':')
        return drive + '\\' + rest;
    return drive + rest;
}

std::string joinSlash(std::string_view a, std::string_view b, PathRules rules) {
    return slashForm(joinPath(a, b, rules));
}

std::string lastComponent(std::string_view path, PathRules rules) {
    std::size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1], rules))
        --i;
    // A path that ends in a separator gives an empty name.
    return std::string(path.substr(i));
}

std::string folderPart(std::string_view path, PathRules rules) {
    std::size_t i = path.size();
    while (i > 0 && !isSeparator(path[i - 1], rules))
        --i;
    // Without a separator the folder is empty, except that "C:x" still lies in "C:".
    if (i == 0)
        return rules == PathRules::Windows && path.size() >= 2 && path[1] == ':'
                   ? std::string(path.substr(0, 2))
                   : std::string();
    std::string_view head = path.substr(0, i);
    // Drop the trailing separators, but keep a root ("/", "C:/", "//").
    std::size_t end = head.size();
    while (end > 0 && isSeparator(head[end - 1], rules))
        --end;
    // "/a" gives "/" and "C:\a" gives "C:\", since cutting the separator there would leave
    // nothing, or a drive-relative "C:". Elsewhere it goes: "/a/b" gives "/a".
    bool onlyRoot = end == 0 || (rules == PathRules::Windows && end == 2 && head[1] == ':');
    if (onlyRoot)
        return std::string(head);
    return std::string(head.substr(0, end));
}

std::string nativeForm(std::string_view path, PathRules rules) {
    char sep = rules == PathRules::Windows ? '\\' : '/';
    return assemble(parse(path, rules, sep), sep);
}

std::string absoluteNormalised(std::string_view path, std::string_view cwd, PathRules rules) {
    // full has to stay alive to the end of the function, because the components of p point into
    // it.
    std::string full = isAbsolute(path, rules) ? std::string(path) : joinPath(cwd, path, rules);
    Parsed p = parse(full, rules, '/');
    std::vector<std::string_view> resolved;
    for (std::string_view part : p.parts) {
        if (part == "..") {
            // A ".." removes the component before it; at a root it is dropped, so "/a/../../b"
            // gives "/b". A path still relative, because cwd was, keeps its leading "..". Links
            // are not followed, so the result can differ from where the disk would lead.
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

std::size_t characterCount(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes,
        // counts once. A separate combining accent counts as a character of its own.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace orvelin
