// The command line: --help and --version answer in French and end the run, anything
// else of the tool's own is refused with status 2, the toolkit's options pass on; and
// the built executable answers so without any display.

#include "app/CommandLine.h"
#include "support/CoreSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace orvelin;

namespace {

// Stands for the help text, which is checked by its parts.
const std::string kHelp = "<help>";

// The help: the usage line first, then what the tool does and both options.
::testing::AssertionResult isHelp(const std::string& text) {
    const bool ok =
        text.starts_with("Utilisation : orvelin [OPTION]\n\n") &&
        text.find("\n  -h, --help     afficher cette aide et quitter\n") != std::string::npos &&
        text.find("\n      --version  afficher la version et quitter\n") != std::string::npos &&
        text.find("Fiparam.json") != std::string::npos && text.ends_with("\n");
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << text;
}

const std::string kVersion = "Orvelin 1.0.0\n";

std::string refused(const std::string& what) {
    return "orvelin : " + what + "\nPour en savoir plus : orvelin --help\n";
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<int> status; // nothing: the window starts
    std::string out;
    std::string err;
};

// clang-format off
const Case kCases[] = {
    {"no argument starts the window", {}, std::nullopt, "", ""},
    {"help", {"--help"}, 0, kHelp, ""},
    {"short help", {"-h"}, 0, kHelp, ""},
    {"version", {"--version"}, 0, kVersion, ""},
    {"the first answer ends the run", {"--version", "--help"}, 0, kVersion, ""},
    {"unknown option", {"--verbose"}, 2, "", refused("option inconnue « --verbose »")},
    {"unknown short option", {"-v"}, 2, "", refused("option inconnue « -v »")},
    {"refused before a later help", {"--bavard", "--help"}, 2, "", refused("option inconnue « --bavard »")},
    {"a stray argument", {"croquis.ino"}, 2, "", refused("argument inattendu « croquis.ino »")},
    {"Qt options with their values", {"-platform", "offscreen", "-style", "fusion", "-reverse"}, std::nullopt, "", ""},
    {"Qt options with two dashes or =", {"--platform", "offscreen", "-style=fusion", "-qwindowtitle", "T"}, std::nullopt, "", ""},
    {"help after Qt options", {"-platform", "offscreen", "--help"}, 0, kHelp, ""},
    {"a Qt option's value is not an option", {"-qwindowtitle", "--help"}, std::nullopt, "", ""},
    {"unknown after Qt options", {"-session", "s1", "--x"}, 2, "", refused("option inconnue « --x »")},
    {"the = forms Qt takes", {"-style=fusion", "--stylesheet=a.qss", "-qmljsdebugger=port:1234"}, std::nullopt, "", ""},
    {"a = form Qt ignores", {"-platform=offscreen"}, 2, "", refused("l'option de Qt « -platform=offscreen » s'écrit sans « = » : « -platform offscreen »")},
    {"a = form with two dashes", {"--qwindowtitle=Mon titre"}, 2, "", refused("l'option de Qt « --qwindowtitle=Mon titre » s'écrit sans « = » : « --qwindowtitle Mon titre »")},
    {"an empty = value", {"-session="}, 2, "", refused("l'option de Qt « -session= » s'écrit sans « = » : « -session  »")},
    {"a flag given a value", {"-reverse=oui"}, 2, "", refused("l'option de Qt « -reverse » ne prend pas de valeur : « -reverse=oui »")},
    {"an = only option without it", {"-qmljsdebugger"}, 2, "", refused("l'option de Qt « -qmljsdebugger » s'écrit « -qmljsdebugger=valeur »")},
    {"-platform last", {"-platform"}, 2, "", refused("l'option de Qt « -platform » attend une valeur")},
    {"-style last", {"-platform", "offscreen", "-style"}, 2, "", refused("l'option de Qt « -style » attend une valeur")},
    {"--session last", {"--session"}, 2, "", refused("l'option de Qt « --session » attend une valeur")},
    {"a value that looks like an option", {"-platform", "-style"}, std::nullopt, "", ""},
    {"help before a refused form", {"--help", "-platform=offscreen"}, 0, kHelp, ""},
    {"accented argument", {"croquis é Ω.ino"}, 2, "", refused("argument inattendu « croquis é Ω.ino »")},
};
// clang-format on

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, AnswersOrStartsTheWindow) {
    const Case& c = GetParam();
    std::ostringstream out, err;
    EXPECT_EQ(answerCommandLine(c.args, out, err), c.status);
    if (c.out == kHelp)
        EXPECT_TRUE(isHelp(out.str()));
    else
        EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return test::caseName(info.param.name); });

// The built tool, with no display and no platform named: it must answer before it
// needs one.
TEST(CommandLineOfTheTool, AnswersWithoutADisplay) {
    struct Run {
        std::string arg;
        int status;
        std::string out;
        std::string err;
    };
    const Run runs[] = {
        {"--help", 0, kHelp, ""},
        {"--version", 0, kVersion, ""},
        {"--inconnue", 2, "", refused("option inconnue « --inconnue »")},
    };
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view e = *entry;
        if (!e.starts_with("DISPLAY=") && !e.starts_with("WAYLAND_DISPLAY=") &&
            !e.starts_with("QT_QPA_PLATFORM="))
            env.push_back(*entry);
    }
    env.push_back(nullptr);
    test::TempFolder outputs;
    const std::string tool = test::textOf(test::binFolder() / "orvelin");
    for (const Run& run : runs) {
        const std::string out = test::textOf(outputs.path() / "out");
        const std::string err = test::textOf(outputs.path() / "err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::string program = tool, arg = run.arg;
        char* argv[] = {program.data(), arg.data(), nullptr};
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0) << std::strerror(spawned);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid) << run.arg;
        ASSERT_TRUE(WIFEXITED(status)) << run.arg;
        EXPECT_EQ(WEXITSTATUS(status), run.status) << run.arg;
        const std::string said = test::fileBytes(outputs.path() / "out");
        if (run.out == kHelp)
            EXPECT_TRUE(isHelp(said));
        else
            EXPECT_EQ(said, run.out);
        EXPECT_EQ(test::fileBytes(outputs.path() / "err"), run.err);
    }
}

} // namespace
