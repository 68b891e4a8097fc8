/*
 * Reads and writes the profiles of a sketch.yaml, builds a profile from what is installed, and
 * reports where a profile's pinned versions and the installed ones differ. Reading goes through a
 * parsed YAML tree. Writing uses that tree only to find positions and then edits the original
 * text, so what lies outside the replaced spans keeps its bytes. buildProfile draws on the
 * installed platforms, their boards.txt and the library index, and its result can be handed to
 * writeProfileText. The functions share no mutable state, and what they refuse is thrown as a
 * ProfileError.
 */
#include "workspace/program/Profile.h"

#include "workspace/files/FileOps.h"
#include "workspace/program/Libraries.h"
#include "workspace/program/Platforms.h"
#include "workspace/yaml/ConfigError.h"
#include "workspace/yaml/Reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

using yaml::Document;
using yaml::Kind;
using yaml::NodeId;

// The result is a view into s, so the text behind s must outlive it. A carriage return counts as a
// blank here, a line feed does not.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\f\r");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\f\r") - first + 1);
}

// The text's lines: where each starts, and where its content ends (before its break).
// Breaks are LF, CR LF and a lone CR, as the YAML reader counts lines.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // content end
    // Equal to end only for a last line without a break; writeProfileText relies on that to see
    // how the file ends.
    std::size_t next = 0; // after the break
};

// "a\r\nb" gives {0, 1, 3} and {3, 4, 4}. A final break does not open another, empty line, and an
// empty text gives no line at all, so code that indexes the result needs a text with content.
std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        Line line;
        line.begin = i;
        while (i < text.size() && text[i] != '\n' && text[i] != '\r')
            ++i;
        line.end = i;
        if (i < text.size()) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                i += 2;
            else
                ++i;
        }
        line.next = i;
        lines.push_back(line);
    }
    return lines;
}

// The first line break of text, if it has one.
std::string_view lineEndOf(std::string_view text) {
    // The first break decides for the whole text. An empty result means there is none, and the
    // caller then uses the line end it was given.
    const auto at = text.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return {};
    if (text[at] == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? std::string_view("\r\n")
                                                             : std::string_view("\r");
    return "\n";
}

// Tells a text that can be treated as a new file from one that must be parsed. The byte-order mark
// is skipped, since it would otherwise pass for content.
bool onlyCommentsOrBlank(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    for (const Line& line : linesOf(text)) {
        const std::string_view content = trimmed(text.substr(line.begin, line.end - line.begin));
        if (!content.empty() && content.front() != '#')
            return false;
    }
    return true;
}

// Does not return, so callers go on to use the node, or the optional they have just tested,
// without an else branch.
[[noreturn]] void badShape(const Document& doc, NodeId node, std::string_view what) {
    throw ProfileError(
        Message{Msg::ProfileBadShape, {std::string(what), std::to_string(doc[node].mark.line)}});
}

// A scalar's text; a mapping or a sequence is refused.
std::string scalarOf(const Document& doc, NodeId node, std::string_view what) {
    if (!doc[node].isScalar())
        badShape(doc, node, what);
    // A key with nothing after it, such as `fqbn:`, reads as empty text and is not an error.
    if (doc[node].kind == Kind::Null)
        return {};
    return std::string(doc[node].text);
}

// "Name (version)": the name and the version in the last parentheses; no parentheses,
// no version.
std::pair<std::string, std::string> nameAndVersion(std::string_view text) {
    text = trimmed(text);
    if (text.ends_with(')')) {
        // The last opening parenthesis counts: "Foo (bar) (1.2.0)" gives "Foo (bar)" and "1.2.0".
        // The length takes off what precedes the version and both parentheses: in "A (1)", 5
        // characters with open at 2, 5 - 2 - 2 leaves 1.
        const auto open = text.rfind('(');
        if (open != std::string_view::npos)
            return {std::string(trimmed(text.substr(0, open))),
                    std::string(trimmed(text.substr(open + 1, text.size() - open - 2)))};
    }
    return {std::string(text), {}};
}

// Turns one entry of `profiles` into a Profile. Fields other than fqbn, platforms and libraries
// are passed over without an error, while a known field of the wrong shape is refused with its
// line.
Profile readProfile(const Document& doc, NodeId key, NodeId value) {
    Profile profile;
    profile.name = scalarOf(doc, key, "profiles");
    // A profile with nothing under its name is accepted and has the name alone.
    if (doc[value].kind == Kind::Null)
        return profile;
    if (doc[value].kind != Kind::Map)
        badShape(doc, value, profile.name);
    const auto& items = doc[value].items;
    // A mapping's items alternate key and value, hence the step of 2; the other loops over
    // mappings here do the same.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const std::string field = scalarOf(doc, items[i], profile.name);
        const NodeId v = items[i + 1];
        if (field == "fqbn") {
            profile.fqbn = scalarOf(doc, v, "fqbn");
        } else if (field == "platforms") {
            if (doc[v].kind == Kind::Null)
                continue;
            if (doc[v].kind != Kind::Seq)
                badShape(doc, v, "platforms");
            for (const NodeId entry : doc[v].items) {
                if (doc[entry].kind != Kind::Map)
                    badShape(doc, entry, "platforms");
                const auto platform = doc.find(entry, "platform");
                if (!platform)
                    badShape(doc, entry, "platform");
                ProfilePlatform p;
                auto [vendorArch, version] = nameAndVersion(scalarOf(doc, *platform, "platform"));
                p.vendorArch = std::move(vendorArch);
                p.version = std::move(version);
                // The index address is optional; when absent it stays empty, and entryText then
                // writes no line for it.
                if (const auto url = doc.find(entry, "platform_index_url"))
                    p.indexUrl = scalarOf(doc, *url, "platform_index_url");
                profile.platforms.push_back(std::move(p));
            }
        } else if (field == "libraries") {
            if (doc[v].kind == Kind::Null)
                continue;
            if (doc[v].kind != Kind::Seq)
                badShape(doc, v, "libraries");
            for (const NodeId entry : doc[v].items) {
                ProfileLibrary library;
                // A library is either a mapping with a `dir` or a text "Name (version)". For the
                // first, name and version stay empty, and a filled dir is what tells the two apart
                // later on.
                if (doc[entry].kind == Kind::Map) {
                    const auto dir = doc.find(entry, "dir");
                    if (!dir)
                        badShape(doc, entry, "libraries");
                    library.dir = scalarOf(doc, *dir, "dir");
                } else {
                    auto [name, version] = nameAndVersion(scalarOf(doc, entry, "libraries"));
                    library.name = std::move(name);
                    library.version = std::move(version);
                }
                profile.libraries.push_back(std::move(library));
            }
        }
    }
    return profile;
}

