#include "settings/SettingsCheck.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/SystemReason.h"
#include "workspace/platform/Launch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// "Le répertoire des applications" n'existe plus : Param → Modifier les paramètres.
std::string problem(std::string_view what, std::string_view fault) {
    return std::string(what) + " " + std::string(fault) + " : " + std::string(kCorrectSettings);
}

// What is wrong with a setting that must name an existing entry of the expected kind, or
// nothing. Follows links, as the tool's later uses of the path do.
std::optional<std::string> entryFault(const std::string& path, bool folder) {
    if (path.empty())
        return "n'est pas renseigné";
    std::error_code ec;
    const fs::file_status st = fs::status(toFsPath(path), ec);
    if (st.type() == fs::file_type::not_found)
        return "n'existe plus";
    if (ec)
        return "est inaccessible (" + systemReason(ec) + ")";
    if (folder && !fs::is_directory(st))
        return "n'est pas un dossier";
    if (!folder && fs::is_directory(st))
        return "est un dossier";
    return std::nullopt;
}

// Digits as one mark per run, other bytes as they are (ASCII letters folded under the
// Windows rules).
std::string shape(std::string_view name, PathRules rules) {
    std::string out;
    bool inNumber = false;
    for (char c : name) {
        const bool digit = c >= '0' && c <= '9';
        if (digit) {
            if (!inNumber)
                out += '#';
        } else {
            out += (rules == PathRules::Windows && c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        inNumber = digit;
    }
    return out;
}

// The environment variables the IDE's back end reads over its configuration file: for
// each of its settings keys "ARDUINO_" and the key in upper case, "." as "_"; then the
// configuration file itself and the older names of three folders. `folders`: it changes
// which folders or file the IDE uses, which is what each program's copy of the
// configuration sets.
struct ArduinoVariable {
    std::string_view name;
    bool folders;
};
constexpr ArduinoVariable kArduinoVariables[] = {
    {"ARDUINO_BOARD_MANAGER_ADDITIONAL_URLS", false},
    {"ARDUINO_BOARD_MANAGER_ENABLE_UNSAFE_INSTALL", false},
    {"ARDUINO_BUILD_CACHE_COMPILATIONS_BEFORE_PURGE", false},
    {"ARDUINO_BUILD_CACHE_TTL", false},
    {"ARDUINO_BUILD_CACHE_PATH", false},
    {"ARDUINO_DAEMON_PORT", false},
    {"ARDUINO_DIRECTORIES_BUILTIN_LIBRARIES", true},
    {"ARDUINO_DIRECTORIES_BUILTIN_TOOLS", true},
    {"ARDUINO_DIRECTORIES_DATA", true},
    {"ARDUINO_DIRECTORIES_DOWNLOADS", true},
    {"ARDUINO_DIRECTORIES_USER", true},
    {"ARDUINO_LIBRARY_ENABLE_UNSAFE_INSTALL", false},
    {"ARDUINO_LOCALE", false},
    {"ARDUINO_LOGGING_FILE", false},
    {"ARDUINO_LOGGING_FORMAT", false},
    {"ARDUINO_LOGGING_LEVEL", false},
    {"ARDUINO_METRICS_ADDR", false},
    {"ARDUINO_METRICS_ENABLED", false},
    {"ARDUINO_NETWORK_PROXY", false},
    {"ARDUINO_NETWORK_USER_AGENT_EXT", false},
    {"ARDUINO_OUTPUT_NO_COLOR", false},
    {"ARDUINO_SKETCH_ALWAYS_EXPORT_BINARIES", false},
    {"ARDUINO_UPDATER_ENABLE_NOTIFICATION", false},
    {"ARDUINO_CONFIG_FILE", true},
    {"ARDUINO_DATA_DIR", true},
    {"ARDUINO_DOWNLOADS_DIR", true},
    {"ARDUINO_SKETCHBOOK_DIR", true},
};

// The known variables set in env, each with the name env gives it. A lookup finds a
// name's first entry.
std::vector<std::pair<std::string, const ArduinoVariable*>>
setVariables(const EnvironmentEntries& env, PathRules rules) {
    std::vector<std::pair<std::string, const ArduinoVariable*>> found;
    for (const ArduinoVariable& v : kArduinoVariables) {
        const auto entry = std::find_if(env.begin(), env.end(), [&](const auto& e) {
            return samePathText(e.first, v.name, rules);
        });
        if (entry != env.end() && !entry->second.empty())
            found.emplace_back(entry->first, &v);
    }
    return found;
}

// "La variable d'environnement ARDUINO_LOCALE est définie : l'IDE Arduino la lit à la
// place du réglage de la configuration de chaque programme ; la retirer ..."
std::string environmentProblem(std::string_view name, bool folders) {
    return "La variable d'environnement " + std::string(name) +
           " est définie : l'IDE Arduino la lit à la place " +
           (folders ? "de la configuration" : "du réglage de la configuration") +
           " de chaque programme ; la retirer de l'environnement de la session puis "
           "relancer l'IDE";
}

} // namespace

std::vector<std::string> overridingVariables(const EnvironmentEntries& env, PathRules rules) {
    std::vector<std::string> names;
    for (const auto& found : setVariables(env, rules))
        names.push_back(found.first);
    return names;
}

std::vector<SettingProblem> checkEnvironment(const EnvironmentEntries& env, PathRules rules) {
    std::vector<SettingProblem> found;
    for (const auto& [name, variable] : setVariables(env, rules))
        found.push_back({Setting::Environment, environmentProblem(name, variable->folders)});
    return found;
}

std::vector<SettingProblem> checkSettings(const Param& param) {
    std::vector<SettingProblem> found;
    const std::string exe = "L'exécutable de l'IDE Arduino";
    if (param.PathExe.empty()) {
        found.push_back({Setting::Executable, problem(exe, "n'est pas renseigné")});
    } else {
        // The same check as a creation's, so the start-up says what "Valider" would say.
        const std::string fault = checkExecutable(param.PathExe).problem;
        if (fault == "introuvable")
            found.push_back({Setting::Executable, problem(exe, "n'existe plus")});
        else if (fault == "c'est un dossier")
            found.push_back({Setting::Executable, problem(exe, "est un dossier")});
        else if (fault.rfind("introuvable", 0) == 0)
            found.push_back({Setting::Executable, problem(exe, "est " + fault)});
        else if (!fault.empty())
            found.push_back({Setting::Executable, problem(exe, fault)});
    }
    if (auto fault = entryFault(param.YamlFile, false))
        found.push_back({Setting::IdeConfig, problem("Le fichier pref. de l'IDE Arduino", *fault)});
    if (auto fault = entryFault(param.CartesPath, true))
        found.push_back(
            {Setting::BoardVersions, problem("Le répertoire des versions de cartes", *fault)});
    if (auto fault = entryFault(param.RepertApplis, true))
        found.push_back({Setting::Applications, problem("Le répertoire des applications", *fault)});
    return found;
}

bool sameNameUpToNumbers(std::string_view a, std::string_view b, PathRules rules) {
    if (foldCase(a, rules) == foldCase(b, rules))
        return false;
    return shape(a, rules) == shape(b, rules);
}

std::optional<std::string> findUpdatedIde(const std::string& pathExe, PathRules rules) {
    if (pathExe.empty() || isBareProgramName(pathExe, rules))
        return std::nullopt;
    std::error_code ec;
    // Still there (a link that leads nowhere included): nothing to look for.
    const fs::file_status own = fs::symlink_status(toFsPath(pathExe), ec);
    if (own.type() != fs::file_type::not_found)
        return std::nullopt;
    const std::string name = lastComponent(pathExe, rules);
    const std::string folder = pathExe.substr(0, pathExe.size() - name.size());
    if (name.empty())
        return std::nullopt;

    std::optional<std::string> candidate;
    fs::directory_iterator it(toFsPath(folder.empty() ? std::string(".") : folder), ec);
    if (ec)
        return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        const std::string other = fromFsPath(it->path().filename());
        if (!sameNameUpToNumbers(name, other, rules))
            continue;
        std::error_code kindEc;
        if (!it->is_regular_file(kindEc))
            continue;
        if (candidate)
            return std::nullopt; // two look alike: the user chooses
        candidate = folder + other;
    }
    return candidate;
}

} // namespace orvelin
