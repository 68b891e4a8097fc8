#include "settings/SettingsCheck.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/Launch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// "Le répertoire des applications" n'existe plus : Param → Modifier les paramètres.
std::string problem(Msg what, const std::string& fault) {
    return messageText(Msg::SettingProblem, messageText(what), fault, correctSettingsText());
}

// What is wrong with a setting that must name an existing entry of the expected kind, or
// nothing. Follows links, as the tool's later uses of the path do.
std::optional<std::string> entryFault(const std::string& path, bool folder) {
    if (path.empty())
        return messageText(Msg::SettingNotGiven);
    std::error_code ec;
    const fs::file_status st = fs::status(toFsPath(path), ec);
    if (st.type() == fs::file_type::not_found)
        return messageText(Msg::SettingNoLongerExists);
    if (ec)
        return messageText(Msg::SettingUnreachable, systemReason(ec));
    if (folder && !fs::is_directory(st))
        return messageText(Msg::SettingNotAFolder);
    if (!folder && fs::is_directory(st))
        return messageText(Msg::SettingIsAFolder);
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
    return messageText(folders ? Msg::SettingEnvironmentFolders : Msg::SettingEnvironmentValue,
                       name);
}

} // namespace

std::string correctSettingsText() {
    return messageText(Msg::CorrectSettings);
}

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
    const Msg exe = Msg::SettingExecutable;
    if (param.PathExe.empty()) {
        found.push_back({Setting::Executable, problem(exe, messageText(Msg::SettingNotGiven))});
    } else {
        // The same check as a creation's, so the start-up says what "Valider" would say.
        const ExecutableCheck check = checkExecutable(param.PathExe);
        switch (check.fault) {
        case ExecutableCheck::Fault::None:
            break;
        case ExecutableCheck::Fault::Missing:
            found.push_back(
                {Setting::Executable, problem(exe, messageText(Msg::SettingNoLongerExists))});
            break;
        case ExecutableCheck::Fault::Folder:
            found.push_back(
                {Setting::Executable, problem(exe, messageText(Msg::SettingIsAFolder))});
            break;
        case ExecutableCheck::Fault::NotOnPath:
            found.push_back({Setting::Executable,
                             problem(exe, messageText(Msg::SettingIsFault, check.problem))});
            break;
        case ExecutableCheck::Fault::NotStartable:
            found.push_back({Setting::Executable, problem(exe, check.problem)});
            break;
        }
    }
    if (auto fault = entryFault(param.YamlFile, false))
        found.push_back({Setting::IdeConfig, problem(Msg::SettingIdeConfig, *fault)});
    if (auto fault = entryFault(param.CartesPath, true))
        found.push_back({Setting::BoardVersions, problem(Msg::SettingBoardVersions, *fault)});
    if (auto fault = entryFault(param.RepertApplis, true))
        found.push_back({Setting::Applications, problem(Msg::SettingApplications, *fault)});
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