// Replacing text [begin, end) with text.
struct Edit {
    // Offsets count in the text before any edit, so an edit can be recorded without regard to the
    // others. Equal begin and end mean an insertion.
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// Errs towards quoting: a false answer costs two quotation marks, while a wrong true would change
// what the file says when it is read back.
bool plainSafe(std::string_view s) {
    if (s.empty() || s != trimmed(s))
        return false;
    // Text that YAML would resolve to another type, such as a number, a boolean or null, must be
    // quoted to remain text.
    if (yaml::resolvePlain(s) != yaml::PlainType::Str)
        return false;
    // Characters that can have a meaning of their own at the start of a YAML scalar. "-x" would be
    // legal plain text but is quoted all the same.
    if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(s.front()) != std::string_view::npos)
        return false;
    // ": " would begin a mapping value and " #" a comment. "arduino:avr:uno" passes this test,
    // because none of its colons is followed by a space or ends the text.
    if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos ||
        s.ends_with(':'))
        return false;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\t')
            return false;
    }
    return true;
}

// A scalar as written in the profile: plain when it reads back as the same text, else
// double-quoted.
std::string scalarText(std::string_view s) {
    if (plainSafe(s))
        return std::string(s);
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            // Control characters become two-digit escapes, a line feed "\x0A" for instance. The
            // scalar thus stays on one line, as the line-based edits of writeProfileText need.
            // Bytes from 0x80 up are copied, which leaves UTF-8 text readable.
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// indent is the number of spaces before the profile's name, and deeper levels add 2, 4 and 6. With
// indent 2, `fqbn` starts after 4 spaces, "- platform" after 6 and `platform_index_url` after 8,
// which lines it up with `platform` behind the dash. The last line ends with lineEnd as well;
// writeProfileText cuts that break off where the file had none. Empty lists are left out.
std::string entryText(const Profile& profile, std::size_t indent, std::string_view lineEnd) {
    const std::string a(indent, ' ');
    const std::string b(indent + 2, ' ');
    const std::string c(indent + 4, ' ');
    const std::string d(indent + 6, ' ');
    std::string out;
    out += a + scalarText(profile.name) + ":" + std::string(lineEnd);
    out += b + "fqbn: " + scalarText(profile.fqbn) + std::string(lineEnd);
    if (!profile.platforms.empty()) {
        out += b + "platforms:" + std::string(lineEnd);
        for (const auto& p : profile.platforms) {
            out += c + "- platform: " + scalarText(p.vendorArch + " (" + p.version + ")") +
                   std::string(lineEnd);
            if (!p.indexUrl.empty())
                out += d + "platform_index_url: " + scalarText(p.indexUrl) + std::string(lineEnd);
        }
    }
    if (!profile.libraries.empty()) {
        out += b + "libraries:" + std::string(lineEnd);
        for (const auto& l : profile.libraries) {
            // A folder takes precedence: buildProfile fills name and version even when it sets
            // dir, and these are not written then.
            if (!l.dir.empty())
                out += c + "- dir: " + scalarText(l.dir) + std::string(lineEnd);
            else if (l.version.empty())
                out += c + "- " + scalarText(l.name) + std::string(lineEnd);
            else
                out += c + "- " + scalarText(l.name + " (" + l.version + ")") +
                       std::string(lineEnd);
        }
    }
    return out;
}

// Numeric parts compared as numbers, other parts as bytes: "1.10.0" after "1.9.2".
bool versionLess(std::string_view a, std::string_view b) {
    // Takes the text up to the next ".", "-" or "+" off the front of s, separator included, so s
    // shrinks until it is empty.
    auto part = [](std::string_view& s) {
        const auto end = s.find_first_of(".-+");
        std::string_view p = s.substr(0, end);
        s.remove_prefix(end == std::string_view::npos ? s.size() : end + 1);
        return p;
    };
    auto numeric = [](std::string_view p) {
        return !p.empty() && std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Runs until both are used up. The shorter version then supplies empty parts, which sort
    // before any other: "1.9" is less than "1.9.0".
    while (!a.empty() || !b.empty()) {
        std::string_view pa = part(a), pb = part(b);
        if (numeric(pa) && numeric(pb)) {
            // Without leading zeros the longer number is the larger, and numbers of equal length
            // compare correctly as bytes. No conversion is made, so a part of any length cannot
            // overflow. In "1.10.0" and "1.9.2" the second parts have 2 digits and 1, so the first
            // version is the later. A part of zeros alone becomes empty.
            pa.remove_prefix(std::min(pa.find_first_not_of('0'), pa.size()));
            pb.remove_prefix(std::min(pb.find_first_not_of('0'), pb.size()));
            if (pa.size() != pb.size())
                return pa.size() < pb.size();
        }
        if (pa != pb)
            return pa < pb;
    }
    return false;
}

// The newest installed version of each vendor:arch, in installedPlatforms' order.
std::vector<InstalledPlatform> newestPlatforms(const std::string& versionFolder) {
    std::vector<InstalledPlatform> newest;
    for (const auto& p : installedPlatforms(versionFolder)) {
        auto same = std::find_if(newest.begin(), newest.end(), [&](const InstalledPlatform& n) {
            return n.vendor == p.vendor && n.architecture == p.architecture;
        });
        // Replacing in place keeps the order. For 1.10.0 and 1.9.2, which arrive in that byte
        // order, the first is added and the second does not displace it.
        if (same == newest.end())
            newest.push_back(p);
        else if (versionLess(same->version, p.version))
            *same = p;
    }
    return newest;
}

// Rebuilds the path that installedPlatforms walked, so p should be one of its results for the same
// versionFolder.
fs::path platformFolder(const std::string& versionFolder, const InstalledPlatform& p) {
    return toFsPath(versionFolder) / "packages" / toFsPath(p.vendor) / "hardware" /
           toFsPath(p.architecture) / toFsPath(p.version);
}

// boards.txt's `key=value` lines, in order, blanks trimmed, comments skipped.
std::vector<std::pair<std::string, std::string>> properties(const fs::path& file) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string text;
    try {
        text = readFileBytes(file);
    } catch (const FileError&) {
        // An unreadable file counts as one without properties; buildProfile then finds no board in
        // it and reports the board as unknown.
        return out;
    }
    std::string_view rest(text);
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    for (const Line& line : linesOf(rest)) {
        const std::string_view content = trimmed(rest.substr(line.begin, line.end - line.begin));
        // The first "=" separates, so a value may contain others. Repeated keys are all kept,
        // since the result is a list and not a map.
        const auto equals = content.find('=');
        if (content.empty() || content.front() == '#' || equals == std::string_view::npos)
            continue;
        out.emplace_back(std::string(trimmed(content.substr(0, equals))),
                         std::string(trimmed(content.substr(equals + 1))));
    }
    return out;
}

// JSON is read with the YAML reader, whose syntax covers it. A missing file and a malformed one
// both give nothing, so callers treat such a file as holding no information instead of failing.
std::optional<Document> readJson(const fs::path& file) {
    try {
        return yaml::readDocument(readFileBytes(file));
    } catch (const FileError&) {
    } catch (const ConfigError&) {
    }
    return std::nullopt;
}

// The value of the key spelled `key` in any letter case.
std::optional<NodeId> findAnyCase(const Document& doc, NodeId map, std::string_view key) {
    // Callers may pass any node: one that is not a mapping simply has no such key. The first match
    // wins.
    if (doc[map].kind != Kind::Map)
        return std::nullopt;
    const auto& items = doc[map].items;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        const std::string_view k = doc[items[i]].text;
        if (k.size() == key.size() &&
            std::equal(k.begin(), k.end(), key.begin(), [](char x, char y) {
                // tolower is undefined for negative values other than EOF, which a char above 0x7F
                // can be; hence the casts.
                return std::tolower(static_cast<unsigned char>(x)) ==
                       std::tolower(static_cast<unsigned char>(y));
            }))
            return items[i + 1];
    }
    return std::nullopt;
}

