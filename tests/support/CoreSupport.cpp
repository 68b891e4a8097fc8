#include "support/CoreSupport.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/platform/Environment.h"
#include "workspace/platform/Launch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <tlhelp32.h>
#else
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The lock holder is spawned with this environment, so it sees PATH and HOME as a World has set
// them.
extern char** environ;
#endif

namespace orvelin::test {

// Going through char8_t makes the path read the bytes as UTF-8; from a plain char string, Windows
// would read them in its own code page and lose the accents.
fs::path pathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The inverse of pathOf. Separators stay those of the system, so text compared with "/" paths goes
// through slashed first.
std::string textOf(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Acts on all systems, also where a backslash is an ordinary character of a file name.
std::string slashed(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string systemForm(std::string s) {
#ifdef _WIN32
    std::replace(s.begin(), s.end(), '/', '\\');
#endif
    return s;
}

std::string_view systemLineEnd() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

// Expects bare "\n" in the text: on Windows a "\r\n" already there would come out as "\r\r\n".
std::string withSystemLineEnds(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += systemLineEnd();
        else
            out += c;
    }
    return out;
}

// An empty file gives an empty string; a file that cannot be opened throws, so the two cannot be
// confused. fileBytes is the form that does not throw.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + textOf(file));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk or a size limit may show only here; the state is
    // therefore tested after it, not after write.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + textOf(file));
}

// Means something only for a file that exists: when status fails it gives perms::unknown, not real
// bits.
bool ownerMayWrite(const fs::path& file) {
    std::error_code ec;
    return (fs::status(file, ec).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Both directions leave group and others without the right to write. From 0444, writable gives
// 0666 and then 0644; from 0664, not writable gives 0444.
void setOwnerWrite(const fs::path& file, bool writable) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
    if (writable)
        fs::permissions(file, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
}

std::string bytesAt(std::string_view utf8Path) {
    return fileBytes(pathOf(utf8Path));
}

fs::perms bitsOf(std::string_view utf8Path) {
    return fs::status(pathOf(utf8Path)).permissions();
}

void setBits(std::string_view utf8Path, fs::perms perms) {
    fs::permissions(pathOf(utf8Path), perms);
}

// The two-space indent puts data and user under "directories" in the YAML. The extra text starts
// on a line of its own at the top level and brings its own line end.
std::string configText(std::string_view data, std::string_view user, std::string_view more) {
    return "directories:\n  data: " + std::string(data) + "\n  user: " + std::string(user) + "\n" +
           std::string(more);
}

// std::tm counts years from 1900 and months from 0: December 2026 is stored as 126 and 11. The
// week day, the day of the year and the summer-time flag stay 0, so a format that prints them
// needs std::mktime first.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// A variable set but empty counts as unset, so a script can clear it without sending the tests to
// an empty path.
fs::path binFolder() {
    const char* given = std::getenv("ORVELIN_TEST_BIN");
#ifdef _WIN32
    // The Windows test program has its stand-ins beside it.
    if (!given || !*given) {
        // The buffer is longer than MAX_PATH so that long paths fit; the call returns the length
        // without the final NUL, and the resize cuts the string to it.
        std::wstring self(32768, L'\0');
        self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
        return fs::path(self).parent_path();
    }
    return pathOf(given);
#else
    return pathOf(given && *given ? given : ORVELIN_TEST_BIN_DIR);
#endif
}

fs::path dataFolder() {
    const char* given = std::getenv("ORVELIN_TEST_DATA");
    return pathOf(given && *given ? given : ORVELIN_TEST_DATA_DIR);
}

// Lets a comparison of bytes also cover a missing file: "<absent>" before and after means that
// nothing appeared. A file that exists but cannot be opened gives the same text.
std::string fileBytes(const fs::path& file) {
    try {
        return readBytes(file);
    } catch (const std::exception&) {
        return "<absent>";
    }
}

// A missing folder gives an empty list. The names are sorted because a directory is listed in no
// fixed order, and callers can then compare whole lists.
std::vector<std::string> namesIn(const fs::path& folder, std::string_view prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = textOf(entry.path().filename());
        if (name.starts_with(prefix))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The search goes on after the inserted text, so a replacement that contains the searched text
// still ends: "a" to "aa" turns "aba" into "aabaa". The test for an empty search text is needed
// because find matches it at every position, and the loop would not end.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name. The work is done
// byte by byte, so in the C locale "été" in UTF-8 becomes "__t__". Descriptions that differ only
// in punctuation give the same name, so they must differ in a letter or a digit.
std::string caseName(std::string_view description) {
    std::string name;
    for (const char ch : description)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// Maps each relative path to a text holding its kind, its mode and, for a file, all its bytes, so
// that two states are compared as plain maps. Links are recorded by their target and not followed.
// A base that does not exist gives an empty map.
std::map<std::string, std::string> treeSnapshot(const fs::path& base,
                                                const std::set<std::string>& skip) {
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = slashed(textOf(it->path().lexically_relative(base)));
        // Only entries directly under the base can be skipped. Recursion must be switched off as
        // well: what lies inside a skipped folder has a greater depth and would not match here.
        if (it.depth() == 0 && skip.count(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status st = it->symlink_status(ec);
        // The mask keeps the permission bits with set-uid, set-gid and sticky. The number is
        // written in decimal: 0644 reads as 420.
        const std::string mode = std::to_string(static_cast<unsigned>(st.permissions()) & 07777);
        std::string what;
        if (fs::is_symlink(st))
            what = "link -> " + textOf(fs::read_symlink(it->path(), ec));
        else if (fs::is_directory(st))
            what = "folder " + mode;
        else if (fs::is_regular_file(st))
            what = "file " + mode + " " + readFileBytes(it->path());
        else
            what = "other";
        all.emplace(relative, what);
    }
    return all;
}

// An empty result means the two snapshots are equal, so a test can expect "". A path that turned
// from a file into a folder counts as changed, and only paths are listed, since the contents may
// be long or binary.
std::string snapshotDifference(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [path, what] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            out += "removed: " + path + "\n";
        else if (found->second != what)
            out += "changed: " + path + "\n";
    }
    for (const auto& [path, what] : after)
        if (!before.count(path))
            out += "added: " + path + "\n";
    return out;
}

// The lock is taken for what taking it leaves on disk, and dropped at once, as the returned value
// lives only to the end of the condition. With a wait of 0 ms, a lock held by another process
// makes this throw instead of waiting.
void makeToolStateFolder() {
    std::string busy;
    if (!ChangeLock::take(busy, std::chrono::milliseconds(0)))
        throw std::runtime_error("the tool's state folder cannot be made: " + busy);
}

#ifdef _WIN32
// Windows has no limit of this kind: the tests that need one are skipped there.
FileSizeLimit::FileSizeLimit(long long) {
    throw std::runtime_error("no file size limit on Windows");
}
FileSizeLimit::~FileSizeLimit() = default;
#else
// Lowers the soft limit only: the hard one stays, which is what lets the destructor raise the
// limit again without privileges. One object at a time, or strictly nested, since the limit is the
// whole process's.
FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    // An unlimited value survives the casts: RLIM_INFINITY becomes -1 here and turns back into
    // RLIM_INFINITY in the destructor.
    m_soft = static_cast<long long>(lim.rlim_cur);
    // Ignoring the signal makes a write beyond the limit fail with EFBIG; by default SIGXFSZ would
    // end the test program. This comes before the limit is lowered, so that no write meets the
    // limit with the default action.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
        throw std::runtime_error("cannot limit the file size");
}

// The reverse order of the constructor: the limit is raised first, and only then does the signal
// get its old action back.
FileSizeLimit::~FileSizeLimit() {
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = static_cast<rlim_t>(m_soft);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, m_oldHandler);
}

// Has the flock program hold the tool's lock file in a process of its own, tied to this one by two
// pipes: its output says when the lock is held, and the end of its input tells it to stop. The
// constructor does not throw when flock is missing or late; a test must ask holds() before it
// relies on the lock.
LockHeldElsewhere::LockHeldElsewhere() {
    const std::string lockFile = fromFsPath(changeLockFile());
    int input[2], output[2];
    // Close-on-exec matters for the writing end of the input: a copy inherited by the child would
    // keep its own input open, and cat would never see the end.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the lock holder");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made on descriptors 0 and 1 are the only pipe ends the child keeps, since dup2
    // does not carry close-on-exec over.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // It says so once it holds the lock, then waits for its input to end. flock keeps
    // the lock to itself (--close): its command holds nothing once flock has gone.
    std::vector<std::string> args = {"flock", "--exclusive",        "--close", lockFile, "sh",
                                     "-c",    "echo pris; exec cat"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawnp(&m_pid, "flock", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // Kept open as long as the lock is to be held; closing it lets the holder go. The child's two
    // ends are closed here, so if the holder dies the read below sees the end of the output.
    m_input = input[1];
    if (spawned != 0) {
        // A failed spawn leaves the pid undefined; -1 tells the destructor and holds() that there
        // is no child.
        m_pid = -1;
        ::close(output[0]);
        return;
    }
    // Waits at most 10 s for the four bytes "pris". If flock ends without them, poll still returns
    // 1 for the hang-up, but the read gives 0 bytes and m_said is not set to true.
    pollfd ready{output[0], POLLIN, 0};
    char said[4] = {};
    if (::poll(&ready, 1, 10000) == 1 && ::read(output[0], said, sizeof said) == 4)
        m_said = std::string_view(said, 4) == "pris";
    ::close(output[0]);
}

// Closing the input ends cat, then flock, which frees the lock. The child is waited for, so the
// lock is free again when the destructor returns.
LockHeldElsewhere::~LockHeldElsewhere() {
    ::close(m_input);
    if (m_pid > 0) {
        int status = 0;
        // At most 1000 turns of 10 ms, about 10 s. Once the child has been collected, here or in
        // holds(), the next waitpid returns -1 and not 0, so the kill below is not sent to a pid
        // that may belong to another process by then.
        for (int i = 0; i < 1000 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
}

// waitpid returns 0 only while the child runs. If the child has ended, this call collects it, and
// later calls get -1, so the answer stays false.
bool LockHeldElsewhere::holds() const {
    int status = 0;
    return m_pid > 0 && m_said && ::waitpid(m_pid, &status, WNOHANG) == 0;
}
#endif

namespace {
// Both the C++ and the C streams may hold text in their buffers; it has to leave them before a
// descriptor changes its target, or it would come out on the wrong side.
void flushStandardStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
} // namespace

// Redirects the descriptor itself, not a stream object, so what printf, std::cout and direct
// writes send there all land in one file.
OutputCapture::OutputCapture(int fd) : m_fd(fd) {
    // Tells apart the captures made by one process; the process number in the name tells apart
    // test programs running at the same time.
    static int serial = 0;
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(::getpid());
#endif
    m_file =
        fs::temp_directory_path() / ("orvelin-capture-" + std::to_string(pid) + "-" +
                                     std::to_string(fd) + "-" + std::to_string(++serial) + ".txt");
    // What was printed before the capture must still go to the real stream.
    flushStandardStreams();
#ifdef _WIN32
    // Bytes as written: no line-end translation on the captured stream.
    const int out =
        ::_wopen(m_file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_NOINHERIT | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
#else
    const int out = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
#endif
    if (out < 0)
        throw std::runtime_error("cannot create the capture file");
    // This copy is the only way back to the real stream once dup2 has replaced the descriptor.
    m_saved = ::dup(fd);
    ::dup2(out, fd);
    ::close(out);
}

OutputCapture::~OutputCapture() {
    // Must come before the descriptor is put back, so that the last text still reaches the file
    // and is replayed below in its place.
    flushStandardStreams();
    if (m_saved >= 0) {
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }
    // Nothing is lost: what was captured (a test framework's own reports included) goes
    // on to the stream afterwards.
    const std::string bytes = fileBytes(m_file);
    if (bytes != "<absent>") {
        std::size_t done = 0;
        // write may take fewer bytes than asked, so it goes on from where the last one stopped; an
        // error or 0 ends the loop, as a destructor has nobody to report to.
        while (done < bytes.size()) {
            const auto n =
                ::write(m_fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }
    std::error_code ec;
    fs::remove(m_file, ec);
}

// Flushes first, since text just printed may not be in the file yet. The whole file is read each
// time, so a second call returns the earlier text again with what came since.
std::string OutputCapture::text() const {
    flushStandardStreams();
    const std::string bytes = fileBytes(m_file);
    return bytes == "<absent>" ? std::string() : bytes;
}

// Root passes the permission checks, so a test that expects a refused read or write would see it
// succeed.
bool permissionsIgnored() {
#ifdef _WIN32
    // Windows keeps no permission bits (only a read-only attribute): the tests built on
    // them have nothing to check there.
    return true;
#else
    return ::geteuid() == 0;
#endif
}

// Adds one "suite.name" line when the variable names a log, and does nothing otherwise. Append
// mode lets several test programs share the log.
void notePermissionTest(const char* suite, const char* name) {
    const char* log = std::getenv("ORVELIN_PERMISSION_TESTS_LOG");
    if (!log || !*log)
        return;
    std::ofstream out(pathOf(log), std::ios::binary | std::ios::app);
    out << suite << '.' << name << '\n';
}

std::vector<IdeStart> readIdeStarts(const fs::path& record) {
    std::vector<IdeStart> starts;
    std::string data;
    try {
        data = readBytes(record);
    } catch (const std::exception&) {
        return starts;
    }
    std::size_t pos = 0;
    // "name count\n" then count bytes and a line end; false when incomplete.
    auto field = [&](std::string& name, std::string& bytes) {
        const std::size_t eol = data.find('\n', pos);
        if (eol == std::string::npos)
            return false;
        const std::string header = data.substr(pos, eol - pos);
        const std::size_t space = header.find(' ');
        name = header.substr(0, space);
        if (space == std::string::npos) {
            pos = eol + 1;
            bytes.clear();
            return true;
        }
        const std::size_t count = std::stoul(header.substr(space + 1));
        // The last +1 is the line end after the bytes. For "arg 3\na b\n" the header ends at 5,
        // and 5 + 1 + 3 + 1 = 10 is exactly the size; one byte less, and the field is incomplete
        // and pos stays where it was.
        if (eol + 1 + count + 1 > data.size())
            return false;
        bytes = data.substr(eol + 1, count);
        pos = eol + 1 + count + 1;
        return true;
    };
    std::string name, bytes;
    while (field(name, bytes) && name == "run") {
        IdeStart start;
        bool complete = false;
        while (field(name, bytes)) {
            if (name == "arg")
                start.args.push_back(bytes);
            else if (name == "config")
                start.config = bytes;
            else if (name == "end") {
                complete = true;
                break;
            }
        }
        // Stopping here also keeps the starts complete before this one.
        if (!complete)
            break;
        starts.push_back(std::move(start));
    }
    return starts;
}

#ifdef _WIN32
fs::path ideStandIn() {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / L"orvelin_recording_ide.exe";
}
#else
fs::path ideStandIn() {
    const char* bin = std::getenv("ORVELIN_TEST_BIN");
    return fs::path(bin && *bin ? bin : ORVELIN_TEST_BIN_DIR) / "fake_ide";
}
#endif

namespace {

#ifdef _WIN32
// startsEnded builds the same name from "arduino-ide" and ORVELIN_EXE_SUFFIX; if the two differed,
// it would look for a program nobody runs and report it ended at once.
const char* const kIdeName = "arduino-ide.exe";

std::wstring wide(const std::string& s) {
    const fs::path p = pathOf(s);
    return p.wstring();
}
#else
const char* const kIdeName = "arduino-ide";
#endif

} // namespace

#ifdef _WIN32
// Finds processes by the full path of their image, so a program of the same name in another folder
// does not count. Processes that cannot be opened are passed over.
std::vector<long> runningProcesses(const fs::path& executable) {
    std::vector<long> found;
    // Windows reports image paths with backslashes, so the wanted path gets the same form; upper
    // and lower case are ignored in the comparison below.
    const std::wstring wanted = fs::absolute(executable).make_preferred().wstring();
    const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (all == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(all, &entry); more; more = Process32NextW(all, &entry)) {
        const HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 4];
        DWORD size = MAX_PATH * 4;
        DWORD exitCode = 0;
        // A process that has ended stays known while somebody holds a handle to it, hence the test
        // of the exit code. size goes in as the room in the buffer and comes out as the length of
        // the path.
        if (QueryFullProcessImageNameW(process, 0, image, &size) &&
            GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE &&
            CompareStringOrdinal(image, static_cast<int>(size), wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
            found.push_back(static_cast<long>(entry.th32ProcessID));
        CloseHandle(process);
    }
    CloseHandle(all);
    return found;
}
#else
// A process matches in one of two ways: its "exe" link is the program, or one of its arguments is
// the program's path as given. The second is for the recording tools: they are shell scripts, so
// their "exe" is the shell and the script's path is an argument.
std::vector<long> runningProcesses(const fs::path& executable) {
    std::vector<long> found;
    std::error_code ec;
    // The "exe" link holds a resolved path, so links in the wanted path are resolved too; the
    // arguments are compared with the unresolved text in named.
    const fs::path wanted = fs::canonical(executable, ec);
    const std::string named = textOf(executable);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends while it is looked at makes the read fail with ESRCH, which
        // the stream throws from inside its buffer: it runs no more.
        try {
            // "pid (name) state ...": the name may hold anything, so the state is read
            // after its ")". An ended process not yet waited for (Z, X) runs no more.
            std::ifstream statFile(entry.path() / "stat", std::ios::binary);
            const std::string stat((std::istreambuf_iterator<char>(statFile)),
                                   std::istreambuf_iterator<char>());
            // The last ")" is the one that ends the name, which may contain others: in "42 (a) b)
            // S 1" the state S is two characters after the last.
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 2 >= stat.size() ||
                stat[close + 2] == 'Z' || stat[close + 2] == 'X')
                continue;
            std::error_code linkError;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
            if (linkError)
                continue; // gone meanwhile
            bool runs = !wanted.empty() && exe == wanted;
            std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
            std::string arg;
            // The arguments in cmdline are each ended by a NUL.
            while (!runs && std::getline(cmdline, arg, '\0'))
                runs = arg == named;
            if (runs)
                found.push_back(std::stol(name));
        } catch (const std::ios_base::failure&) {
            continue;
        }
    }
    return found;
}
#endif

// Tried for real on Windows, where making a link takes a right or a setting the account may lack.
// The target need not exist. The answer is worked out once and kept for the whole run.
bool linksPossible() {
    static const bool possible = [] {
#ifdef _WIN32
        try {
            const TempFolder probe("orvelin-lien");
            std::error_code ec;
            fs::create_symlink(probe.path() / "cible", probe.path() / "lien", ec);
            return !ec && fs::is_symlink(fs::symlink_status(probe.path() / "lien", ec));
        } catch (const std::exception&) {
            return false;
        }
#else
        return true;
#endif
    }();
    return possible;
}

// Tries up to 100 random names and throws if none could be made, so path_ is not empty in a
// finished object.
TempFolder::TempFolder(std::string_view stem) {
    static std::mt19937_64 rng{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate =
            base / pathOf(std::string(stem) + "-" + std::to_string(rng() % 100000000u));
        std::error_code ec;
        // create_directory returns false for a folder that already exists, so a folder made by
        // another test program is not shared; another number is tried.
        if (fs::create_directory(candidate, ec))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("no folder of its own under " + textOf(base));
}

// A folder gets its rights back before the walk enters it, since increment opens it only after the
// loop's body. Links are left out because permissions would follow them and change a target that
// may lie outside. Errors are swallowed: a destructor must not throw.
TempFolder::~TempFolder() {
    std::error_code ec;
    // Read-only entries (made so by the test) go too.
    for (auto i = fs::recursive_directory_iterator(path_, ec);
         i != fs::recursive_directory_iterator(); i.increment(ec))
        if (!fs::is_symlink(i->symlink_status(ec)))
            fs::permissions(i->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Paths as users have them: an accent and a space.
World::World() : folder_("Essai garantie été") {
    for (const char* folder : {"outils", "maison", "icone"})
        fs::create_directories(at(folder));
    // The copy gives each world an IDE path of its own: runningProcesses looks by path, so it sees
    // this world's starts and not those of a test running beside it.
    fs::copy_file(ideStandIn(), at("outils") / kIdeName);
    fs::permissions(at("outils") / kIdeName, fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
#ifdef _WIN32
    // The length is given because the bytes begin with a NUL, where a string built from the
    // literal alone would stop: four bytes, then "icône" in UTF-8, which takes six.
    writeBytes(at("icone/Tovique.ico"), std::string("\0\0\1\0icône", 10));
    setVariable("LOCALAPPDATA", textOf(at("maison")));
#else
    writeBytes(at("icone/Tovique.png"), "\x89PNG icône");
    for (const char* tool : {"xdg-open", "gio", "nemo"})
        addRecordingTool(tool);
    const char* path = std::getenv("PATH");
    setVariable("PATH", textOf(at("outils")) + ":" + (path ? path : "/usr/bin:/bin"));
    setVariable("HOME", textOf(at("maison")));
#endif
    setVariable("ORVELIN_FAKE_IDE_RECORD", textOf(at("outils/ide-record")));
    setVariable("ORVELIN_FAKE_IDE_STAY", "");
#ifndef _WIN32
    // Without it, the XDG default for state files lies under HOME, which is now inside the world.
    setVariable("XDG_STATE_HOME", "");
#endif
    // The developer's own ARDUINO_* variables (the IDE's back end reads them over its
    // configuration) would add lines to the start-up check.
    for (const auto& [name, value] : processEnvironment()) {
        std::string prefix = name.substr(0, 8);
#ifdef _WIN32
        // Windows ignores case in variable names, so "Arduino_..." counts there as well.
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
#endif
        if (prefix == "ARDUINO_")
            setVariable(name, "");
    }
    // Last, because the state folder's place depends on the variables set above; earlier, it could
    // be made in the developer's own home.
    makeToolStateFolder();
}

World::~World() {
    // Backwards, because a variable set twice has two entries: set to "5" and then to "7" from
    // unset, it saved nothing and then "5"; undone in reverse it goes to "5" and ends unset. In
    // the other order it would stay at "5".
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
#ifdef _WIN32
        SetEnvironmentVariableW(wide(it->name).c_str(),
                                it->value ? wide(*it->value).c_str() : nullptr);
#else
        if (it->value)
            ::setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            ::unsetenv(it->name.c_str());
#endif
    }
}

// Each call saves the value it replaces, for the destructor. An empty value removes the variable
// instead of setting it to nothing. The change touches the whole process and what it starts
// afterwards, so it has to come before the start it is meant for.
void World::setVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    const std::wstring w = wide(name);
    // With no buffer the call returns the size with the final NUL, or 0 when the variable does not
    // exist; the second call returns the length without it.
    const DWORD size = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    std::optional<std::string> before;
    if (size > 0) {
        std::wstring v(size, L'\0');
        v.resize(GetEnvironmentVariableW(w.c_str(), v.data(), size));
        before = textOf(fs::path(v));
    }
    saved_.push_back({name, before});
    SetEnvironmentVariableW(w.c_str(), value.empty() ? nullptr : wide(value).c_str());
#else
    const char* before = std::getenv(name.c_str());
    // The old value is copied before setenv or unsetenv, which may make the pointer from getenv
    // invalid.
    saved_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
    if (value.empty())
        ::unsetenv(name.c_str());
    else
        ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

CreationRequest World::creationRequest(const std::string& cartes, const std::string& applis,
                                       const std::string& yamlPath, const std::string& yamlFile,
                                       const std::string& nomProg, const std::string& selection,
                                       const std::string& typed) const {
    CreationRequest r;
    r.selection = selection;
    r.typedBoardName = typed;
    r.CartesPath = cartes;
    r.RepertApplis = applis;
    r.NomProg = nomProg;
    r.YamlFile = yamlFile;
    r.YamlPath = yamlPath;
    // Only the last part of the configuration file's path: "ide/x.yaml" gives "x.yaml".
    r.YamlName = textOf(pathOf(yamlFile).filename());
    r.PathExe = ideExecutable();
    // A fixed day, so that what is made from the request does not change from one run to the next.
    r.Datjour = "16/12/2026";
    r.iconFile = iconFile();
    return r;
}

std::string World::ideExecutable() const {
    return textOf(at("outils") / kIdeName);
}

std::string World::iconFile() const {
#ifdef _WIN32
    return textOf(at("icone/Tovique.ico"));
#else
    return textOf(at("icone/Tovique.png"));
#endif
}

// To be called before the IDE is started, since a process gets its environment at its start. A
// stay of 0 or less removes the variable, and with it the stay a previous call asked for.
void World::ideReads(const fs::path& configFile, int staySeconds) {
    setVariable("ORVELIN_FAKE_IDE_CONFIG", textOf(configFile));
    setVariable("ORVELIN_FAKE_IDE_STAY", staySeconds > 0 ? std::to_string(staySeconds) : "");
}

std::vector<IdeStart> World::ideStarts() const {
    return readIdeStarts(at("outils/ide-record"));
}

// Not a glance but a wait: it returns false only after startsEnded has waited its 30 s. It is also
// true when the IDE was not started at all.
bool World::ideEnded() const {
    return startsEnded("arduino-ide").empty();
}

void World::forgetIdeStarts() const {
    std::error_code ec;
    fs::remove(at("outils/ide-record"), ec);
}

std::string World::makeDir(std::string_view relativeUtf8) const {
    fs::create_directories(at(relativeUtf8));
    return text(relativeUtf8);
}

std::string World::makeFile(std::string_view relativeUtf8, std::string_view bytes) const {
    fs::create_directories(at(relativeUtf8).parent_path());
    writeBytes(at(relativeUtf8), bytes);
    return text(relativeUtf8);
}

// Writes a shell script that logs each call as "CALL" and its arguments, each ended by a NUL,
// which no argument can contain, so spaces and line ends come through whole. The log's path stands
// between single quotes in the script and so must not contain one. Called again for the same tool,
// it replaces the script, with its exit code, and keeps the log.
void World::addRecordingTool(const std::string& name, int exitCode) const {
#ifdef _WIN32
    // The desktop tools it stands for (gio, nemo, xdg-open) are Linux ones: Windows shows
    // folders through its shell.
    (void)name;
    (void)exitCode;
#else
    const fs::path tool = at("outils") / pathOf(name);
    const std::string log = textOf(at("outils") / pathOf(name + ".calls"));
    writeBytes(tool, "#!/bin/sh\n"
                     "log='" +
                         log +
                         "'\n"
                         "printf 'CALL\\0' >> \"$log\"\n"
                         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$log\"; done\n"
                         "exit " +
                         std::to_string(exitCode) + "\n");
    fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
#endif
}

// "CALL", "a b", "CALL", each ended by a NUL, give two calls: one with the argument "a b", one
// with none. Since "CALL" is the separator, a test must not pass it as an argument. A tool that
// was not called has no log, which gives an empty list.
std::vector<std::vector<std::string>> World::callsOf(const std::string& tool) const {
    std::vector<std::vector<std::string>> calls;
    std::ifstream in(at("outils") / pathOf(tool + ".calls"), std::ios::binary);
    std::string field;
    while (std::getline(in, field, '\0')) {
        if (field == "CALL")
            calls.emplace_back();
        else if (!calls.empty())
            calls.back().push_back(field);
    }
    return calls;
}

namespace {

std::string joined(const std::vector<std::vector<std::string>>& starts) {
    std::string out;
    for (const auto& args : starts) {
        out += " [";
        for (std::size_t i = 0; i < args.size(); ++i)
            out += (i ? ", " : "") + args[i];
        out += "]";
    }
    return out;
}

} // namespace

// Returns an empty text once no process of the program runs, or the message to show after 3000
// waits of 10 ms. It cannot see a start that is yet to come, so callers first make sure the start
// took place.
std::string World::startsEnded(const std::string& program) const {
    const fs::path exe = at("outils") / pathOf(program + ORVELIN_EXE_SUFFIX);
    for (int i = 0; i < 3000; ++i) {
        if (runningProcesses(exe).empty())
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return program + " still runs after 30 s";
}

std::string World::startedOnceOn(const std::string& folder) const {
    // The start is made by another process, so its record may come late: up to 500 waits of 20 ms,
    // 10 s, for the first complete one. The records are read again after the IDE has ended, so a
    // second start recorded by then is counted too.
    for (int i = 0; i < 500 && ideStarts().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::string late = startsEnded("arduino-ide"); !late.empty())
        return late;
    std::vector<std::vector<std::string>> starts;
    for (const IdeStart& start : ideStarts())
        starts.push_back(start.args);
    // Equal only for one start with the folder as its single argument; an extra start or an extra
    // argument ends in the message below.
    if (starts == std::vector<std::vector<std::string>>{{folder}})
        return {};
    return "the IDE was started " + std::to_string(starts.size()) + " time(s):" + joined(starts);
}

// Shows that a program was not started, which an empty record alone cannot, as a record may still
// be on its way. It starts the program itself with a marker, waits until no process of it is left,
// and expects the marker's start to be the only one recorded. The marker stays in the record, so a
// second check of the same program needs the record removed first.
std::string World::startedOnlyAtBarrier(const std::string& program) const {
    const std::string marker = "--barriere";
    const std::string exe = textOf(at("outils") / pathOf(program + ORVELIN_EXE_SUFFIX));
    // Both the stand-in IDE and the desktop tools write their record before they end;
    // the barrier start must not stay as a running IDE may be told to.
    const char* stay = std::getenv("ORVELIN_FAKE_IDE_STAY");
    // Copied, because setVariable below may make the pointer from getenv invalid.
    const std::string stayed = stay ? stay : "";
    // setVariable adds to saved_, so the World a test calls this on must not itself be defined
    // const.
    World& self = const_cast<World&>(*this);
    if (!stayed.empty())
        self.setVariable("ORVELIN_FAKE_IDE_STAY", "");
    const bool ran = runAndWait(exe, {marker});
    // Put back before the result is looked at, so that the early return below also leaves the stay
    // the test had asked for.
    if (!stayed.empty())
        self.setVariable("ORVELIN_FAKE_IDE_STAY", stayed);
    if (!ran)
        return "the barrier start of " + program + " could not be made";
    // Every earlier start of the program has ended too, and so has written its record.
    if (std::string late = startsEnded(program); !late.empty())
        return late;
    std::vector<std::vector<std::string>> starts;
    if (program == "arduino-ide") {
        for (const IdeStart& start : ideStarts())
            starts.push_back(start.args);
    } else {
        starts = callsOf(program);
    }
    if (starts == std::vector<std::vector<std::string>>{{marker}})
        return {};
    return program + " was started " + std::to_string(starts.size()) +
           " time(s) in all, the barrier's included:" + joined(starts);
}

} // namespace orvelin::test
