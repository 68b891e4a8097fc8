// The command line on Windows: arguments read in wide form (argv holds them in the ANSI
// code page, where "Ω" or "日本" are lost) and split as Windows splits them; the answers
// and refusals of the tool, written as UTF-8 with CR LF into a redirected output, as the
// tool itself does before its window exists (tests/windows/cli/orvelin_cli.cpp).

#include "WinTestSupport.h"
#include "app/Arguments.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

std::string refused(const std::string& what) {
    return "orvelin : " + what + "\r\nPour en savoir plus : orvelin --help\r\n";
}

struct ToolRun {
    DWORD status = 0;
    std::string out, err;
};

// Starts the stand-alone start of the tool with a command line of its own, its outputs
// going to files, and waits for it.
ToolRun runTool(const std::wstring& arguments) {
    TempFolder temp;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const wchar_t* name) {
        return CreateFileW((temp / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = open(L"out.txt");
    const HANDLE err = open(L"err.txt");
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = out;
    start.hStdError = err;
    const fs::path program = besideThisProgram(L"orvelin_cli.exe");
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    ToolRun run;
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
    EXPECT_TRUE(started) << GetLastError();
    if (started) {
        WaitForSingleObject(process.hProcess, 30000);
        GetExitCodeProcess(process.hProcess, &run.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = rawBytes(temp / L"out.txt");
    run.err = rawBytes(temp / L"err.txt");
    return run;
}

} // namespace

// Split as Windows splits a command line, each argument in UTF-8, the program's name left
// out.
TEST(WindowsCommandLine, SplitsTheWideCommandLine) {
    EXPECT_EQ(splitCommandLine(L"orvelin.exe"), std::vector<std::string>{});
    EXPECT_EQ(
        splitCommandLine(L"\"C:\\Program Files\\Orvelin\\orvelin.exe\" -platform windows "
                         L"\"croquis été Ω.ino\" 日本 a\\\\\\\"b"),
        (std::vector<std::string>{"-platform", "windows", "croquis \xC3\xA9t\xC3\xA9 \xCE\xA9.ino",
                                  "\xE6\x97\xA5\xE6\x9C\xAC", "a\\\"b"}));
}

// The tool's start, as a process: every answer and refusal, the arguments shown as they
// were given, whatever the ANSI code page holds.
TEST(WindowsCommandLine, AnswersAsTheToolDoes) {
    struct Case {
        const wchar_t* arguments;
        DWORD status;
        std::string out, err;
    };
    const Case cases[] = {
        {L"", 100, "", ""},
        {L"--version", 0, "Orvelin " ORVELIN_VERSION "\r\n", ""},
        {L"\"croquis été Ω.ino\"", 2, "",
         refused("argument inattendu « croquis \xC3\xA9t\xC3\xA9 \xCE\xA9.ino »")},
        {L"--日本", 2, "", refused("option inconnue « --\xE6\x97\xA5\xE6\x9C\xAC »")},
        {L"-platform=windows", 2, "",
         refused(
             "l'option de Qt « -platform=windows » s'écrit sans « = » : « -platform windows »")},
        {L"-platform windows -style", 2, "",
         refused("l'option de Qt « -style » attend une valeur")},
        {L"-session", 2, "", refused("l'option de Qt « -session » attend une valeur")},
        {L"-platform windows -style=fusion -reverse", 100, "", ""},
        {L"-reverse=1", 2, "",
         refused("l'option de Qt « -reverse » ne prend pas de valeur : « -reverse=1 »")},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        const std::string args = narrow(c.arguments);
        EXPECT_EQ(run.status, c.status) << args;
        EXPECT_EQ(run.out, c.out) << args;
        EXPECT_EQ(run.err, c.err) << args;
    }
    // The help, whole, with Windows line ends.
    const ToolRun help = runTool(L"--help");
    EXPECT_EQ(help.status, 0u);
    EXPECT_TRUE(help.out.starts_with("Utilisation : orvelin [OPTION]\r\n\r\n")) << help.out;
    EXPECT_EQ(help.out.find("\n\n"), std::string::npos);
}
