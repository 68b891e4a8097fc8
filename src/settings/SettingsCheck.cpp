#include "settings/SettingsCheck.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/SystemReason.h"
#include "workspace/platform/Launch.h"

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

} // namespace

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
