/*
 * Starts other programs through QProcess and tells whether a file can be started at all. Arguments
 * travel as a list, with no shell between, so a path holding spaces stays one argument.
 */
#include "workspace/FileOps.h"
#include "workspace/Launch.h"

#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <filesystem>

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

bool isExecutableFile(const std::string& file) {
    std::error_code ec;
    // X_OK alone also holds for a folder that may be entered, such as /usr/bin, hence the
    // regular-file test first. With ec, a path that cannot be examined gives false instead of
    // throwing.
    return fs::is_regular_file(toFsPath(file), ec) && ::access(file.c_str(), X_OK) == 0;
}

} // namespace

void startDetached(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQt(args));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!process.startDetached())
        throw LaunchError("impossible de lancer « " + program +
                          " » : " + process.errorString().toStdString());
}

bool runAndWait(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQt(args));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // -1 lifts the default limit of 30 seconds; past it, process would be destroyed while the
    // program still runs, which kills it. The exit code is not looked at: true means started, then
    // ended.
    process.waitForFinished(-1);
    return true;
}

ExecutableCheck checkExecutable(const std::string& program) {
    const char* path = std::getenv("PATH");
    return checkExecutableWith(program, PathRules::Posix, path ? path : "", isExecutableFile,
                               "n'est pas exécutable");
}

} // namespace orvelin