// An empty result means that there is no address to write in the profile, whether the file is
// missing, does not name the vendor or names the default index.
std::string indexUrlOf(const fs::path& folder, const std::string& vendor) {
    const auto doc = readJson(folder / "installed.json");
    if (!doc)
        return {};
    const auto packages = findAnyCase(*doc, doc->root(), "packages");
    if (!packages || (*doc)[*packages].kind != Kind::Seq)
        return {};
    for (const NodeId package : (*doc)[*packages].items) {
        const auto name = findAnyCase(*doc, package, "name");
        // Key names match in any letter case, but the vendor must match exactly. The first package
        // of that vendor decides, even when it has no usable address.
        if (!name || (*doc)[*name].text != vendor)
            continue;
        const auto url = findAnyCase(*doc, package, "url");
        if (!url || !(*doc)[*url].isScalar() || (*doc)[*url].kind == Kind::Null)
            return {};
        const std::string text((*doc)[*url].text);
        return text == kArduinoDefaultIndex ? std::string() : text;
    }
    return {};
}

// A path relative to base, with "/" between its parts whatever the system.
std::string relativeWithSlashes(const fs::path& target, const fs::path& base) {
    // Works on the text of the paths alone: nothing has to exist and links are not resolved. From
    // base /u/p/sketch, the target /u/p/libraries/Foo becomes "../libraries/Foo".
    const fs::path relative = target.lexically_normal().lexically_relative(base.lexically_normal());
    std::string out;
    for (const auto& part : relative) {
        // A trailing separator gives an empty last part, which would add a stray "/".
        if (part.empty())
            continue;
        if (!out.empty())
            out += '/';
        out += fromFsPath(part);
    }
    return out;
}

} // namespace

