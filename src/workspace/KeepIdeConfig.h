#pragma once
// Before a program's configuration replaces the IDE's own file, whatever that file
// holds and no program keeps is kept: the IDE writes every change of its Preferences
// into its own file, not into the copy of the program it works on.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// The copy of the program that a configuration belongs to: its `directories` -> `user`,
// in absolute normalised form (relative to cwd), names a folder inside repertApplis (at
// any depth) that holds a file named yamlName. Nothing when the text cannot be read as
// a configuration or names no such folder.
std::optional<std::filesystem::path> owningProgramCopy(std::string_view ideBytes,
                                                       const std::string& repertApplis,
                                                       const std::string& yamlName,
                                                       const std::string& cwd);

// The name of a backup of the file yamlName made at local time `when`:
// "<yamlName>.sauvegarde-AAAAMMJJ-HHMMSS".
std::string backupName(const std::string& yamlName, const std::tm& when);

struct KeepOutcome {
    enum class Kind {
        NoIdeFile,       // nothing to keep
        Unchanged,       // the IDE's file equals what is published, or its program's copy
        IntoProgram,     // written over the copy of the program it belongs to (path)
        BackedUp,        // kept beside the IDE's file (path)
        AlreadyBackedUp, // a backup with the same bytes was already there (path)
    };
    Kind kind = Kind::NoIdeFile;
    std::filesystem::path path;
};

// Keeps what publishing `incoming` over ideFile would lose: when ideFile belongs to a
// program (owningProgramCopy) and differs from its copy, its bytes are written over
// that copy; when it belongs to none, it is kept byte for byte beside itself under
// backupName(its file name, when), unless a backup with the same bytes is there. Each
// write is made in one step, and a trace line names it. Throws FileError when what
// must be kept cannot be written: then nothing may be published.
KeepOutcome keepIdeConfig(const std::filesystem::path& ideFile, std::string_view incoming,
                          const std::string& repertApplis, const std::string& yamlName,
                          const std::tm& when);

// Keeps bytes beside file, under backupName(its file name, when) with the permission
// bits perms, unless a backup of file with the same bytes is there already: BackedUp
// with the new backup's path, or AlreadyBackedUp with the earlier one's. Throws
// FileError when it cannot be written.
KeepOutcome keepBeside(const std::filesystem::path& file, std::string_view bytes,
                       std::filesystem::perms perms, const std::tm& when);

// The local time now, for keepIdeConfig.
std::tm localTimeNow();

} // namespace orvelin
