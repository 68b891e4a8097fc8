#include "support/TestSupport.h"

#include "app/StartupValues.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <stdexcept>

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
    saveParamFile(toFsPath((work() + QStringLiteral("/Fiparam.json")).toStdString()), param);
}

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

FormMain* TestWorld::window() const { return m_session ? m_session->mainWindow() : nullptr; }

} // namespace orvelin::test