// The pointer leads into profiles and holds until that vector is changed or destroyed. Null means
// no profile of that name.
const Profile* SketchProfiles::find(std::string_view name) const {
    for (const auto& p : profiles)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Checks the shape of what it reads, not the layout: a `profiles` mapping in braces on one line is
// read, though writeProfileText refuses to edit it. Unknown top-level keys are passed over.
SketchProfiles readSketchProfiles(std::string_view text) {
    SketchProfiles result;
    // A text without content gives no profiles and never reaches the reader.
    if (onlyCommentsOrBlank(text))
        return result;
    Document doc;
    try {
        doc = yaml::readDocument(text);
    } catch (const ConfigError& e) {
        throw ProfileError(Message{Msg::ProfileUnreadable, {e.what()}});
    }
    const NodeId root = doc.root();
    if (doc[root].kind == Kind::Null)
        return result;
    if (doc[root].kind != Kind::Map)
        badShape(doc, root, "sketch.yaml");
    const auto& items = doc[root].items;
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        if (!doc[items[i]].isScalar())
            badShape(doc, items[i], "sketch.yaml");
        const std::string_view key = doc[items[i]].text;
        const NodeId value = items[i + 1];
        if (key == "profiles") {
            if (doc[value].kind == Kind::Null)
                continue;
            if (doc[value].kind != Kind::Map)
                badShape(doc, value, "profiles");
            const auto& entries = doc[value].items;
            for (std::size_t j = 0; j + 1 < entries.size(); j += 2)
                result.profiles.push_back(readProfile(doc, entries[j], entries[j + 1]));
        } else if (key == "default_profile") {
            result.defaultProfile = scalarOf(doc, value, "default_profile");
        }
    }
    return result;
}

