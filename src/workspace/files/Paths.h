#pragma once
// Path rules as pure functions over UTF-8 texts. Each takes the rules of the
// platform it follows, so the Windows rules are exercised on Linux too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

enum class PathRules { Posix, Windows };

// The rules of the system this build runs on.
constexpr PathRules hostRules() {
#ifdef _WIN32
    return PathRules::Windows;
#else
    return PathRules::Posix;
#endif
}

// True for the characters that separate components: "/" everywhere, also "\" on Windows.
bool isSeparator(char c, PathRules rules);

// Every backslash replaced by "/".
std::string slashForm(std::string_view path);

// Folder a joined with name b: one separator between them, none when a is empty or
// already ends with a separator; an absolute b replaces a (on Windows a b rooted
// without a drive keeps a's drive). No normalisation.
std::string joinPath(std::string_view a, std::string_view b, PathRules rules);

// joinPath, then the whole result in "/"-form.
std::string joinSlash(std::string_view a, std::string_view b, PathRules rules);

// The text after the last separator.
std::string lastComponent(std::string_view path, PathRules rules);

// The folder part: everything before the last separator ("" when there is none;
// the root itself when the separator is the first character or follows a drive).
std::string folderPart(std::string_view path, PathRules rules);

bool isAbsolute(std::string_view path, PathRules rules);

// The path as the system writes it: "/" becomes "\" on Windows; repeated separators
// collapse, "." components and a trailing separator go, ".." stays; a leading pair of
// separators is kept for a Windows network path and for a Posix path beginning with
// exactly two "/"; an empty path becomes ".".
std::string nativeForm(std::string_view path, PathRules rules);

// A path as it is shown to the user, in a message or a trace line: one separator
// throughout, the system's own. Under the Windows rules every "/" becomes "\" (Qt hands
// paths in "/"-form and std::filesystem joins with "\", which would show both); the
// text is otherwise kept as it stands, the drive as it was given. Unchanged under the
// Linux rules.
std::string shownForm(std::string_view path, PathRules rules);

// shownForm under the rules of this system: what every shown path goes through.
std::string shownPath(std::string_view path);

// The shown path between the catalogue's quotes: "« path »" in French.
std::string quotedPath(std::string_view path);

// Each path quoted, one space between them: the list of a message's paths.
std::string quotedPaths(const std::vector<std::string>& paths);

// Absolute, normalised form: a relative path is taken from cwd; "." and ".."
// components and doubled separators are resolved lexically.
std::string absoluteNormalised(std::string_view path, std::string_view cwd, PathRules rules);

// The part of inner below the folder outer, both taken in absolute, normalised form
// (relative ones from cwd) and compared as the file system compares them: its
// components joined by "/", or nothing when inner does not lie strictly inside outer.
std::optional<std::string> relativeInside(std::string_view inner, std::string_view outer,
                                          std::string_view cwd, PathRules rules);

// A path as the file system compares it: ASCII letters in lower case under the Windows
// rules, which ignore case; unchanged under the Linux rules.
std::string foldCase(std::string_view path, PathRules rules);

// Whether two paths or names are the same text as the file system compares them:
// exactly under the Linux rules; without case under the Windows rules, as NTFS
// compares names on a Windows build ("É" = "é"), by ASCII letters where those rules are
// only tested.
bool samePathText(std::string_view a, std::string_view b, PathRules rules);

// Number of characters (Unicode code points) in a UTF-8 text.
std::size_t characterCount(std::string_view utf8);

} // namespace orvelin
