#pragma once
// What the tests of the core share, written without Qt so that the same test files build
// into the Linux unit tests and into the Windows test program (tests/windows): plain file
// access that does not go through the code under test, a snapshot of a whole tree, a
// fresh world of folders with the IDE's stand-in (ProgramsWorld.h builds on it the world
// a creation, a move or a reopening works in).

#include "workspace/operations/Creation.h"

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The file name ending of executables: the stand-ins are "fake_ide.exe", "arduino-ide.exe"
// on Windows.
#ifdef _WIN32
#define ORVELIN_EXE_SUFFIX ".exe"
#else
#define ORVELIN_EXE_SUFFIX ""
#endif

namespace orvelin::test {

namespace fs = std::filesystem;

// UTF-8 text <-> path.
fs::path pathOf(std::string_view utf8);
std::string textOf(const fs::path& p);
// A path in "/"-form: every backslash replaced by "/".
std::string slashed(std::string s);
// A path of the test's own, written in "/"-form, as the system writes it and the tool
// shows it: every "/" becomes "\\" on Windows; unchanged on Linux.
std::string systemForm(std::string s);
// The system's line end, as the tool ends the lines of the text files it writes: "\r\n"
// on Windows, "\n" on Linux. withSystemLineEnds: a text written with "\n" as the tool
// writes it on this system, every "\n" made the system's line end.
std::string_view systemLineEnd();
std::string withSystemLineEnds(std::string_view text);

// The folder that holds the built executables (the tool's, the fakes', the icons), and
// the folder of committed test input files (tests/data). The test run may name others
// (ORVELIN_TEST_BIN, ORVELIN_TEST_DATA: a copy of them, run by another user).
fs::path binFolder();
fs::path dataFolder();

// Plain reads and writes, for what the user, the IDE and the test do. readBytes throws
// when the file cannot be read; fileBytes says "<absent>" then.
std::string readBytes(const fs::path& file);
std::string fileBytes(const fs::path& file);
void writeBytes(const fs::path& file, std::string_view bytes);
bool ownerMayWrite(const fs::path& file);
// The same for a path as UTF-8 text (as the tool's requests and messages hold paths):
// its bytes or "<absent>", its permission bits, and setting them.
std::string bytesAt(std::string_view utf8Path);
fs::perms bitsOf(std::string_view utf8Path);
void setBits(std::string_view utf8Path, fs::perms perms);
// Clears (false) or sets (true) the owner's write bit; on Windows the read-only attribute.
void setOwnerWrite(const fs::path& file, bool writable);

// The names in a folder that start with `prefix`, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const fs::path& folder, std::string_view prefix = {});

// An IDE configuration naming the board version folder `data` and the program folder
// `user`, then `more`: "directories:\n  data: <data>\n  user: <user>\n<more>".
std::string configText(std::string_view data, std::string_view user, std::string_view more = {});

// A local time of the calendar (month 1 to 12), as the tests stamp backups.
std::tm localTime(int year, int month, int day, int hour, int minute, int second);

// text with every `from` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to);

// A GoogleTest parameter name made of a row's description: every character that is not
// an ASCII letter or digit becomes "_".
std::string caseName(std::string_view description);

// Everything below root, for comparing a tree before and after an operation: each
// entry's path relative to root ("/"-form), with its kind, permission bits and, for a
// file, its bytes (a link: its target). Top-level entries named in `skip` are left out.
std::map<std::string, std::string> treeSnapshot(const fs::path& root,
                                                const std::set<std::string>& skip = {});

// The entries that differ between two snapshots, one per line, for a test's message.
std::string snapshotDifference(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after);

// The ids of the processes still running from `executable` (neither ended nor a zombie).
// On Windows, a program started detached is nobody's child: the processes are found by
// their executable's path. On Linux, by their executable or, for a script, by their
// command line naming it.
std::vector<long> runningProcesses(const fs::path& executable);

// Whether this process can make symbolic links: Linux always can; Windows only with the
// right to (developer mode or an administrator), and Wine makes none. Tried once.
bool linksPossible();

// At the start of a test that makes symbolic links: skipped where none can be made.
#define ORVELIN_NEEDS_LINKS()                                                                      \
    do {                                                                                           \
        if (!::orvelin::test::linksPossible())                                                     \
            GTEST_SKIP() << "this system makes no symbolic links for this process (Wine, or "      \
                            "Windows without the right to)";                                       \
    } while (0)

// The IDE's stand-in as built, the executable World copies into outils/: fake_ide
// (tests/fakes) on Linux, orvelin_recording_ide.exe beside the test program on Windows.
fs::path ideStandIn();

// One start of the IDE's stand-in, as tests/fakes/ide_record.h records it.
struct IdeStart {
    std::vector<std::string> args;
    std::optional<std::string> config;
};
std::vector<IdeStart> readIdeStarts(const fs::path& record);

// Makes the tool's own state folder (its change lock) in the current home, as on a
// machine where the tool ran before: the trees the tests compare before and after an
// operation are then about the user's files alone. Throws when it cannot.
void makeToolStateFolder();

// A new empty folder under the system's temporary folder, named `stem` and a number,
// removed with everything in it (read-only entries too) when the object goes.
class TempFolder {
public:
    explicit TempFolder(std::string_view stem = "orvelin-essai");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    // Its path as text, in "/"-form.
    std::string text() const { return slashed(textOf(path_)); }

private:
    fs::path path_;
};

// A fresh world under the system's temporary folder, with an accent and a space in its
// name, removed with everything in it when the object goes:
//   outils/          the IDE's stand-in (arduino-ide), on Linux also the desktop tools
//                    (xdg-open, gio, nemo: scripts that record their calls and exit 0),
//                    first on PATH; the stand-in's record (ide-record)
//   maison/          HOME on Linux, LOCALAPPDATA on Windows, with the tool's state folder
//   icone/           the tool's icon
// The environment of the process is set for the stand-in, without any ARDUINO_* variable,
// and restored afterwards.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const fs::path& root() const { return root_; }
    fs::path at(std::string_view relativeUtf8) const { return root_ / pathOf(relativeUtf8); }
    // The same as text, in "/"-form.
    std::string text(std::string_view relativeUtf8) const {
        return slashed(textOf(at(relativeUtf8)));
    }

