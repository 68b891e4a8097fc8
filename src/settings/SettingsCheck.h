#pragma once
// Whether the saved settings still hold, and the IDE's executable found again after an
// update changed its file name. Pure functions over the file system; no widgets.

#include "settings/ParamFile.h"
#include "workspace/files/Paths.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

enum class Setting { Executable, IdeConfig, BoardVersions, Applications };

struct SettingProblem {
    Setting setting;
    std::string message; // in French, ending with what to do
};

// What to do about a setting that no longer holds.
inline constexpr std::string_view kCorrectSettings = "Param → Modifier les paramètres";

// Looks at the four settings as a returning start shows them, in the window's order: the
// executable (set, present, not a folder, executable; a bare name is looked up on PATH, as
// starting it would), the IDE's configuration file (set, present, a file), the
// board-versions folder and the applications folder (set, present, folders). One or two
// file-system calls each, a bare name one per folder of PATH. Never throws.
std::vector<SettingProblem> checkSettings(const Param& param);

// True when two file names are the same once every run of decimal digits is taken as one
// number, whatever its value, and differ: "arduino-ide_2.3.6_Linux_64bit.AppImage" and
// "arduino-ide_2.3.7_Linux_64bit.AppImage". Letter case counts under the Linux rules and
// not under the Windows rules, as the file systems compare names.
bool sameNameUpToNumbers(std::string_view a, std::string_view b, PathRules rules);

// An updated IDE: when nothing is at pathExe any more and its folder holds exactly one
// other file (a link to a file counts) whose name is pathExe's up to its numbers, that
// file's path, written as pathExe is (its folder part kept as it stands). Nothing when the
// executable is still there, is a bare name, its folder cannot be listed, or there are
// no or several such files. Lists one folder; never throws.
std::optional<std::string> findUpdatedIde(const std::string& pathExe, PathRules rules);

} // namespace orvelin
