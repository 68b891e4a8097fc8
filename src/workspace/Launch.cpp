/*
 * Both functions give QProcess the program and its arguments separately, and differ in how they
 * end: one leaves the child running and throws if it cannot start, the other blocks until the
 * child is over and reports a failed start as false.
 */
#include "workspace/Launch.h"

#include <QProcess>
#include <QStringList>

namespace orvelin {
namespace {

QStringList toQt(const std::vector<std::string>& args) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(args.size()));
    for (const std::string& a : args)
        list.append(QString::fromStdString(a));
    return list;
}

} // namespace

void startDetached(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQt(args));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!process.startDetached())
        throw LaunchError("impossible de lancer « " + program + " » : " +
                          process.errorString().toStdString());
}

bool runAndWait(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(toQt(args));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // Needed even with the result ignored: destroying a QProcess whose child still runs kills that
    // child. -1 means no time limit.
    process.waitForFinished(-1);
    return true;
}

} // namespace orvelin
