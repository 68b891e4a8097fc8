// Starting programs on Windows: which files checkExecutable accepts (a path as given, a
// bare name looked up on PATH), and command lines that give a program exactly its
// arguments, split back by CommandLineToArgvW and by a started program.

#include "WinTestSupport.h"
#include "workspace/platform/Launch.h"

#include <gtest/gtest.h>

#include <shellapi.h>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

// T\Arduino IDE été holds the IDE, a read-me, a shortcut and a program with an upper-case
// extension; PATH is T\autre (where "arduino-ide.exe" is a folder) then, quoted as
// Windows allows, T\bin été (where it is a program).
class WindowsCheckExecutable : public ::testing::Test {
protected:
    WindowsCheckExecutable() : path_(L"PATH", pathValue()) {
        fs::create_directories(ide());
        fs::create_directories(temp_ / L"autre" / L"arduino-ide.exe");
        fs::create_directories(temp_ / L"bin été");
        for (const wchar_t* name :
             {L"Arduino IDE.exe", L"Lisez-moi.txt", L"Arduino IDE.lnk", L"OUTIL.EXE"})
            putRawBytes(ide() / name, "MZ");
        putRawBytes(temp_ / L"bin été" / L"arduino-ide.exe", "MZ");
    }

    std::wstring pathValue() const {
        return (temp_ / L"autre").wstring() + L";\"" + (temp_ / L"bin été").wstring() + L"\"";
    }
    fs::path ide() const { return temp_ / L"Arduino IDE été"; }
    std::string text(const fs::path& p) const { return narrow(p.wstring()); }

    TempFolder temp_;
    ScopedEnvironment path_;
};

} // namespace

TEST_F(WindowsCheckExecutable, AcceptsProgramFilesOnly) {
    const std::string exe = text(ide() / L"Arduino IDE.exe");
    std::string slashed = exe;
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    const std::string onPath = text(temp_ / L"bin été" / L"arduino-ide.exe");
    const std::string notAProgram = "n'est pas un programme Windows (.exe)";
    struct Case {
        std::string program, file, problem;
    };
    const Case cases[] = {
        {exe, exe, ""},
        {slashed, slashed, ""},
        {text(ide() / L"OUTIL.EXE"), text(ide() / L"OUTIL.EXE"), ""},
        {text(ide()), text(ide()), "c'est un dossier"},
        {text(ide() / L"Lisez-moi.txt"), text(ide() / L"Lisez-moi.txt"), notAProgram},
        {text(ide() / L"Arduino IDE.lnk"), text(ide() / L"Arduino IDE.lnk"), notAProgram},
        {text(ide() / L"absent.exe"), text(ide() / L"absent.exe"), "introuvable"},
        // A bare name is looked for on PATH, with ".exe" added; folders are passed over.
        {"arduino-ide", onPath, ""},
        {"arduino-ide.exe", onPath, ""},
        {"absent-ide", "", "introuvable dans les dossiers du PATH"},
    };
    for (const Case& c : cases) {
        const ExecutableCheck check = checkExecutable(c.program);
        EXPECT_EQ(check.file, c.file) << c.program;
        EXPECT_EQ(check.problem, c.problem) << c.program;
    }
}

namespace {

// Arguments whose quoting is easy to get wrong, and what each one is.
const std::vector<std::string> kAwkward = {
    "plain",
    "C:\\Applis été\\Détecteur de pluie\\Docs\\Détecteur de pluie_v1", // spaces, accents
    "",                                                                // empty
    "C:\\Program Files\\",     // trailing backslash inside quotes
    "C:\\fin\\",               // trailing backslash, no quotes needed
    "dit \"bonjour\"",         // quotes
    "\\\"",                    // backslash before a quote
    "a\\\\\"b c",              // two backslashes before a quote
    "a\\\\b",                  // backslashes not before a quote stay as they are
    "tab\there",               // a tab
    "\"",                      // a lone quote
    "fin \\\\",                // backslashes at the end of a quoted argument
    "日本語 ;$(x) & | %PATH%", // what a command interpreter would read
};

std::vector<std::string> splitByWindows(const std::string& commandLine) {
    const fs::path wide(std::u8string(commandLine.begin(), commandLine.end()));
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(wide.c_str(), &argc);
    std::vector<std::string> args;
    for (int i = 0; argv && i < argc; ++i)
        args.push_back(narrow(argv[i]));
    LocalFree(argv);
    return args;
}

} // namespace

TEST(WindowsCommandLine, CommandLineToArgvWGivesBackEachArgument) {
    const std::string program = "C:\\Program Files\\Arduino IDE été\\Arduino IDE.exe";
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), kAwkward.begin(), kAwkward.end());
    EXPECT_EQ(splitByWindows(windowsCommandLine(program, kAwkward)), expected);
    for (const std::string& arg : kAwkward)
        EXPECT_EQ(splitByWindows(windowsCommandLine(program, {arg})),
                  (std::vector<std::string>{program, arg}))
            << arg;
}

TEST(WindowsCommandLine, AStartedProgramSeesExactlyItsArguments) {
    TempFolder temp;
    const fs::path exe = temp / L"Arduino IDE été" / L"Arduino IDE.exe";
    fs::create_directories(exe.parent_path());
    fs::copy_file(besideThisProgram(L"orvelin_recording_ide.exe"), exe);
    const fs::path record = temp / L"ide-record";
    ScopedEnvironment recordTo(L"ORVELIN_FAKE_IDE_RECORD", record.wstring());

    ASSERT_TRUE(runAndWait(narrow(exe.wstring()), kAwkward));
    const std::vector<IdeRun> runs = readIdeRuns(record);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, kAwkward);

    const std::string absent = narrow((temp / L"absent.exe").wstring());
    EXPECT_FALSE(runAndWait(absent, {}));
    EXPECT_THROW(startDetached(absent, {"x"}), LaunchError);
}
