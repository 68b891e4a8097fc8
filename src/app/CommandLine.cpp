#include "app/CommandLine.h"

#include <ostream>
#include <string_view>
#include <utility>

namespace orvelin {
namespace {

constexpr std::string_view kHelp =
    "Utilisation : orvelin [OPTION]\n"
    "\n"
    "Orvelin donne à chaque programme Arduino son propre dossier dans le répertoire des\n"
    "applications, un dossier Docs pour les versions de son croquis et sa propre copie de\n"
    "la configuration de l'IDE Arduino ; avant que l'IDE travaille sur un programme, cette\n"
    "copie redevient la configuration de l'IDE. Sans option, la fenêtre s'ouvre ; les\n"
    "paramètres sont gardés dans Fiparam.json, dans le dossier courant.\n"
    "\n"
    "Options :\n"
    "  -h, --help     afficher cette aide et quitter\n"
    "      --version  afficher la version et quitter\n"
    "\n"
    "Les options de Qt (-platform, -style, ...) sont transmises à Qt.\n";

// The options that the toolkit takes out of the command line itself, with one dash or
// two; true: followed by a value (unless given as -option=value).
constexpr std::pair<std::string_view, bool> kToolkitOptions[] = {
    {"platform", true},       {"platformpluginpath", true},
    {"platformtheme", true},  {"plugin", true},
    {"qmljsdebugger", false}, {"qwindowgeometry", true},
    {"qwindowicon", true},    {"qwindowtitle", true},
    {"reverse", false},       {"session", true},
    {"display", true},        {"geometry", true},
    {"style", true},          {"stylesheet", true},
    {"widgetcount", false},
};

// For an argument that is one of the toolkit's options: whether a value follows it.
std::optional<bool> toolkitOption(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-')
        return std::nullopt;
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    for (const auto& [option, takesValue] : kToolkitOptions) {
        if (name == option)
            return takesValue && equals == std::string_view::npos;
    }
    return std::nullopt;
}

int refuse(std::ostream& err, const std::string& what) {
    err << "orvelin : " << what << "\n"
        << "Pour en savoir plus : orvelin --help\n";
    return 2;
}

} // namespace

std::optional<int> answerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return 0;
        }
        if (arg == "--version") {
            out << "Orvelin " ORVELIN_VERSION "\n";
            return 0;
        }
        if (const std::optional<bool> takesValue = toolkitOption(arg)) {
            if (*takesValue)
                ++i;
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return refuse(err, "option inconnue « " + arg + " »");
        return refuse(err, "argument inattendu « " + arg + " »");
    }
    return std::nullopt;
}

} // namespace orvelin