// ASCII letters, digits, "_", "." and "-" only. A valid name can still need quotes in the file:
// "-x" passes here, and scalarText quotes it.
bool validProfileName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == '-';
    });
}

std::string profileText(const Profile& profile, std::string_view lineEnd) {
    return entryText(profile, 2, lineEnd);
}

// Returns existing with profile added, or put in place of the one with the same name, and made the
// default. After the case of a file without content, it records one edit for the profile and one
// for `default_profile`, both at offsets of the original text, and applies them at the end.
std::string writeProfileText(std::string_view existing, const Profile& profile,
                             std::string_view lineEnd) {
    if (!validProfileName(profile.name))
        throw ProfileError(Message{Msg::ProfileBadName, {profile.name}});
    const std::string defaultLine = "default_profile: " + scalarText(profile.name);

    if (onlyCommentsOrBlank(existing)) {
        // A new file, in the layout arduino-cli's own documentation shows. Comments
        // already there stay at its top.
        std::string out(existing);
        // The file's own line end wins over the one passed in, so that an existing file does not
        // get mixed breaks.
        const std::string_view end = lineEndOf(existing).empty() ? lineEnd : lineEndOf(existing);
        if (!out.empty() && !out.ends_with('\n') && !out.ends_with('\r'))
            out += end;
        out += "profiles:" + std::string(end) + entryText(profile, 2, end) + std::string(end) +
               defaultLine + std::string(end);
        return out;
    }

    // Called for its checks alone: past this line the root is a mapping or null, and so is the
    // value of `profiles`. The code below relies on that.
    readSketchProfiles(existing); // refuses what is not a profile file
    const Document doc = yaml::readDocument(existing);
    const std::string_view end = lineEndOf(existing).empty() ? lineEnd : lineEndOf(existing);
    const std::vector<Line> lines = linesOf(existing);
    const NodeId root = doc.root();
    const auto& top = doc[root].items;
    // Marks count lines from 1, the vector from 0. A mark past the last line, as an empty value at
    // the end of the text may have, is held to the last line. There is at least one line, because
    // texts without content have already returned. It returns a reference into lines, from which
    // an index is computed further down.
    auto lineOf = [&](NodeId node) -> const Line& {
        const std::size_t at = std::min<std::size_t>(doc[node].mark.line, lines.size());
        return lines[at == 0 ? 0 : at - 1];
    };
    // The first content line at or after `from`'s line that is neither blank nor a
    // comment, going back from `limit`: where an entry's own text ends.
    auto contentEnd = [&](std::size_t firstLine, std::size_t limit) {
        // Goes forward from the entry's first line and remembers where the latest content line
        // ended. Blank lines and comments after that line stay outside the entry, so a comment
        // placed above the next profile is not taken with this one.
        std::size_t endOffset = lines[firstLine].next;
        for (std::size_t l = firstLine; l < lines.size() && lines[l].begin < limit; ++l) {
            const std::string_view content =
                trimmed(existing.substr(lines[l].begin, lines[l].end - lines[l].begin));
            if (!content.empty() && content.front() != '#')
                endOffset = lines[l].next;
        }
        return endOffset;
    };

    std::vector<Edit> edits;
    std::optional<std::size_t> profilesAt, defaultAt;
    for (std::size_t i = 0; i + 1 < top.size(); i += 2) {
        if (doc[top[i]].text == "profiles")
            profilesAt = i;
        else if (doc[top[i]].text == "default_profile")
            defaultAt = i;
    }

    // Where the next top-level key after `profiles` starts: the end of its entries.
    auto nextTopStart = [&](std::size_t index) -> std::size_t {
        // Keys on a later line count, and the nearest wins; with none, the entries run to the end
        // of the text.
        std::size_t limit = existing.size();
        const std::uint32_t ownLine = doc[top[index]].mark.line;
        for (std::size_t i = 0; i + 1 < top.size(); i += 2)
            if (doc[top[i]].mark.line > ownLine)
                limit = std::min(limit, lineOf(top[i]).begin);
        return limit;
    };

    if (!profilesAt) {
        std::string add;
        // A last line without a break must be closed first, or `profiles:` would be glued to it.
        if (!existing.ends_with('\n') && !existing.ends_with('\r'))
            add += end;
        add += "profiles:" + std::string(end) + entryText(profile, 2, end);
        edits.push_back({existing.size(), existing.size(), std::move(add)});
    } else {
        const NodeId key = top[*profilesAt];
        const NodeId value = top[*profilesAt + 1];
        const std::size_t limit = nextTopStart(*profilesAt);
        if (doc[value].kind == Kind::Null ||
            (doc[value].kind == Kind::Map && doc[value].items.empty())) {
            // `profiles:` with nothing under it, `profiles: ~` or `profiles: {}`: the
            // line is written anew with the profile under it.
            const Line& keyLine = lineOf(key);
            // The value may stand below its key, for instance a `{}` on the next line; the
            // replaced span then runs through that line.
            const Line& last = doc[value].mark.line > doc[key].mark.line ? lineOf(value) : keyLine;
            // Starting after the spaces and the byte-order mark leaves both in place.
            std::size_t prefix = keyLine.begin;
            while (prefix < keyLine.end && existing[prefix] == ' ')
                ++prefix;
            if (keyLine.begin == 0 && existing.starts_with("\xEF\xBB\xBF"))
                prefix = std::max<std::size_t>(prefix, 3);
            std::string text = "profiles:" + std::string(end) + entryText(profile, 2, end);
            // Keeps the file's ending without a break; when a `default_profile` line is appended
            // later, that step adds the break it needs.
            if (last.next == last.end)
                text.resize(text.size() - end.size());
            edits.push_back({prefix, last.end == last.next ? last.end : last.next, std::move(text)});
        } else {
            // The edits below replace or insert whole lines, so the entries must start below the
            // key. `profiles: {a: {fqbn: x}}` on one line is refused.
            if (doc[value].kind != Kind::Map || doc[value].mark.line <= doc[key].mark.line)
                throw ProfileError(Message{Msg::ProfileNotBlock, {}});
            const auto& entries = doc[value].items;
            // Columns count from 1, so column 5 means 4 spaces. The new entry takes the
            // indentation of the first one, as the entries of a block mapping must align; there is
            // a first one because empty mappings went to the branch above.
            const std::size_t indent = doc[entries[0]].mark.column - 1;
            std::optional<std::size_t> same;
            for (std::size_t j = 0; j + 1 < entries.size(); j += 2)
                if (doc[entries[j]].text == profile.name)
                    same = j;
            if (same) {
                const Line& first = lineOf(entries[*same]);
                // The entry reaches at most to the line of the next profile's name or, for the
                // last profile, to the next top-level key.
                const std::size_t next =
                    *same + 2 < entries.size() ? lineOf(entries[*same + 2]).begin : limit;
                // lineOf returned an element of lines, so the difference of addresses is its
                // index.
                const std::size_t firstIndex =
                    static_cast<std::size_t>(&first - lines.data());
                std::size_t stop = contentEnd(firstIndex, next);
                std::string text = entryText(profile, indent, end);
                if (stop > 0 && stop == existing.size() && lines.back().next == lines.back().end)
                    text.resize(text.size() - end.size()); // the file had no final break
                // The whole entry is written anew: comments between its lines, and fields that
                // Profile does not hold, are not carried over.
                edits.push_back({first.begin, stop, std::move(text)});
            } else {
                // The last pair's key is the last item but one. The new profile goes right after
                // that entry's content, ahead of any comments that follow it.
                const Line& lastKey = lineOf(entries[entries.size() - 2]);
                const std::size_t lastIndex = static_cast<std::size_t>(&lastKey - lines.data());
                const std::size_t stop = contentEnd(lastIndex, limit);
                std::string add;
                // Needed when the last entry's final line has no break, else the new name would
                // continue that line.
                if (stop == existing.size() && lines.back().next == lines.back().end)
                    add += end;
                add += entryText(profile, indent, end);
                edits.push_back({stop, stop, std::move(add)});
            }
        }
    }

    if (defaultAt) {
        const NodeId key = top[*defaultAt];
        const NodeId value = top[*defaultAt + 1];
        const Line& first = lineOf(key);
        // When the name stands on a line below its key, both lines are replaced by one.
        const Line& last = doc[value].mark.line > doc[key].mark.line ? lineOf(value) : first;
        std::size_t prefix = first.begin;
        while (prefix < first.end && (existing[prefix] == ' ' || existing[prefix] == '\t'))
            ++prefix;
        if (first.begin == 0 && existing.starts_with("\xEF\xBB\xBF"))
            prefix = std::max<std::size_t>(prefix, 3);
        // Ends before the break, so the line keeps its own. A comment behind the value on that
        // line is replaced with it.
        edits.push_back({prefix, last.end, defaultLine});
    } else {
        std::string add;
        const bool endsWithBreak = existing.ends_with('\n') || existing.ends_with('\r');
        // An edit that begins at the end of the text is an added profile, whose text already ends
        // with a break; another would leave an empty line. A replacement begins earlier and may
        // have had its last break cut, so a break is still added after it when the file ends
        // without one.
        const bool appendedAtEnd = !edits.empty() && edits.back().begin == existing.size();
        if (!endsWithBreak && !appendedAtEnd)
            add += end;
        add += defaultLine + std::string(end);
        edits.push_back({existing.size(), existing.size(), std::move(add)});
    }

    // From the last edit to the first, so that the offsets still hold; of two edits at
    // the same place the one made first comes first in the text.
    std::reverse(edits.begin(), edits.end());
    // With a profile and the default line both inserted at offset 40, the default line goes in
    // first and the profile then lands before it. The sort must be stable to keep that order.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    std::string out(existing);
    for (const Edit& e : edits)
        out.replace(e.begin, e.end - e.begin, e.text);
    return out;
}

