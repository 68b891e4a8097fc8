// The tests' own driver: one operation of the core in a process of its own, so that a
// test can kill it at any write or run two at once. Without a window and without Qt; it
// inherits the environment the test's world sets (HOME or LOCALAPPDATA, PATH with the
// IDE's stand-in).
//
//   orvelin_operation [--tuer-a N] valider|oui|corbeille key=value...
//       The operation, given its request (tests/guarantee/OperationArguments.h), as the
//       window runs it; with --tuer-a, killed just before the N-th change of the file
//       layer (faultinjection::killAtChange). Prints one line, "fait (N changements)"
//       or why not; exits 0 when done (its files whole and published), 1 when refused
//       or undone.
//   orvelin_operation demarrer
//       What the tool does at start: takes back what a killed run left. Prints its line.
//   orvelin_operation tenir SECONDES
//       Holds the change lock that long, as another window's change would; prints
//       "tenu" once it holds it.
//   orvelin_operation suite SEED COUNT key=value...
//       COUNT operations drawn from SEED, each under the change lock, each logged (see
//       runSuite below).

#include "../OperationArguments.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/operations/BoardChoice.h"
#include "workspace/operations/Validation.h"
#include "workspace/platform/RunningIde.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "workspace/files/WinText.h"

#include <windows.h>

#include <shellapi.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace orvelin;
using namespace orvelin::guarantee;
namespace fs = std::filesystem;

namespace {

int say(const std::string& line, int status) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return status;
}

std::string counted() {
    return " (" + std::to_string(faultinjection::changesCounted()) + " changements)";
}

// ---------------------------------------------------------------------------------
// One operation

int validate(const Fields& fields) {
    const ValidationOutcome out = validateProgram(creationRequestOf(fields));
    if (!out.holds())
        return say("refusé : " + out.ErrMsg + counted(), 1);
    switch (out.outcome.result) {
    case CreationOutcome::Result::Started:
        return say("fait" + counted(), 0);
    case CreationOutcome::Result::Refused:
        return say("refusé : " + out.outcome.message + counted(), 1);
    case CreationOutcome::Result::Undone:
        return say("défait : " + out.outcome.message + counted(), 1);
    case CreationOutcome::Result::StartFailed:
        // The files are whole and published; only the IDE's start failed (under Wine a
        // start now and then fails with an internal error).
        return say("fait, IDE non lancé : " + out.outcome.message + counted(), 0);
    }
    return 1;
}

int reopen(const Fields& fields) {
    const ReopenOutcome out = reopenProgram(reopenRequestOf(fields));
    // Showing the folder afterwards is the desktop's part, not the files': under Wine
    // the shell now and then fails to start its file manager.
    if (out.done || out.published)
        return say("fait" + counted(), 0);
    return say("refusé : " + out.message + counted(), 1);
}

int trash(const Fields& fields) {
    std::string version;
    const OverviewRequest request = overviewRequestOf(fields, version);
    const TrashVersionOutcome out = trashBoardVersion(request, version);
    return say(std::string(out.done ? "fait : " : "refusé : ") + out.message + counted(),
               out.done ? 0 : 1);
}

// ---------------------------------------------------------------------------------
// A seeded sequence of operations, for two processes at once.
//
// Each operation is one of: "Valider" (a new program on a random board version, now and
// then a new version, or an existing program moved to a random version), "Oui" on a
// random program, or the IDE saving a preference (its whole file rewritten with one
// more setting, under the lock, as the IDE writes while the tool's windows work). Each
// takes the change lock first, and while it holds it appends one line to the shared log,
// its fields separated by tabs:
//   name  index  kind  program  version  outcome  message  before  after  copy  ide=copy
// kind: valider, oui, preference; outcome: fait, refusé (nothing done), défait (a change
// failed and the run was taken back), verrou (the lock's wait ran out: the operation
// never started, the message is the lock's); before
// and after: "ide=<hash>|<program>=<hash>|…", the hashes (bytesHash) of the IDE's file
// and of every program's copy; copy: the published copy's bytes in hexadecimal after a
// completed Valider or Oui; ide=copy: "oui" when the IDE's file then holds the same bytes.
// A "verrou" line is appended without the lock, in one write, and has "-" for the rest.
// Between two operations the process pauses a little, without the lock.
//
// fields: the CreationRequest's fields but selection and NomProg, and nom (the process's
// name), journal (the log file), echec and echec-a (the operation, counted from 1, made a
// new program whose echec-a-th change fails; 0: none).

