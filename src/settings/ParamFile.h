#pragma once
// The parameter file "Fiparam.json": five texts remembered from one run to the next.

#include <filesystem>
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

// The exact bytes of a saved file, with the given line end.
std::string formatParamFile(const Param& param, std::string_view lineEnd);

// Writes the file whole, replacing it in one step. Throws FileError.
void saveParamFile(const std::filesystem::path& file, const Param& param);

} // namespace orvelin
