#include "app/CommandLine.h"

#include "app/AnswerOutput.h"
#include "app/Arguments.h"
#include "settings/ParamFile.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/Export.h"
#include "workspace/operations/Import.h"
#include "workspace/operations/ProfileExport.h"

#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

namespace orvelin {
namespace {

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
                taken.refusal = messageText(Msg::ToolkitFlagTakesNoValue,
                                            std::string(dashes) + std::string(name), written);
            break;
        case Form::Value:
            if (withEquals)
                taken.refusal = messageText(Msg::ToolkitValueWithoutEquals, written,
                                            std::string(dashes) + std::string(name) + " " +
                                                std::string(rest.substr(equals + 1)));
            else
                taken.takesNext = true;
            break;
        case Form::ValueOrEquals:
            taken.takesNext = !withEquals;
            break;
        case Form::EqualsOnly:
            if (!withEquals)
                taken.refusal = messageText(Msg::ToolkitEqualsOnly, written);
            break;
        }
        return taken;
    }
    return std::nullopt;
}

int refuse(std::ostream& err, const std::string& what) {
    err << messageText(Msg::CommandLineRefusal, what);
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

// The options that write a program's files, each written "--name=value". Their names
// and what stands for their value are the command line's own words, the same in every
// language (the help writes them so).
constexpr std::string_view kExportProfile = "--exporter-profil";
constexpr std::string_view kFqbn = "--fqbn";
constexpr std::string_view kExportProgram = "--exporter-programme";
constexpr std::string_view kTo = "--vers";
constexpr std::string_view kImport = "--importer";
constexpr std::string_view kNewName = "--nom";
constexpr std::string_view kNameValue = "NOM";

// The profile's options, and the share commands' options, with what stands for their
// value in the messages.
constexpr std::pair<std::string_view, std::string_view> kProfileOptions[] = {
    {kExportProfile, kNameValue},
    {kFqbn, "VENDEUR:ARCH:CARTE"},
};
constexpr std::pair<std::string_view, std::string_view> kShareOptions[] = {
    {kExportProgram, kNameValue},
    {kTo, "FICHIER.zip"},
    {kImport, "FICHIER.zip|DOSSIER"},
    {kNewName, "NOM2"},
};

// --exporter-programme with --vers, --importer with --nom: run with the settings of the
// parameter file in the current folder, as the window would. 0 and what was done; 2 and
// why when nothing is.
int shareCommand(const std::vector<std::pair<std::string, std::string>>& given,
                 const std::optional<std::string>& fqbn, std::ostream& out, std::ostream& err) {
    const auto value = [&given](std::string_view name) -> const std::string* {
        for (const auto& [n, v] : given)
            if (n == name)
                return &v;
        return nullptr;
    };
    // One command, whole: each option once, with its partner, none of the other command's.
    const bool exporting = value(kExportProgram) || value(kTo);
    const std::string main(exporting ? kExportProgram : kImport);
    const std::string partner(exporting ? kTo : kNewName);
    const std::string ours = value(main) ? main : partner; // one of them is given
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (given[i].first != main && given[i].first != partner)
            return refuse(err, messageText(Msg::CliNotWith, given[i].first, ours));
        for (std::size_t j = 0; j < i; ++j)
            if (given[j].first == given[i].first)
                return refuse(err, messageText(Msg::CliNotWith, given[i].first, given[j].first));
    }
    if (fqbn && !exporting)
        return refuse(err, messageText(Msg::CliNotWith, kFqbn, ours));
    if (!value(main))
        return refuse(err, messageText(Msg::CliNeedsAlso, partner, main));
    if (!value(partner))
        return refuse(err, messageText(Msg::CliNeedsAlso, main, partner));

    const PathRules rules = hostRules();
    const std::string here = currentFolder();
    const std::string paramFile = joinPath(here, "Fiparam.json", rules);
    const ParamLoad load = loadParamForUse(toFsPath(paramFile), here);
    if (load.outcome == ParamLoad::Outcome::Missing) {
        err << "orvelin : " << messageText(Msg::CliNoParam, quotedPath(here)) << "\n";
        return 2;
    }
    if (load.outcome == ParamLoad::Outcome::Unusable) {
        err << "orvelin : " << messageText(Msg::CliParamUnusable, quotedPath(here), load.reason)
            << "\n";
        return 2;
    }
    const Param& p = load.param;
    bool done = false;
    std::string message;
    if (exporting) {
        ProgramExportRequest r;
        r.RepertApplis = p.RepertApplis;
        r.YamlName = lastComponent(p.YamlFile, rules);
        r.NomProg = *value(main);
        r.target = absoluteNormalised(*value(partner), here, rules);
        r.fqbn = fqbn.value_or("");
        const ProgramExportOutcome outcome = exportProgram(r);
        done = outcome.done;
        message = outcome.message;
    } else {
        ImportRequest r;
        r.source = absoluteNormalised(*value(main), here, rules);
        r.NomProg = *value(partner);
        r.CartesPath = p.CartesPath;
        r.RepertApplis = p.RepertApplis;
        r.YamlFile = p.YamlFile;
        r.YamlName = lastComponent(p.YamlFile, rules);
        const ImportOutcome outcome = importProgram(r);
        done = outcome.result == ImportOutcome::Result::Done;
        message = outcome.message;
        // A new board version: what to install in it, and from where.
        if (done && outcome.plan.newBoard)
            message += "\n" + installReminder(outcome.plan);
    }
    if (!done) {
        err << "orvelin : " << message << "\n";
        return 2;
    }
    out << message << "\n";
    return 0;
}

} // namespace

std::optional<int> answerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err) {
    std::optional<std::string> exportName;
    std::string fqbn;
    bool fqbnGiven = false;
    std::vector<std::pair<std::string, std::string>> shared; // the share commands' options
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << messageText(Msg::CommandLineHelp,
                               messageText(Msg::ProfileHelp) + messageText(Msg::ShareHelp));
            return 0;
        }
        // The options that write a program's files, each with its value after "=".
        bool taken = false;
        for (const auto& [option, value] : kProfileOptions) {
            if (arg != option && !(arg.starts_with(option) && arg.size() > option.size() &&
                                   arg[option.size()] == '='))
                continue;
            const std::string given =
                arg.size() > option.size() ? arg.substr(option.size() + 1) : std::string();
            if (given.empty())
                return refuse(err, messageText(Msg::ProfileOptionValue, option, value));
            if (option == kFqbn) {
                fqbn = given;
                fqbnGiven = true;
            } else {
                exportName = given;
            }
            taken = true;
        }
        if (taken)
            continue;
        for (const auto& [option, value] : kShareOptions) {
            if (arg != option && !(arg.starts_with(option) && arg.size() > option.size() &&
                                   arg[option.size()] == '='))
                continue;
            if (arg.size() <= option.size() + 1)
                return refuse(err, messageText(Msg::ProfileOptionValue, option, value));
            shared.emplace_back(std::string(option), arg.substr(option.size() + 1));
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
                return refuse(err, messageText(Msg::ToolkitNeedsValue, arg));
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-')
            return refuse(err, messageText(Msg::UnknownOption, arg));
        return refuse(err, messageText(Msg::UnexpectedArgument, arg));
    }
    if (!shared.empty() && exportName)
        return refuse(err, messageText(Msg::CliNotWith, shared.front().first, kExportProfile));
    // --fqbn also chooses the board of the profile that --exporter-programme writes.
    if (!shared.empty())
        return shareCommand(shared, fqbnGiven ? std::optional<std::string>(fqbn) : std::nullopt,
                            out, err);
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
