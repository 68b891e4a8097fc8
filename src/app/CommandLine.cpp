#include "app/CommandLine.h"

#include "app/AnswerOutput.h"
#include "app/Arguments.h"
#include "settings/ParamFile.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/ProfileExport.h"

#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

namespace orvelin {
namespace {

constexpr std::string_view kHelpHead =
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
    "      --version  afficher la version et quitter\n";

constexpr std::string_view kHelpTail =
    "\n"
    "Les options de Qt (-platform, -style, ...) sont transmises à Qt.\n";

// The options that the toolkit takes out of the command line itself, with one dash or
// two, and the forms it takes them in. Any other form is left in the command line by
// the toolkit and ignored, so the tool refuses it rather than start without it.
enum class Form {
    Flag,          // -reverse
    Value,         // -platform offscreen
    ValueOrEquals, // -style fusion, -style=fusion
    EqualsOnly,    // -qmljsdebugger=port:1234
};

constexpr std::pair<std::string_view, Form> kToolkitOptions[] = {
    {"platform", Form::Value},
    {"platformpluginpath", Form::Value},
    {"platformtheme", Form::Value},
    {"plugin", Form::Value},
    {"qmljsdebugger", Form::EqualsOnly},
    {"qwindowgeometry", Form::Value},
    {"qwindowicon", Form::Value},
    {"qwindowtitle", Form::Value},
    {"reverse", Form::Flag},
    {"session", Form::Value},
    {"display", Form::Value},
    {"geometry", Form::Value},
    {"style", Form::ValueOrEquals},
    {"stylesheet", Form::ValueOrEquals},
    {"widgetcount", Form::Flag},
};

struct ToolkitArgument {
    bool takesNext = false; // the next argument is its value
    std::string refusal;    // not a form the toolkit takes: why
};

// For an argument that names one of the toolkit's options: how it is taken.
std::optional<ToolkitArgument> toolkitOption(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-')
        return std::nullopt;
    const std::string_view dashes = arg.starts_with("--") ? "--" : "-";
    std::string_view rest = arg.substr(dashes.size());
    const std::size_t equals = rest.find('=');
    const std::string_view name = rest.substr(0, equals);
    const bool withEquals = equals != std::string_view::npos;
    for (const auto& [option, form] : kToolkitOptions) {
        if (name != option)
            continue;
        ToolkitArgument taken;
        const std::string written(arg);
        switch (form) {
        case Form::Flag:
            if (withEquals)
                taken.refusal = "l'option de Qt « " + std::string(dashes) + std::string(name) +
                                " » ne prend pas de valeur : « " + written + " »";
            break;
        case Form::Value:
            if (withEquals)
                taken.refusal = "l'option de Qt « " + written + " » s'écrit sans « = » : « " +
                                std::string(dashes) + std::string(name) + " " +
                                std::string(rest.substr(equals + 1)) + " »";
            else
                taken.takesNext = true;
            break;
        case Form::ValueOrEquals:
            taken.takesNext = !withEquals;
            break;
        case Form::EqualsOnly:
            if (!withEquals)
                taken.refusal =
                    "l'option de Qt « " + written + " » s'écrit « " + written + "=valeur »";
            break;
        }
        return taken;
    }
    return std::nullopt;
}

int refuse(std::ostream& err, const std::string& what) {
    err << "orvelin : " << what << "\n"
        << "Pour en savoir plus : orvelin --help\n";
    return 2;
}

// --exporter-profil: the program's build profile written with the settings of the
// parameter file in the current folder, as the window would. 0 and the file's path
// once written; 2 and why when nothing is.
int exportProfileCommand(const std::string& nomProg, const std::string& fqbn, std::ostream& out,
                         std::ostream& err) {
    const std::string here = currentFolder();
    const std::string paramFile = joinPath(here, "Fiparam.json", hostRules());
    const ParamLoad load = loadParamForUse(toFsPath(paramFile), here);
    if (load.outcome == ParamLoad::Outcome::Missing) {
        err << "orvelin : " << messageText(Msg::ProfileNoParamFile, quotedPath(paramFile)) << "\n";
        return 2;
    }
    if (load.outcome == ParamLoad::Outcome::Unusable) {
        err << "orvelin : "
            << messageText(Msg::ProfileParamUnusable, quotedPath(paramFile), load.reason) << "\n";
        return 2;
    }
    const ProfileExportOutcome outcome =
        exportProfile({load.param.RepertApplis, lastComponent(load.param.YamlFile, hostRules()),
                       nomProg, fqbn});
    if (!outcome.done) {
        err << "orvelin : " << outcome.message << "\n";
        return 2;
    }
    out << outcome.message << "\n";
    return 0;
}

} // namespace

std::optional<int> answerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err) {
    std::optional<std::string> exportName;
    std::string fqbn;
    bool fqbnGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << kHelpHead << messageText(Msg::ProfileHelp) << kHelpTail;
            return 0;
        }
        // The options that write a program's files, each with its value after "=".
        bool taken = false;
        for (const auto& [option, value] : {std::pair<std::string_view, std::string_view>{
                                                "--exporter-profil", "NOM"},
                                            {"--fqbn", "VENDEUR:ARCH:CARTE"}}) {
            if (arg != option && !(arg.starts_with(option) && arg.size() > option.size() &&
                                   arg[option.size()] == '='))
                continue;
            const std::string given =
                arg.size() > option.size() ? arg.substr(option.size() + 1) : std::string();
            if (given.empty())
                return refuse(err, messageText(Msg::ProfileOptionValue, option, value));
            if (option == "--fqbn") {
                fqbn = given;
                fqbnGiven = true;
            } else {
                exportName = given;
            }
            taken = true;
        }
        if (taken)
            continue;
        if (arg == "--version") {
            out << "Orvelin " ORVELIN_VERSION "\n";
            return 0;
        }
        if (const std::optional<ToolkitArgument> taken = toolkitOption(arg)) {
            if (!taken->refusal.empty())
                return refuse(err, taken->refusal);
            if (taken->takesNext && ++i == args.size())
                return refuse(err, "l'option de Qt « " + arg + " » attend une valeur");
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return refuse(err, "option inconnue « " + arg + " »");
        return refuse(err, "argument inattendu « " + arg + " »");
    }
    if (fqbnGiven && !exportName)
        return refuse(err, messageText(Msg::ProfileFqbnAlone));
    if (exportName)
        return exportProfileCommand(*exportName, fqbn, out, err);
    return std::nullopt;
}

std::optional<int> answerProcessCommandLine(int argc, char* argv[]) {
    std::ostringstream out, err;
    const std::optional<int> status = answerCommandLine(commandLineArguments(argc, argv), out, err);
    if (status)
        showAnswer(out.str(), err.str(), *status != 0);
    return status;
}

} // namespace orvelin
