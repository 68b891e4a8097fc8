#pragma once
// The parameter file "Fiparam.json": five texts remembered from one run to the next.

#include "workspace/files/Paths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

struct Param {
    std::string PathExe;
    std::string CartesPath;
    std::string YamlPath;
    std::string YamlFile;
    std::string RepertApplis;
};

struct ParamLoad {
    enum class Outcome {
        Missing,  // cannot be opened: first use
        Unusable, // opens, but is no usable record (see reason)
        Loaded,
    };
    Outcome outcome = Outcome::Missing;
    Param param;
    std::string reason; // Unusable: a short French reason
    std::string trace;  // Loaded: the whole parsed object, "{name: value, ...}" in file order
};

// Reads the file at `file`. Never throws.
ParamLoad loadParamFile(const std::filesystem::path& file);

// The same for the bytes of a file that could be read: Unusable or Loaded.
ParamLoad parseParamText(std::string_view bytes);

// The file as the tool uses it: read as above, then each value checked as a path to
// use (paramValuesProblem; unusable when one breaks a rule), relative paths taken from
// startFolder, the folder the tool started in (absoluteParam). Whether the paths lead
// anywhere is the start-up check's (SettingsCheck). Never throws.
ParamLoad loadParamForUse(const std::filesystem::path& file, std::string_view startFolder);

// Why the values cannot be used as paths under rules, as the short French reason of an
// unusable file: a NUL character, a line break, more than the system's path limit
// (Linux: 4095 bytes, Windows: 259 UTF-16 units), or, under the Linux rules, a
// backslash, which Linux does not take for a separator. Nothing when all are usable.
std::optional<std::string> paramValuesProblem(const Param& param, PathRules rules);

// The values in absolute form: a relative path is taken from startFolder and normalised;
// empty values stay empty, and so does a bare PathExe (a name without separator, which
// the start looks up on PATH); absolute values stay as they are.
Param absoluteParam(const Param& param, std::string_view startFolder, PathRules rules);

// The exact bytes of a saved file, with the given line end.
std::string formatParamFile(const Param& param, std::string_view lineEnd);

// Writes the file whole, replacing it in one step. Throws FileError.
void saveParamFile(const std::filesystem::path& file, const Param& param);

} // namespace orvelin