// Reads the newest version of each platform alone, so a board that exists only in an older
// installed version is not listed.
std::vector<BoardEntry> boardsOf(const std::string& versionFolder) {
    std::vector<BoardEntry> boards;
    for (const auto& p : newestPlatforms(versionFolder)) {
        for (const auto& [key, value] : properties(platformFolder(versionFolder, p) / "boards.txt")) {
            if (!key.ends_with(".name"))
                continue;
            // "uno.name" less its 5 last characters gives the board "uno". Longer keys such as
            // "uno.menu.cpu.name" leave a dot in the rest and are skipped.
            const std::string id = key.substr(0, key.size() - 5);
            if (id.empty() || id.find('.') != std::string::npos || id == "menu")
                continue;
            boards.push_back({id, p.vendor + ":" + p.architecture + ":" + id, value});
        }
    }
    return boards;
}

// Unlike boardsOf, it keeps all installed versions, each with the address found in its own folder.
std::vector<IndexedPlatform> indexedPlatforms(const std::string& versionFolder) {
    std::vector<IndexedPlatform> out;
    for (const auto& p : installedPlatforms(versionFolder)) {
        const fs::path folder = platformFolder(versionFolder, p);
        out.push_back({p.vendor, p.architecture, p.version, indexUrlOf(folder, p.vendor),
                       fromFsPath(folder)});
    }
    return out;
}

