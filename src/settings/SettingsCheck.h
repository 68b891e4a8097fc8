#pragma once
// Whether the saved settings still hold, the environment variables that would override
// them in the IDE, and the IDE's executable found again after an update changed its file
// name. Pure functions over the file system or a given environment; no widgets.

#include "settings/ParamFile.h"
#include "workspace/files/Paths.h"
#include "workspace/platform/Environment.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

enum class Setting { Executable, IdeConfig, BoardVersions, Applications, Environment };

struct SettingProblem {
    Setting setting;
    std::string message; // from the catalogue, ending with what to do
};

// What to do about a setting that no longer holds: "Param → Modifier les paramètres".
std::string correctSettingsText();

// Looks at the four settings as a returning start shows them, in the window's order: the
// executable (set, present, not a folder, executable; a bare name is looked up on PATH, as
// starting it would), the IDE's configuration file (set, present, a file), the
// board-versions folder and the applications folder (set, present, folders). One or two
// file-system calls each, a bare name one per folder of PATH. Never throws.
std::vector<SettingProblem> checkSettings(const Param& param);

// The IDE's back end (arduino-cli) reads ARDUINO_* environment variables over its
// configuration file, and inherits them from the session: one set there makes every
// program use the same folders or value, whatever copy of the configuration is
// published. Of env, the variables the back end reads that are set, in the back end's
// own order of its settings (ARDUINO_CONFIG_FILE and the older ARDUINO_DATA_DIR,
// ARDUINO_DOWNLOADS_DIR and ARDUINO_SKETCHBOOK_DIR last), each named as env writes it.
// A variable set to "" counts as not set, as the back end takes it; of a name given
// twice the first counts, as a lookup finds it. Names compare exactly under the Linux
// rules, without case under the Windows rules.
std::vector<std::string> overridingVariables(const EnvironmentEntries& env, PathRules rules);

// One Setting::Environment problem per variable of overridingVariables, in its order,
// naming it and saying how to remove it.
std::vector<SettingProblem> checkEnvironment(const EnvironmentEntries& env, PathRules rules);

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