struct Suite {
    CreationRequest base;
    std::string name;
    std::string log;
    int failAt = 0;
    int failChange = 0;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

std::string hashText(std::string_view bytes) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bytesHash(bytes)));
    return text;
}

// The folders below `parent` (a program: one holding a configuration copy), sorted.
std::vector<std::string> foldersIn(const std::string& parent, const std::string& holding) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(toFsPath(parent), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) &&
            (holding.empty() || fs::is_regular_file(it->path() / toFsPath(holding), kind)))
            names.push_back(fromFsPath(it->path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path copyOf(const Suite& s, const std::string& program) {
    return toFsPath(s.base.RepertApplis) / toFsPath(program) / toFsPath(s.base.YamlName);
}

std::string stateText(const Suite& s) {
    std::string out = "ide=" + hashText(readAll(toFsPath(s.base.YamlFile)));
    for (const std::string& program : foldersIn(s.base.RepertApplis, s.base.YamlName))
        out += "|" + program + "=" + hashText(readAll(copyOf(s, program)));
    return out;
}

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\t', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text.empty() ? "-" : text;
}

// Appends the line in one write, so that lines written without the lock stay whole.
void appendLine(const std::string& file, const std::string& line) {
#ifdef _WIN32
    const HANDLE h =
        CreateFileW(widen(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the log " + file);
    DWORD written = 0;
    const bool ok = WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                    written == line.size();
    CloseHandle(h);
#else
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open the log " + file);
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
#endif
    if (!ok)
        throw std::runtime_error("cannot write the log " + file);
}

// A completed operation started the IDE's stand-in: the next operation, of either
// process, would be refused while it runs. It is waited for under the lock.
void waitForTheIde(const Suite& s) {
    for (int i = 0; i < 2000 && isIdeRunning(s.base.PathExe); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int runSuite(unsigned seed, int count, const Fields& given) {
    Suite s;
    Fields fields = given;
    const auto take = [&](const char* key) {
        const auto it = fields.find(key);
        std::string value = it == fields.end() ? std::string() : it->second;
        if (it != fields.end())
            fields.erase(it);
        return value;
    };
    s.name = take("nom");
    s.log = take("journal");
    const std::string failAt = take("echec"), failChange = take("echec-a");
    s.failAt = failAt.empty() ? 0 : std::stoi(failAt);
    s.failChange = failChange.empty() ? 0 : std::stoi(failChange);
    s.base = creationRequestOf(fields);

    std::mt19937 rng(seed);
    for (int k = 1; k <= count; ++k) {
        // Every draw is made before the lock is taken: the sequence is the seed's
        // whatever the other process does.
        const unsigned roll = rng() % 100, r1 = rng(), r2 = rng(), r3 = rng(), pause = rng() % 40;
        // A pause between two operations, as between two clicks, lets the other process
        // take the lock: the operations of the two interleave.
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        const bool failing = k == s.failAt;
        std::string kind = failing || roll < 45 ? "valider" : roll < 80 ? "oui" : "preference";
        const std::string index = std::to_string(k);

        std::string refusal;
        const auto lock = ChangeLock::take(refusal);
        if (!lock) {
            appendLine(s.log, s.name + "\t" + index + "\t" + kind + "\t-\t-\tverrou\t" +
                                  oneLine(refusal) + "\t-\t-\t-\t-\n");
            continue;
        }
        const std::vector<std::string> programs = foldersIn(s.base.RepertApplis, s.base.YamlName);
        const std::vector<std::string> versions = foldersIn(s.base.CartesPath, "");
        if (programs.empty() && kind == "oui")
            kind = "valider";
        const std::string before = stateText(s);
        std::string program = "-", version = "-", outcome, message;
        bool published = false;

        if (kind == "valider") {
            CreationRequest r = s.base;
            if (failing || programs.empty() || r1 % 100 < 40) {
                program = "Prog " + s.name + index;
            } else {
                program = programs[r1 % programs.size()];
            }
            if (!failing && (versions.empty() || r3 % 10 == 0)) {
                version = "N" + s.name + index;
                r.selection = std::string(kAutreCarte);
                r.typedBoardName = version;
            } else {
                version = versions[r2 % versions.size()];
                r.selection = version;
            }
            r.NomProg = program;
            if (failing)
                faultinjection::failChange(s.failChange);
            const ValidationOutcome out = validateProgram(r);
            faultinjection::failChange(0);
            published = out.holds() && (out.outcome.result == CreationOutcome::Result::Started ||
                                        out.outcome.result == CreationOutcome::Result::StartFailed);
            outcome = published ? "fait"
                      : out.holds() && out.outcome.result == CreationOutcome::Result::Undone
                          ? "défait"
                          : "refusé";
            message = out.holds() ? out.outcome.message : out.ErrMsg;
        } else if (kind == "oui") {
            program = programs[r1 % programs.size()];
            ReopenRequest r;
            r.YamlLocal = fromFsPath(copyOf(s, program));
            r.YamlPath = s.base.YamlPath;
            r.AppliPath = fromFsPath(toFsPath(s.base.RepertApplis) / toFsPath(program));
            r.ProgPath = fromFsPath(toFsPath(r.AppliPath) / "Docs");
            r.RepertApplis = s.base.RepertApplis;
            r.CartesPath = s.base.CartesPath;
            r.PathExe = s.base.PathExe;
            const ReopenOutcome out = reopenProgram(r);
            published = out.done || out.published;
            outcome = published ? "fait" : "refusé";
            message = out.message;
        } else {
            // The IDE rewrites its whole file, one setting more.
            const fs::path ide = toFsPath(s.base.YamlFile);
            const std::string bytes = readAll(ide) + "preference_" + s.name + "_" + index + ": " +
                                      std::to_string(r2 % 1000) + "\n";
            std::ofstream out(ide, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.close();
            outcome = out ? "fait" : "refusé";
        }
        if (published)
            waitForTheIde(s);

        std::string copy = "-", same = "-";
        if (published) {
            const std::string bytes = readAll(copyOf(s, program));
            copy = hex(bytes);
            same = bytes == readAll(toFsPath(s.base.YamlFile)) ? "oui" : "non";
        }
        appendLine(s.log, s.name + "\t" + index + "\t" + kind + "\t" + program + "\t" + version +
                              "\t" + outcome + "\t" + oneLine(message) + "\t" + before + "\t" +
                              stateText(s) + "\t" + copy + "\t" + same + "\n");
    }
    return say("suite " + s.name + " : " + std::to_string(count) + " opérations", 0);
}

int run(std::vector<std::string> args) {
    if (args.size() >= 2 && args[0] == "--tuer-a") {
        faultinjection::killAtChange(std::stoi(args[1]));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return say("usage : orvelin_operation [--tuer-a N] valider|oui|corbeille|demarrer|"
                   "tenir|suite …",
                   2);
    const std::string operation = args[0];
    args.erase(args.begin());
    if (operation == "valider")
        return validate(fieldsOf(args));
    if (operation == "oui")
        return reopen(fieldsOf(args));
    if (operation == "corbeille")
        return trash(fieldsOf(args));
    if (operation == "demarrer") {
        const std::string line = recoverInterruptedChange();
        return say("démarrage : " + (line.empty() ? std::string("rien à reprendre") : line), 0);
    }
    if (operation == "tenir" && args.size() == 1) {
        std::string refusal;
        const auto lock = ChangeLock::take(refusal);
        if (!lock)
            return say("refusé : " + refusal, 1);
        say("tenu", 0);
        std::this_thread::sleep_for(std::chrono::seconds(std::stoi(args[0])));
        return 0;
    }
    if (operation == "suite" && args.size() >= 2) {
        const unsigned seed = static_cast<unsigned>(std::stoul(args[0]));
        const int count = std::stoi(args[1]);
        args.erase(args.begin(), args.begin() + 2);
        return runSuite(seed, count, fieldsOf(args));
    }
    return say("opération inconnue : " + operation, 2);
}

} // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The arguments as given, in wide form: the ANSI ones lose what the code page lacks.
    (void)argv;
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; wide && i < n; ++i)
        args.push_back(narrow(wide[i]));
    LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
#endif
    (void)argc;
    try {
        return run(args);
    } catch (const std::exception& e) {
        return say(std::string("échec du pilote : ") + e.what(), 2);
    }
}