// Without a readable index the result is empty, and buildProfile then refers to each library by
// its folder.
std::vector<IndexedLibrary> libraryIndex(const std::string& versionFolder) {
    std::vector<IndexedLibrary> out;
    const auto doc = readJson(toFsPath(versionFolder) / "library_index.json");
    if (!doc)
        return out;
    const auto libraries = findAnyCase(*doc, doc->root(), "libraries");
    if (!libraries || (*doc)[*libraries].kind != Kind::Seq)
        return out;
    for (const NodeId entry : (*doc)[*libraries].items) {
        const auto name = findAnyCase(*doc, entry, "name");
        const auto version = findAnyCase(*doc, entry, "version");
        if (name && version && (*doc)[*name].isScalar() && (*doc)[*version].isScalar())
            out.push_back({std::string((*doc)[*name].text), std::string((*doc)[*version].text)});
    }
    // unique drops neighbours alone, and buildProfile's binary search needs sorted entries; both
    // depend on this step.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Pins what is installed for one board: its platform, the platform its core comes from if that is
// another, then the libraries. It throws when the name is not valid, or when the board or its
// core's platform cannot be found, so a returned profile has at least the board's own platform.
Profile buildProfile(const ProfileSource& source) {
    if (!validProfileName(source.versionName))
        throw ProfileError(Message{Msg::ProfileBadName, {source.versionName}});
    Profile profile;
    profile.name = source.versionName;
    profile.fqbn = source.fqbn;

    // vendor:arch:board[:options]
    const auto first = source.fqbn.find(':');
    const auto second =
        first == std::string::npos ? std::string::npos : source.fqbn.find(':', first + 1);
    if (second == std::string::npos)
        throw ProfileError(Message{Msg::ProfileUnknownBoard, {source.fqbn, source.versionName}});
    const std::string vendor = source.fqbn.substr(0, first);
    const std::string arch = source.fqbn.substr(first + 1, second - first - 1);
    // In "arduino:avr:mega:cpu=atmega2560" the colons are at 7, 11 and 16, so the board is the 16
    // - 11 - 1 = 4 characters "mega". Without options the last find gives npos; the count is then
    // larger than the rest, and substr stops at the end.
    const std::string board = source.fqbn.substr(second + 1, source.fqbn.find(':', second + 1) -
                                                                 second - 1);

    const auto platforms = newestPlatforms(source.versionFolder);
    // The architecture is always the board's own; only the vendor varies. The pointers lead into
    // platforms, which must not change while they are used.
    auto installed = [&](const std::string& v) -> const InstalledPlatform* {
        for (const auto& p : platforms)
            if (p.vendor == v && p.architecture == arch)
                return &p;
        return nullptr;
    };
    const InstalledPlatform* own = installed(vendor);
    // A platform that is not installed gives an empty list, so it and a board missing from
    // boards.txt end in the same error.
    const auto boards = own ? properties(platformFolder(source.versionFolder, *own) / "boards.txt")
                            : decltype(properties({})){};
    const bool known = std::any_of(boards.begin(), boards.end(), [&](const auto& kv) {
        return kv.first == board + ".name";
    });
    if (!own || !known)
        throw ProfileError(Message{Msg::ProfileUnknownBoard, {source.fqbn, source.versionName}});

    auto add = [&](const InstalledPlatform& p) {
        const fs::path folder = platformFolder(source.versionFolder, p);
        profile.platforms.push_back(
            {p.vendor + ":" + p.architecture, p.version, indexUrlOf(folder, p.vendor)});
    };
    // The core a board builds with may come from another vendor's platform of the same
    // architecture ("build.core=arduino:arduino"): that platform is needed too, and
    // arduino-cli wants it listed after the board's own.
    add(*own);
    for (const auto& [key, value] : boards) {
        if (key != board + ".build.core" && key != board + ".core")
            continue;
        // No colon means that the core belongs to the board's own platform. A prefix naming the
        // board's own vendor adds nothing either, as that platform is already listed.
        const auto colon = value.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string coreVendor = value.substr(0, colon);
        if (coreVendor == vendor)
            continue;
        const InstalledPlatform* core = installed(coreVendor);
        if (!core)
            throw ProfileError(Message{Msg::ProfileCoreMissing,
                                       {source.fqbn, coreVendor + ":" + arch, source.versionName}});
        add(*core);
        // One core platform at most is added, even if both keys are present.
        break;
    }

    const auto index = libraryIndex(source.versionFolder);
    for (const auto& library : librariesIn(source.userFolder)) {
        ProfileLibrary entry{library.name, library.version, {}};
        // A library is pinned by name and version only when the index has exactly that pair. Any
        // other, one without a version included, is referred to by its folder, relative to the
        // sketch folder.
        if (library.version.empty() ||
            !std::binary_search(index.begin(), index.end(),
                                IndexedLibrary{library.name, library.version}))
            entry.dir = relativeWithSlashes(toFsPath(source.userFolder) / "libraries" /
                                                toFsPath(library.folder),
                                            toFsPath(source.sketchFolder));
        profile.libraries.push_back(std::move(entry));
    }
    return profile;
}

// Lists what the profile pins and the installation does not hold in that version, platforms first.
// An empty held version means that the item is not installed at all.
std::vector<ProfileDrift> profileDrift(const Profile& profile, const std::string& versionFolder,
                                       const std::string& userFolder) {
    std::vector<ProfileDrift> drift;
    const auto installed = installedPlatforms(versionFolder);
    for (const auto& pinned : profile.platforms) {
        std::string held;
        bool same = false;
        for (const auto& p : installed) {
            if (p.vendor + ":" + p.architecture != pinned.vendorArch)
                continue;
            // An exact match settles it, even beside newer versions. Otherwise the newest version
            // held is reported: with 1.8.6 pinned and 1.10.0 and 1.9.2 installed, held is 1.10.0.
            if (p.version == pinned.version)
                same = true;
            else if (held.empty() || versionLess(held, p.version))
                held = p.version;
        }
        if (!same)
            drift.push_back({true, pinned.vendorArch, pinned.version, held});
    }
    const auto libraries = librariesIn(userFolder);
    for (const auto& pinned : profile.libraries) {
        // A library given by its folder, or without a version, pins nothing to compare.
        if (!pinned.dir.empty() || pinned.version.empty())
            continue;
        const auto found = std::find_if(libraries.begin(), libraries.end(),
                                        [&](const ProgramLibrary& l) { return l.name == pinned.name; });
        if (found == libraries.end())
            drift.push_back({false, pinned.name, pinned.version, {}});
        else if (found->version != pinned.version)
            drift.push_back({false, pinned.name, pinned.version, found->version});
    }
    return drift;
}

} // namespace orvelin
