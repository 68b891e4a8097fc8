#pragma once
// What the tests that hunt for lost files share, on Linux and on Windows alike (they are
// built into the unit tests and into the Windows test program): a fresh world of folders
// with the IDE's stand-in, plain file access that does not go through the code under
// test, a snapshot of a whole tree, and a small reader of the configurations' settings.

#include "workspace/operations/Creation.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::guarantee {

namespace fs = std::filesystem;

// UTF-8 text <-> path.
fs::path pathOf(std::string_view utf8);
std::string textOf(const fs::path& p);
// A path in "/"-form: every backslash replaced by "/".
std::string slashed(std::string s);

// Plain reads and writes, for what the user, the IDE and the test do.
std::string readBytes(const fs::path& file);
void writeBytes(const fs::path& file, std::string_view bytes);
bool ownerMayWrite(const fs::path& file);
// Clears (false) or sets (true) the owner's write bit; on Windows the read-only attribute.
void setOwnerWrite(const fs::path& file, bool writable);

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

// One start of the IDE's stand-in, as tests/fakes/ide_record.h records it.
struct IdeStart {
    std::vector<std::string> args;
    std::optional<std::string> config;
};
std::vector<IdeStart> readIdeStarts(const fs::path& record);

// A fresh world under the system's temporary folder, with an accent and a space in its
// name, removed with everything in it when the object goes:
//   outils/          the IDE's stand-in (arduino-ide), on Linux also the desktop tools
//                    (xdg-open, gio, nemo: scripts that do nothing), first on PATH; the
//                    stand-in's record (ide-record)
//   maison/          HOME on Linux, LOCALAPPDATA on Windows
//   icone/           the tool's icon
// The environment of the process is set for the stand-in and restored afterwards.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const fs::path& root() const { return root_; }
    fs::path at(std::string_view relativeUtf8) const { return root_ / pathOf(relativeUtf8); }
    std::string text(std::string_view relativeUtf8) const {
        return slashed(textOf(at(relativeUtf8)));
    }

    // The stand-in IDE's executable, and the icon file, as the settings name them.
    std::string ideExecutable() const;
    std::string iconFile() const;

    // What "Valider" is given in this world for program nomProg: the board-versions and
    // applications folders, the IDE's file and its folder as the caller writes them
    // (the "/"-form of the choosers, or the system's), the IDE's stand-in, the icon, a
    // fixed day.
    CreationRequest creationRequest(const std::string& cartes, const std::string& applis,
                                    const std::string& yamlPath, const std::string& yamlFile,
                                    const std::string& nomProg, const std::string& selection,
                                    const std::string& typed = "") const;
    // The stand-in reads this configuration at each start.
    void ideReads(const fs::path& configFile);
    std::vector<IdeStart> ideStarts() const;

    // Waits until no process runs the stand-in any more (20 s at most): an IDE that
    // still runs makes the next operation refuse. False when one still runs.
    bool ideEnded() const;

    // The top-level entries that belong to the world, not to what is tested.
    static std::vector<std::string> ownEntries() { return {"outils", "maison", "icone"}; }

    // Sets a variable of the process's environment ("" unsets it) until the world goes;
    // the programs the test starts inherit it.
    void setVariable(const std::string& name, const std::string& value);

private:
    struct SavedVariable {
        std::string name;
        std::optional<std::string> value;
    };

    fs::path root_;
    std::vector<SavedVariable> saved_;
};

// The seeds named by an environment variable: a list with commas ("17,42," runs those
// seeds), or a count alone ("200" runs seeds 1 to 200); the defaults when it is not set.
std::vector<unsigned> seedsFrom(const char* variable, const std::vector<unsigned>& defaults);

} // namespace orvelin::guarantee
