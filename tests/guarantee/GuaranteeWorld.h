#pragma once
// What the tests that hunt for lost files share, on Linux and on Windows alike (they are
// built into the unit tests and into the Windows test program): the core tests' world of
// folders with the IDE's stand-in (support/CoreSupport.h), a snapshot of a whole tree
// that tells permission bits apart, and a small reader of the configurations' settings.

#include "support/CoreSupport.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::guarantee {

namespace fs = std::filesystem;

// The world and the plain file access of the core's tests (support/CoreSupport.h).
using test::IdeStart;
using test::ownerMayWrite;
using test::pathOf;
using test::readBytes;
using test::readIdeStarts;
using test::setOwnerWrite;
using test::slashed;
using test::textOf;
using test::World;
using test::writeBytes;

// One entry of a tree: its kind, its permission bits and, for a file, its bytes.
struct Entry {
    enum class Kind { File, Folder, Other } kind = Kind::Other;
    unsigned perms = 0;
    std::string bytes;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>; // path below the root, "/"-form

// Everything below root, leaving out the top-level entries named in skip.
Tree snapshot(const fs::path& root, const std::vector<std::string>& skip = {});
// The entries that differ, one per line ("removed: …", "changed: …", "added: …").
std::string difference(const Tree& before, const Tree& after);

// The settings of a configuration as flat keys ("directories.data" -> value), read
// line by line: mappings in block form at any indentation, plain or quoted scalars,
// plain scalars folded over several lines, comments. Enough for the files the test
// writes and the ones the rewrite writes; nothing when the text is not of that kind.
using Settings = std::map<std::string, std::string>;
std::optional<Settings> readSettings(std::string_view yaml);

// The settings written as the IDE or a user writes them: `indent` spaces per level,
// keys in the order given by `order` (a permutation seed; 0 keeps them sorted), the
// given comment lines at the top, lines ended by lineEnd.
std::string writeSettings(const Settings& settings, int indent, unsigned order,
                          const std::vector<std::string>& comments, std::string_view lineEnd);

// The seeds named by an environment variable: a list with commas ("17,42," runs those
// seeds), or a count alone ("200" runs seeds 1 to 200); the defaults when it is not set.
std::vector<unsigned> seedsFrom(const char* variable, const std::vector<unsigned>& defaults);

} // namespace orvelin::guarantee
