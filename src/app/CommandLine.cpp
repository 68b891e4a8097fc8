#include "app/CommandLine.h"

#include "app/AnswerOutput.h"
#include "app/Arguments.h"
#include "workspace/messages/Message.h"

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

} // namespace

std::optional<int> answerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << messageText(Msg::CommandLineHelp);
            return 0;
        }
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
