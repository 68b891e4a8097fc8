#include "support/TestSupport.h"

#include "app/StartupValues.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvelin::test {

QString binDir() { return QStringLiteral(ORVELIN_TEST_BIN_DIR); }
QString dataDir() { return QStringLiteral(ORVELIN_TEST_DATA_DIR); }

QString ScriptedChoosers::chooseFile(QWidget*) {
    ++fileCalls;
    if (files.empty())
        return {};
    QString answer = files.front();
    files.pop_front();
    return answer;
}

QString ScriptedChoosers::chooseFolder(QWidget*) {
    ++folderCalls;
    if (folders.empty())
        return {};
    QString answer = folders.front();
    folders.pop_front();
    return answer;
}

TestWorld::TestWorld() {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    m_oldCwd = QDir::currentPath();
    m_oldHome = qgetenv("HOME");
    m_oldPath = qgetenv("PATH");
    QDir().mkpath(work());
    QDir().mkpath(home());
    QDir().mkpath(fakeBin());
    QDir::setCurrent(work());
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("PATH", QFile::encodeName(fakeBin()) + ':' + m_oldPath);
}

TestWorld::~TestWorld() {
    m_session.reset();
    QDir::setCurrent(m_oldCwd);
    qputenv("HOME", m_oldHome);
    qputenv("PATH", m_oldPath);
}

QString TestWorld::root() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }
QString TestWorld::work() const { return root() + QStringLiteral("/work"); }
QString TestWorld::home() const { return root() + QStringLiteral("/home"); }
QString TestWorld::fakeBin() const { return root() + QStringLiteral("/fakebin"); }
QString TestWorld::path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

QString TestWorld::makeDir(const QString& relative) const {
    const QString p = path(relative);
    QDir().mkpath(p);
    return p;
}

QString TestWorld::makeFile(const QString& relative, const QByteArray& bytes) const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return p;
}

void TestWorld::addRecordingTool(const QString& name, int exitCode) const {
    const QString log = fakeBin() + QLatin1Char('/') + name + QStringLiteral(".calls");
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "log='%1'\n"
                                          "printf 'CALL\\0' >> \"$log\"\n"
                                          "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$log\"; done\n"
                                          "exit %2\n")
                               .arg(log)
                               .arg(exitCode);
    const QString p = makeFile(QStringLiteral("fakebin/") + name, script.toUtf8());
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther);
}

QList<QStringList> TestWorld::callsOf(const QString& name) const {
    QFile f(fakeBin() + QLatin1Char('/') + name + QStringLiteral(".calls"));
    QList<QStringList> calls;
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    const QList<QByteArray> fields = f.readAll().split('\0');
    for (const QByteArray& field : fields) {
        if (field == "CALL")
            calls.append(QStringList());
        else if (!calls.isEmpty())
            calls.last().append(QString::fromUtf8(field));
    }
    // split() leaves one empty field after the last terminator.
    if (!calls.isEmpty() && !calls.last().isEmpty() && calls.last().last().isEmpty() &&
        !fields.isEmpty() && fields.last().isEmpty())
        calls.last().removeLast();
    return calls;
}

void TestWorld::writeParam(const Param& param) const {
    saveParamFile(toFsPath(paramFile().toStdString()), param);
}

QString TestWorld::paramFile() const { return work() + QStringLiteral("/Fiparam.json"); }

Session& TestWorld::startSession() {
    m_session.reset();
    StartupValues values = computeStartupValues(toFsPath(binDir().toStdString()));
    m_session = std::make_unique<Session>(values);
    m_session->start();
    auto choosers = std::make_unique<ScriptedChoosers>();
    m_choosers = choosers.get();
    m_session->mainWindow()->setChoosers(std::move(choosers));
    m_session->mainWindow()->setAlertPause(std::chrono::milliseconds(0));
    return *m_session;
}

FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    m_soft = static_cast<long long>(lim.rlim_cur);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    lim.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
        throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit() {
    rlimit lim{};
    ::getrlimit(RLIMIT_FSIZE, &lim);
    lim.rlim_cur = static_cast<rlim_t>(m_soft);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, m_oldHandler);
}

bool permissionsIgnored() { return ::geteuid() == 0; }

namespace {
void flushStandardStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
} // namespace

StreamCapture::StreamCapture(int fd) : m_fd(fd) {
    static int serial = 0;
    m_file = QDir::temp().filePath(QStringLiteral("orvelin-capture-%1-%2-%3.txt")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(fd)
                                       .arg(++serial));
    flushStandardStreams();
    const int out = ::open(QFile::encodeName(m_file).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        throw std::runtime_error("cannot create the capture file");
    m_saved = ::dup(fd);
    ::dup2(out, fd);
    ::close(out);
}

StreamCapture::~StreamCapture() {
    flushStandardStreams();
    if (m_saved >= 0) {
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
    }
    // Nothing is lost: what was captured (a test framework's own reports included) goes
    // on to the stream afterwards.
    QFile f(m_file);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        std::size_t done = 0;
        while (done < std::size_t(bytes.size())) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
    }
    QFile::remove(m_file);
}

QString StreamCapture::text() const {
    flushStandardStreams();
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QStringList StreamCapture::lines() const {
    QString all = text();
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    QStringList lines;
    if (all.isEmpty())
        return lines;
    static const QRegularExpression testReport(
        QStringLiteral("^(QWARN|QDEBUG|QINFO|QSYSTEM|QCRITICAL|QFATAL) *: "));
    for (const QString& line : all.split(QLatin1Char('\n')))
        if (!testReport.match(line).hasMatch())
            lines << line;
    return lines;
}

FormMain* TestWorld::window() const { return m_session ? m_session->mainWindow() : nullptr; }

} // namespace orvelin::test