    // Makes a folder (with parents) or a file (and its folder) under root; returns its
    // path as text in "/"-form.
    std::string makeDir(std::string_view relativeUtf8) const;
    std::string makeFile(std::string_view relativeUtf8, std::string_view bytes) const;

    // The stand-in IDE's executable, and the icon file, as the settings name them.
    std::string ideExecutable() const;
    std::string iconFile() const;

    // What "Valider" is given in this world for program nomProg: the board-versions and
    // applications folders, the IDE's file and its folder as the caller writes them
    // (the "/"-form of the choosers, or the system's), the IDE's stand-in, the icon, a
    // fixed day.
    CreationRequest creationRequest(const std::string& cartes, const std::string& applis,
                                    const std::string& yamlPath, const std::string& yamlFile,
                                    const std::string& nomProg, const std::string& selection,
                                    const std::string& typed = "") const;
    // The stand-in reads this configuration at each start; with staySeconds > 0 it keeps
    // running that long.
    void ideReads(const fs::path& configFile, int staySeconds = 0);
    std::vector<IdeStart> ideStarts() const;
    // Forgets the starts recorded so far.
    void forgetIdeStarts() const;

    // Waits until no process runs the stand-in any more (20 s at most): an IDE that
    // still runs makes the next operation refuse. False when one still runs.
    bool ideEnded() const;

    // Puts a desktop tool `name` in outils/ (Linux) that records each call (its
    // arguments) and exits with exitCode, in place of any earlier one of that name.
    void addRecordingTool(const std::string& name, int exitCode = 0) const;
    // The calls of a desktop tool of outils/ (Linux), each a list of its arguments.
    std::vector<std::vector<std::string>> callsOf(const std::string& tool) const;

