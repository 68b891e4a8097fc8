/*
 * Works out which file a program name stands for and builds Windows command lines, without
 * starting anything. checkExecutableWith searches PATH through findOnPath for a bare name and
 * examines any other path on disk. The path rules, the value of PATH and the test for a startable
 * file are passed in, so the search itself does not depend on the system it runs on.
 * windowsCommandLine is separate and relies on appendQuoted to keep each argument whole.
 */
#include "workspace/platform/Launch.h"

#include "workspace/files/FileOps.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// A leading dot does not count: ".tool" has no extension, while "tool.exe" and even "tool." have
// one.
bool hasExtension(std::string_view name, PathRules rules) {
    const std::string last = lastComponent(name, rules);
    const auto dot = last.rfind('.');
    return dot != std::string::npos && dot > 0;
}

// One argument as the C run-time splits a command line back: quoted when it holds a
// space, a tab, a line end or a quote (or is empty); inside quotes a run of
// backslashes is doubled before a quote and at the end, and a quote is escaped.
void appendQuoted(std::string& line, std::string_view arg) {
    // An empty argument has to be quoted, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        line += arg;
        return;
    }
    line += '"';
    // Backslashes are held back until the next character shows whether they stand before a quote.
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three, then the quote: two stand for the backslash
        // and the third escapes the quote.
        if (c == '"')
            line.append(backslashes * 2 + 1, '\\');
        else
            line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // The closing quote follows, so a final backslash is doubled; left single, it would escape
    // that quote.
    line.append(backslashes * 2, '\\');
    line += '"';
}

} // namespace

bool isBareProgramName(std::string_view program, PathRules rules) {
    if (program.empty())
        return false;
    // "C:tool" has no separator but names a drive, so it is not looked up on PATH.
    if (rules == PathRules::Windows && program.size() >= 2 && program[1] == ':')
        return false;
    return std::none_of(program.begin(), program.end(),
                        [rules](char c) { return isSeparator(c, rules); });
}

std::optional<std::string> findOnPath(std::string_view program, std::string_view pathValue,
                                      PathRules rules,
                                      const std::function<bool(const std::string&)>& usable) {
    const char listSeparator = rules == PathRules::Windows ? ';' : ':';
    std::vector<std::string> names{std::string(program)};
    if (rules == PathRules::Windows && !hasExtension(program, rules)) {
        names.push_back(std::string(program) + ".exe");
        names.push_back(std::string(program) + ".com");
    }
    std::size_t start = 0;
    for (;;) {
        // Without a further separator, find returns npos and min turns it into the end of the
        // text, which marks the last entry.
        const std::size_t end = std::min(pathValue.find(listSeparator, start), pathValue.size());
        std::string folder(pathValue.substr(start, end - start));
        if (rules == PathRules::Windows && folder.size() >= 2 && folder.front() == '"' &&
            folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        if (!folder.empty() || rules == PathRules::Posix) {
            // Every name is tried in one folder before the next folder, so "tool.com" in an
            // earlier folder wins over "tool.exe" in a later one.
            for (const std::string& name : names) {
                const std::string candidate =
                    folder.empty() ? "./" + name : joinPath(folder, name, rules);
                if (usable(candidate))
                    return candidate;
            }
        }
        // Tested after the search so that the last entry is tried too. For "/a:" under Posix
        // rules, a second round starts at 3 with an empty entry and tries the current folder.
        if (end >= pathValue.size())
            return std::nullopt;
        start = end + 1;
    }
}

ExecutableCheck checkExecutableWith(const std::string& program, PathRules rules,
                                    std::string_view pathValue,
                                    const std::function<bool(const std::string&)>& startable,
                                    const std::string& notStartable) {
    ExecutableCheck check;
    if (isBareProgramName(program, rules)) {
        const auto found = findOnPath(program, pathValue, rules, startable);
        if (found) {
            check.file = *found;
        } else {
            // A file on PATH that startable refuses also ends here, since findOnPath passes over
            // it.
            check.fault = ExecutableCheck::Fault::NotOnPath;
            check.problem = messageText(Msg::ExecutableNotOnPath);
        }
        return check;
    }
    check.file = program;
    std::error_code ec;
    const auto status = fs::status(toFsPath(program), ec);
    // The error code keeps status from throwing; a path that cannot be examined is reported as
    // missing too.
    if (!fs::exists(status)) {
        check.fault = ExecutableCheck::Fault::Missing;
        check.problem = messageText(Msg::ExecutableMissing);
    } else if (fs::is_directory(status)) {
        check.fault = ExecutableCheck::Fault::Folder;
        check.problem = messageText(Msg::ReasonIsAFolder);
    } else if (!startable(program)) {
        check.fault = ExecutableCheck::Fault::NotStartable;
        check.problem = notStartable;
    }
    return check;
}

std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
    // The program's own name is read up to the closing quote, without escapes; a path
    // cannot hold a quote on Windows.
    std::string line = "\"" + std::string(program) + "\"";
    for (const std::string& arg : args) {
        line += ' ';
        appendQuoted(line, arg);
    }
    return line;
}

} // namespace orvelin
