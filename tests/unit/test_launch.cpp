// Starting programs: the command line a Windows program reads back as its arguments,
// the lookup of a bare name on PATH, and what the executable check refuses on Linux with
// real files.

#include "support/CoreSupport.h"
#include "workspace/platform/Launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

struct QuoteCase {
    const char* what;
    std::vector<std::string> args;
    const char* line;
};

// Expected lines written out by hand from the C run-time's rules: 2n backslashes before
// a quote give n backslashes and end or start a quoted part; 2n+1 give n and a quote.
const QuoteCase kQuoteCases[] = {
    {"no argument", {}, R"("C:\IDE\arduino ide.exe")"},
    {"plain",
     {"C:\\Applis\\Test1\\Docs\\Test1_v1"},
     R"("C:\IDE\arduino ide.exe" C:\Applis\Test1\Docs\Test1_v1)"},
    {"spaces", {"C:\\Mes applis\\Été 1"}, R"("C:\IDE\arduino ide.exe" "C:\Mes applis\Été 1")"},
    {"empty", {""}, R"("C:\IDE\arduino ide.exe" "")"},
    {"trailing backslash with a space",
     {"C:\\Mes applis\\"},
     R"("C:\IDE\arduino ide.exe" "C:\Mes applis\\")"},
    {"trailing backslash alone", {"C:\\Applis\\"}, R"("C:\IDE\arduino ide.exe" C:\Applis\)"},
    {"quote", {"a\"b"}, R"("C:\IDE\arduino ide.exe" "a\"b")"},
    {"backslashes before a quote", {"a\\\\\"b"}, R"("C:\IDE\arduino ide.exe" "a\\\\\"b")"},
    {"tab", {"a\tb"}, "\"C:\\IDE\\arduino ide.exe\" \"a\tb\""},
    {"several", {"x", "y z"}, R"("C:\IDE\arduino ide.exe" x "y z")"},
};

TEST(WindowsCommandLine, QuotesWhatTheRunTimeWouldSplit) {
    for (const QuoteCase& c : kQuoteCases)
        EXPECT_EQ(windowsCommandLine("C:\\IDE\\arduino ide.exe", c.args), c.line) << c.what;
}

TEST(BareProgramName, OnlyANameWithoutSeparatorIsLookedUp) {
    EXPECT_TRUE(isBareProgramName("arduino-ide", PathRules::Posix));
    EXPECT_TRUE(isBareProgramName("arduino ide", PathRules::Windows));
    EXPECT_TRUE(isBareProgramName("a\\b", PathRules::Posix));
    EXPECT_FALSE(isBareProgramName("a\\b", PathRules::Windows));
    EXPECT_FALSE(isBareProgramName("./arduino-ide", PathRules::Posix));
    EXPECT_FALSE(isBareProgramName("/opt/arduino-ide", PathRules::Posix));
    EXPECT_FALSE(isBareProgramName("C:arduino.exe", PathRules::Windows));
    EXPECT_FALSE(isBareProgramName("", PathRules::Posix));
}

TEST(FindOnPath, TriesEachFolderInOrder) {
    const std::set<std::string> present = {
        "/usr/bin/arduino-ide", "/opt/bin/arduino-ide",    "./tool",
        "C:\\IDE\\arduino.exe", "D:\\Outils\\avrdude.com", "C:\\IDE\\plain"};
    const auto usable = [&](const std::string& p) { return present.count(p) > 0; };
    const auto find = [&](const char* name, const char* path, PathRules rules) {
        return findOnPath(name, path, rules, usable).value_or("<none>");
    };
    EXPECT_EQ(find("arduino-ide", "/bin:/usr/bin:/opt/bin", PathRules::Posix),
              "/usr/bin/arduino-ide");
    EXPECT_EQ(find("arduino-ide", "/bin", PathRules::Posix), "<none>");
    EXPECT_EQ(find("tool", "/bin::/usr/bin", PathRules::Posix), "./tool");
    EXPECT_EQ(find("tool", "", PathRules::Posix), "./tool");
    EXPECT_EQ(find("arduino", "C:\\Windows;C:\\IDE", PathRules::Windows), "C:\\IDE\\arduino.exe");
    EXPECT_EQ(find("arduino", "\"C:\\IDE\"", PathRules::Windows), "C:\\IDE\\arduino.exe");
    EXPECT_EQ(find("avrdude", "C:\\IDE;;D:\\Outils", PathRules::Windows),
              "D:\\Outils\\avrdude.com");
    EXPECT_EQ(find("plain", "C:\\IDE", PathRules::Windows), "C:\\IDE\\plain");
    // An extension given is not completed, and an empty entry is no folder on Windows.
    EXPECT_EQ(find("arduino.bat", "C:\\IDE", PathRules::Windows), "<none>");
    EXPECT_EQ(find("tool", ";", PathRules::Windows), "<none>");
}

#ifndef _WIN32
// Executable bits and "#!" scripts: what Linux starts. What Windows accepts is tested in
// tests/windows/test_launch.cpp.
class ExecutableCheckTest : public ::testing::Test {
protected:
    test::World world;

    std::string executable(const std::string& relative, const std::string& bytes) {
        const std::string p = world.makeFile(relative, bytes);
        fs::permissions(world.at(relative),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
        return p;
    }
};

TEST_F(ExecutableCheckTest, AcceptsAnExecutableFileAndFindsABareNameOnPath) {
    const std::string ide = executable("ide/arduino-ide", "#!/bin/sh\nexit 0\n");
    ExecutableCheck check = checkExecutable(ide);
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.file, ide);

    // The world's tools' folder comes first on PATH.
    executable("outils/mon-ide", "#!/bin/sh\nexit 0\n");
    check = checkExecutable("mon-ide");
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.file, world.text("outils/mon-ide"));

    // An interpreter that is gone is only seen when the program is started.
    const std::string broken = executable("ide/casse", "#!/chemin/introuvable\n");
    EXPECT_EQ(checkExecutable(broken).problem, "");
}

TEST_F(ExecutableCheckTest, RefusesWhatCannotBeStarted) {
    const std::string text = world.makeFile("ide/notes.txt", "texte");
    fs::permissions(world.at("ide/notes.txt"), fs::perms::owner_read | fs::perms::owner_write);
    const std::string folder = world.makeDir("ide/Arduino IDE");
    const struct {
        std::string program;
        const char* problem;
    } cases[] = {
        {world.text("ide/absent"), "introuvable"},
        {folder, "c'est un dossier"},
        {text, "n'est pas exécutable"}, // permission bits stop root too for X_OK
        {"programme-absent-du-path", "introuvable dans les dossiers du PATH"},
        {"/dev/null", "n'est pas exécutable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkExecutable(c.program).problem, c.problem) << c.program;
}

#endif

} // namespace