    // Waits until every start so far of `program` in outils/ (the stand-in IDE
    // "arduino-ide", a desktop tool) has ended, and so has written its record. Returns ""
    // then, else why not.
    std::string startsEnded(const std::string& program) const;

    // Waits for a start of the stand-in IDE (10 s at most), then for every start so far
    // to end: "" when it was started once, on folder alone, else what was found.
    std::string startedOnceOn(const std::string& folder) const;

    // Proves that nothing has started `program` so far, without guessing how late a
    // wrong start could come: the test starts it once more itself with the single
    // argument "--barriere" and waits for it to end, waits for every earlier start of it
    // to end too, and that start must then be the only one recorded. Returns "" when so,
    // else what was found.
    std::string startedOnlyAtBarrier(const std::string& program) const;

    // The top-level entries that belong to the world, not to what is tested.
    static std::vector<std::string> ownEntries() { return {"outils", "maison", "icone"}; }

    // Sets a variable of the process's environment ("" unsets it) until the world goes;
    // the programs the test starts inherit it.
    void setVariable(const std::string& name, const std::string& value);

private:
    struct SavedVariable {
        std::string name;
        std::optional<std::string> value;
    };

    TempFolder folder_;
    const fs::path& root_ = folder_.path();
    std::vector<SavedVariable> saved_;
};

// While it lives, every write that would make a regular file larger than `bytes` fails
// (EFBIG), for root too: a write that stops midway. SIGXFSZ is ignored meanwhile.
// Windows has no such limit: it throws there.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long long m_soft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// At the start of a test that cuts writes short with a FileSizeLimit: skipped on Windows.
#ifdef _WIN32
#define ORVELIN_NEEDS_FILE_SIZE_LIMIT()                                                            \
    GTEST_SKIP() << "Windows has no limit on a file's size to cut a write short with"
#else
#define ORVELIN_NEEDS_FILE_SIZE_LIMIT()                                                            \
    do {                                                                                           \
    } while (0)
#endif

#ifndef _WIN32
// While it lives, a process of its own (util-linux's flock) holds the tool's change lock
// in the current home, as another Orvelin window does while its change is under way.
class LockHeldElsewhere {
public:
    LockHeldElsewhere();
    ~LockHeldElsewhere();
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;
    // Whether that process holds it now.
    bool holds() const;

private:
    int m_pid = -1;
    int m_input = -1; // its standard input: closed, the holder ends
    bool m_said = false;
};
#endif

// Captures what the process writes on standard output (fd 1) or the error output
// (fd 2) while it lives; the stream then goes back to where it was, and what was
// captured is written on to it.
class OutputCapture {
public:
    explicit OutputCapture(int fd);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Everything written so far (UTF-8 text).
    std::string text() const;

private:
    int m_fd;
    int m_saved = -1;
    fs::path m_file;
};

// True when permission bits do not stop this process (root; always on Windows, which
// keeps no permission bits).
bool permissionsIgnored();

// Writes "suite.name" of a test that relies on permission bits into the file named by
// ORVELIN_PERMISSION_TESTS_LOG, when it is set: the run as an unprivileged user shows
// those tests with their results.
void notePermissionTest(const char* suite, const char* name);

// At the start of a GoogleTest test that relies on permission bits to stop it: skipped
// for root, whom they do not stop (the as_unprivileged_user test runs it again as an
// unprivileged user), else noted as above.
#define ORVELIN_NEEDS_PERMISSION_BITS()                                                            \
    do {                                                                                           \
        if (::orvelin::test::permissionsIgnored())                                                 \
            GTEST_SKIP() << "permission bits do not stop root; as_unprivileged_user runs this";    \
        const auto* orvelinTest = ::testing::UnitTest::GetInstance()->current_test_info();         \
        ::orvelin::test::notePermissionTest(orvelinTest->test_suite_name(), orvelinTest->name());  \
    } while (0)

} // namespace orvelin::test
