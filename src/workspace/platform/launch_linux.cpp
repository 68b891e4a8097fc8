/*
 * Starts programs through QProcess, either left to run on their own or waited for, and tells
 * whether a program can be run. A failed detached start throws LaunchError with a cause worked out
 * afterwards from the file itself; a failed waited start only returns false. The lookup on PATH
 * uses the same executable test for the check and for the explanation of a failure.
 */
#include "workspace/files/FileOps.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/Launch.h"

#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

QStringList toQt(const std::vector<std::string>& args) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(args.size()));
    for (const std::string& a : args)
        list.append(QString::fromStdString(a));
    return list;
}

// The regular-file test is needed because X_OK also succeeds on a directory that may be searched.
bool isExecutableFile(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(toFsPath(file), ec) && ::access(file.c_str(), X_OK) == 0;
}

// Why program could not be started, found as the system finds it: a bare name on the
// search path, anything else as the path it is. The toolkit gives only its own text,
// in whatever language the system speaks; the cause is read from the file instead.
std::string startFailureReason(const std::string& program) {
    std::string found = program;
    if (isBareProgramName(program, PathRules::Posix)) {
        const char* path = std::getenv("PATH");
        found = findOnPath(program, path ? path : "", PathRules::Posix, isExecutableFile)
                    .value_or(std::string());
    }
    // Empty when the search on PATH gave nothing, and also when program itself is empty.
    if (found.empty())
        return errnoReason(ENOENT);
    const fs::path file = toFsPath(found);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec)
        return systemReason(ec);
    // Tested before access(), which would accept a searchable directory and hide the real cause.
    if (fs::is_directory(status))
        return errnoReason(EISDIR);
    if (::access(file.c_str(), X_OK) != 0)
        return errnoReason(errno);
    // The file exists and may be executed, so nothing seen here explains the refusal.
    return messageText(Msg::LaunchRefused);
}

} // namespace

void startDetached(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQt(args));
    // The child writes straight to this process's own standard output and error.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!process.startDetached())
        throw LaunchError(
            messageText(Msg::LaunchCannotStart, quotedPath(program), startFailureReason(program)));
}

bool runAndWait(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQt(args));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    // -1 waits without a time limit; false means that the program never started.
    if (!process.waitForStarted(-1))
        return false;
    // The exit code is not read: a program that ran and failed still gives true.
    process.waitForFinished(-1);
    return true;
}

ExecutableCheck checkExecutable(const std::string& program) {
    const char* path = std::getenv("PATH");
    return checkExecutableWith(program, PathRules::Posix, path ? path : "", isExecutableFile,
                               messageText(Msg::ExecutableNotExecutable));
}

} // namespace orvelin
