#include "support/TestSupport.h"

#include "app/StartupValues.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/platform/Environment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include <csignal>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace orvelin::test {

QString binDir() {
    return QString::fromStdString(textOf(binFolder()));
}
QString dataDir() {
    return QString::fromStdString(textOf(dataFolder()));
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A file that cannot be opened gives the text <absent>, so a test can tell it from an empty file.
QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Reads one entry by scanning lines rather than parsing YAML: it finds the unindented line
// "directories:", then the key indented by two spaces below it. The first match wins, and a
// missing section or key gives <absent>. Carriage returns are dropped line by line, so both kinds
// of line end work.
QString directoriesEntry(const QByteArray& yaml, const QString& key) {
    const QStringList lines = QString::fromUtf8(yaml).split(QLatin1Char('\n'));
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto bare = [&lines](qsizetype at) {
            const QString& raw = lines.at(at);
            return raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        };
        const QString line = bare(i);
        // Each line without a leading space, an empty one included, decides anew whether the scan
        // is inside the section.
        if (!line.startsWith(QLatin1Char(' '))) {
            inside = line.trimmed() == QStringLiteral("directories:");
            continue;
        }
        const QString prefix = QStringLiteral("  ") + key + QStringLiteral(":");
        if (!inside || !line.startsWith(prefix) || line.at(2) == QLatin1Char(' '))
            continue;
        QString value = line.mid(prefix.size()).trimmed();
        // A long value may be folded over several lines. Lines indented by three or more spaces
        // are joined with one space each: "  data: /a/b" followed by "    c" gives "/a/b c".
        // Advancing i here keeps the outer loop from reading them again.
        while (i + 1 < lines.size() && bare(i + 1).startsWith(QStringLiteral("   ")))
            value += QLatin1Char(' ') + bare(++i).trimmed();
        // Inside single quotes YAML doubles a quote, so 'l''essai' becomes l'essai.
        if (value.startsWith(QLatin1Char('\'')))
            return value.mid(1, value.size() - 2)
                .replace(QStringLiteral("''"), QStringLiteral("'"));
        // Only the escaped backslash and the escaped double quote are undone; other escapes stay
        // as written. "C:\\Cartes" in the file becomes C:\Cartes.
        if (value.startsWith(QLatin1Char('"')))
            return value.mid(1, value.size() - 2)
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"))
                .replace(QStringLiteral("\\\""), QStringLiteral("\""));
        return value;
    }
    return QStringLiteral("<absent>");
}

// Sends one key event per UTF-16 unit. Characters beyond ASCII have no key code that keyClick
// could derive from a char, so they travel as the text of an event with an unknown key; a
// character outside the basic plane arrives as two events.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Tries the widget kinds in turn; a null pointer or another kind of widget fails each cast and
// gives an empty string.
QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

// The property takes precedence over the shown text whenever it is set, even to an empty string.
QString wholeText(const QLabel* label) {
    const QVariant whole = label->property("orvelinWholeText");
    return whole.isValid() ? whole.toString() : label->text();
}

// Reads the tooltip, not the label's own text. A rich tooltip goes through a document so that tags
// and entities disappear: "<b>a &amp; b</b>" gives "a & b". A plain one is returned untouched,
// since parsing it as HTML would collapse its spaces and line ends.
QString fullTextOf(QLabel* label) {
    const QString tip = label->toolTip();
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QString fakeIdePath() {
    return binDir() + QStringLiteral("/fake_ide" ORVELIN_EXE_SUFFIX);
}

// Returns only the runs whose "end" field has been written. The record may be read while the fake
// IDE is still writing it, so a cut-off last run is left out and shows up in a later call; a file
// that cannot be opened gives no runs.
QList<FakeIdeRun> readFakeIdeRuns(const QString& recordFile) {
    QList<FakeIdeRun> runs;
    QFile f(recordFile);
    if (!f.open(QIODevice::ReadOnly))
        return runs;
    const QByteArray data = f.readAll();
    qsizetype pos = 0;
    // One "name count\n" header, then count bytes and a line end; false when incomplete.
    auto field = [&](QByteArray& name, QByteArray& bytes) {
        const qsizetype eol = data.indexOf('\n', pos);
        if (eol < 0)
            return false;
        const QByteArray header = data.mid(pos, eol - pos);
        const qsizetype space = header.indexOf(' ');
        name = space < 0 ? header : header.left(space);
        const qsizetype count = space < 0 ? 0 : header.mid(space + 1).toLongLong();
        // A header without a count is a bare marker with no bytes or extra line end after it, so
        // reading resumes on the next line.
        if (space < 0) {
            pos = eol + 1;
            bytes.clear();
            return true;
        }
        // Checks that the bytes and their closing line end are all there before moving pos. For
        // "arg 5\nhello\n" the header ends at 5, and 5 + 1 + 5 + 1 = 12 equals the size, so the
        // field is complete and pos becomes 12. Counting bytes lets a value contain line ends.
        if (eol + 1 + count + 1 > data.size())
            return false;
        bytes = data.mid(eol + 1, count);
        pos = eol + 1 + count + 1;
        return true;
    };
    QByteArray name, bytes;
    while (field(name, bytes)) {
        if (name != "run")
            break;
        FakeIdeRun run;
        bool complete = false;
        // Fields with other names are skipped, so an extra field does not spoil a run.
        while (field(name, bytes)) {
            if (name == "arg") {
                run.args.append(QString::fromUtf8(bytes));
            } else if (name == "config") {
                run.sawConfig = true;
                run.config = bytes;
            } else if (name == "end") {
                complete = true;
                break;
            }
        }
        if (!complete)
            break;
        runs.append(run);
    }
    return runs;
}

// Answers are handed out in the order they were queued. The call is counted even when none is
// left, and the empty string then returned is what QFileDialog gives for a cancelled choice.
QString ScriptedChoosers::chooseFile(QWidget*) {
    ++fileCalls;
    if (files.empty())
        return {};
    QString answer = files.front();
    files.pop_front();
    return answer;
}

QString ScriptedChoosers::chooseSaveFile(QWidget*, const QString& suggestedName) {
    ++saveFileCalls;
    // Kept before the queue is looked at, so a test sees the suggested name even for a cancelled
    // save; each call overwrites the last.
    lastSuggestedName = suggestedName;
    if (saveFiles.empty())
        return {};
    QString answer = saveFiles.front();
    saveFiles.pop_front();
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

namespace {

// The ARDUINO_* variables of this process's environment (the IDE's back end reads them
// over its configuration) with their values, names compared as the system compares them.
QList<std::pair<QString, QString>> arduinoVariables() {
#ifdef _WIN32
    const Qt::CaseSensitivity names = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity names = Qt::CaseSensitive;
#endif
    QList<std::pair<QString, QString>> found;
    for (const auto& [name, value] : processEnvironment())
        if (QString::fromStdString(name).startsWith(QLatin1String("ARDUINO_"), names))
            found.append({QString::fromStdString(name), QString::fromStdString(value)});
    return found;
}

} // namespace

// An empty value removes the variable on both systems, so this cannot leave one set to empty text.
void setEnvironmentVariable(const QString& name, const QString& value) {
#ifdef _WIN32
    // Wide: the 8-bit forms would lose what the code page lacks; "" removes it.
    _wputenv_s(reinterpret_cast<const wchar_t*>(name.utf16()),
               reinterpret_cast<const wchar_t*>(value.utf16()));
#else
    if (value.isEmpty())
        qunsetenv(name.toUtf8().constData());
    else
        qputenv(name.toUtf8().constData(), value.toUtf8());
#endif
}

TestWorld::TestWorld()
#ifdef _WIN32
    // Paths as Windows users have them: a drive, spaces and accents.
    : m_dir(QDir::tempPath() + QStringLiteral("/Essai Orvelin \u00e9t\u00e9-XXXXXX"))
#endif
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The old values are read before anything is changed, because the destructor restores from
    // them.
    m_oldCwd = QDir::currentPath();
    m_oldHome = qgetenv("HOME");
    m_oldPath = qgetenv("PATH");
    QDir().mkpath(work());
    QDir().mkpath(home());
    QDir().mkpath(fakeBin());
    // The folder has to exist by now, since changing into a missing one fails.
    QDir::setCurrent(work());
    qputenv("HOME", QFile::encodeName(home()));
    // The developer's own ARDUINO_* variables would add lines to the start-up check.
    m_oldArduinoVariables = arduinoVariables();
    // Walks the saved copy, not the live environment, which changes with each removal.
    for (const auto& [name, value] : m_oldArduinoVariables)
        setEnvironmentVariable(name, QString());
#ifdef _WIN32
    // The user's folders are the world's too: the folder icon goes to
    // %LOCALAPPDATA%\Tovique, the fallback icon is looked for in %USERPROFILE%.
    m_oldUserProfile = qgetenv("USERPROFILE");
    m_oldLocalAppData = qgetenv("LOCALAPPDATA");
    // Wide: the 8-bit forms would lose the accents of the world's folder.
    const auto setWide = [](const wchar_t* name, const QString& value) {
        _wputenv_s(name, reinterpret_cast<const wchar_t*>(value.utf16()));
    };
    setWide(L"USERPROFILE", QDir::toNativeSeparators(home()));
    setWide(L"LOCALAPPDATA", QDir::toNativeSeparators(localAppData()));
    QDir().mkpath(localAppData());
    setWide(L"PATH", QDir::toNativeSeparators(fakeBin()) + QLatin1Char(';') +
                         QString::fromLocal8Bit(m_oldPath));
#else
    qputenv("PATH", QFile::encodeName(fakeBin()) + ':' + m_oldPath);
    // Programs the tool starts detached are orphaned at once; they become this process's
    // children instead of init's, so a test can tell when they have ended.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        throw std::runtime_error("cannot adopt the programs the tool starts");
    // The tool's state folder is the world's too (~/.local/state/orvelin).
    m_oldStateHome = qgetenv("XDG_STATE_HOME");
    // qgetenv returns the same empty value for an unset and an empty variable; this flag keeps
    // them apart for the destructor.
    m_hadStateHome = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qunsetenv("XDG_STATE_HOME");
#endif
    // Comes last, once the home and state variables point into the world.
    makeToolStateFolder();
}

TestWorld::~TestWorld() {
    // The session ends first, while its folders and the redirected environment still exist.
    m_session.reset();
    qunsetenv("ORVELIN_FAKE_IDE_RECORD");
    qunsetenv("ORVELIN_FAKE_IDE_CONFIG");
    qunsetenv("ORVELIN_FAKE_IDE_STAY");
    // The working folder must be left before m_dir is destroyed, which happens after this body;
    // Windows does not delete a folder that is a process's current one.
    QDir::setCurrent(m_oldCwd);
    qputenv("HOME", m_oldHome);
    qputenv("PATH", m_oldPath);
    // Variables a test added are removed before the saved ones return; restoring alone would leave
    // the new names behind for the next test.
    for (const auto& [name, value] : arduinoVariables())
        setEnvironmentVariable(name, QString());
    for (const auto& [name, value] : m_oldArduinoVariables)
        setEnvironmentVariable(name, value);
#ifdef _WIN32
    qputenv("USERPROFILE", m_oldUserProfile);
    qputenv("LOCALAPPDATA", m_oldLocalAppData);
#else
    if (m_hadStateHome)
        qputenv("XDG_STATE_HOME", m_oldStateHome);
#endif
}

QString TestWorld::root() const {
    // Links in the temporary path are resolved once here, so paths built from the root compare
    // equal as text to those the system reports in resolved form.
    return QFileInfo(m_dir.path()).canonicalFilePath();
}
QString TestWorld::work() const {
    return root() + QStringLiteral("/work");
}
QString TestWorld::home() const {
    return root() + QStringLiteral("/home");
}
QString TestWorld::fakeBin() const {
    return root() + QStringLiteral("/fakebin");
}
QString TestWorld::localAppData() const {
    return home() + QStringLiteral("/AppData/Local");
}
QString TestWorld::path(const QString& relative) const {
    return root() + QLatin1Char('/') + relative;
}

QString TestWorld::makeDir(const QString& relative) const {
    const QString p = path(relative);
    QDir().mkpath(p);
    return p;
}

// Creates missing parent folders and replaces an existing file. Failure throws, so a test does not
// go on with a half-built world.
QString TestWorld::makeFile(const QString& relative, const QByteArray& bytes) const {
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).path());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return p;
}

void TestWorld::addRecordingTool(const QString& name, int exitCode) const {
#ifdef _WIN32
    // The desktop tools it stands for (gio, nemo, xdg-open) are Linux ones: Windows shows
    // folders through its shell.
    Q_UNUSED(name);
    Q_UNUSED(exitCode);
#else
    // The script appends the word CALL and then each argument, all ended by a NUL byte, since an
    // argument may contain spaces or line ends. Running "gio open /x" adds CALL, open and /x as
    // three fields.
    const QString log = fakeBin() + QLatin1Char('/') + name + QStringLiteral(".calls");
    const QString script =
        QStringLiteral("#!/bin/sh\n"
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
#endif
}

// Turns the log back into one argument list per call, oldest first; no log means no calls. An
// argument that is exactly CALL would be read as the start of a new call.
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

QString TestWorld::useFakeIde(const QString& configFile, int staySeconds) const {
    // These variables reach the fake IDE by inheritance, so they must be set before the tool
    // starts it.
    qputenv("ORVELIN_FAKE_IDE_RECORD", QFile::encodeName(path(QStringLiteral("ide-record"))));
    qputenv("ORVELIN_FAKE_IDE_CONFIG", QFile::encodeName(configFile));
    if (staySeconds > 0)
        qputenv("ORVELIN_FAKE_IDE_STAY", QByteArray::number(staySeconds));
    else
        qunsetenv("ORVELIN_FAKE_IDE_STAY");
    // A copy of its own per test: the tool refuses to hand over while the IDE it names
    // runs, so a fake IDE still ending from an earlier test must not count as this one's.
    const QString own = fakeBin() + QStringLiteral("/arduino-ide" ORVELIN_EXE_SUFFIX);
    if (!QFileInfo::exists(own)) {
        if (!QFile::copy(fakeIdePath(), own))
            throw std::runtime_error("cannot copy the fake IDE");
        QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    }
    return own;
}

QList<FakeIdeRun> TestWorld::ideRuns() const {
    return readFakeIdeRuns(path(QStringLiteral("ide-record")));
}

// Looks for processes running the world's own copy of the program, every 10 ms for up to 30 s, and
// returns an empty string once none is left.
QString TestWorld::startsEnded(const QString& program) const {
    const QString executable = fakeBin() + QLatin1Char('/') + program + ORVELIN_EXE_SUFFIX;
    QElapsedTimer clock;
    clock.start();
    std::vector<long> running;
    while (!(running = runningProcesses(pathOf(executable.toStdString()))).empty() &&
           clock.elapsed() < 30000)
        QThread::msleep(10);
    if (running.empty())
        return {};
    return QStringLiteral("%1 still runs after 30 s (pid %2)").arg(program).arg(running.front());
}

// Waits up to 10 s for a first complete record, then for the IDE to end, and only then reads the
// runs that it judges. Exactly one run with the folder as its sole argument passes; the message
// otherwise lists each run's arguments.
QString TestWorld::startedOnceOn(const QString& folder) const {
    QElapsedTimer clock;
    clock.start();
    while (ideRuns().isEmpty() && clock.elapsed() < 10000)
        QThread::msleep(20);
    if (const QString late = startsEnded(QStringLiteral("arduino-ide")); !late.isEmpty())
        return late;
    const QList<FakeIdeRun> runs = ideRuns();
    if (runs.size() == 1 && runs.first().args == QStringList{folder})
        return {};
    QString found = QStringLiteral("the IDE was started %1 time(s):").arg(runs.size());
    for (const FakeIdeRun& run : runs)
        found += QStringLiteral(" [") + run.args.join(QStringLiteral(", ")) + QLatin1Char(']');
    return found;
}

// Shows that the tool did not start the program, without waiting for a fixed time: it starts the
// program itself with a marker argument, waits until all its processes have ended, and expects the
// marker to be the only recorded start. The marker stays in a recording tool's log, so a second
// call for the same tool in one world reports two starts.
QString TestWorld::startedOnlyAtBarrier(const QString& program) const {
    // A start the tool has queued (a posted call, a timer due now) comes first.
    QCoreApplication::sendPostedEvents();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    const QString marker = QStringLiteral("--barriere");
    QProcess barrier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this the barrier would stay open for as long as the fake IDE was told to.
    env.remove(QStringLiteral("ORVELIN_FAKE_IDE_STAY"));
    barrier.setProcessEnvironment(env);
    // Both the fake IDE and the recording tools write their record before they end.
    barrier.start(fakeBin() + QLatin1Char('/') + program + ORVELIN_EXE_SUFFIX, {marker});
    if (!barrier.waitForFinished(30000) || barrier.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the barrier start of %1 did not end: %2")
            .arg(program, barrier.errorString());
    // Every earlier start of the program has ended too, and so has written its record.
    if (const QString late = startsEnded(program); !late.isEmpty())
        return late;

    QList<QStringList> starts;
    if (program == QLatin1String("arduino-ide")) {
        for (const FakeIdeRun& run : ideRuns())
            starts.append(run.args);
    } else {
        starts = callsOf(program);
    }
    if (starts == QList<QStringList>{{marker}})
        return {};
    QString found = QStringLiteral("%1 was started %2 time(s) in all, the barrier's included:")
                        .arg(program)
                        .arg(starts.size());
    for (const QStringList& args : starts)
        found += QStringLiteral(" [") + args.join(QStringLiteral(", ")) + QLatin1Char(']');
    return found;
}

void TestWorld::writeParam(const Param& param) const {
    saveParamFile(toFsPath(paramFile().toStdString()), param);
}

QString TestWorld::paramFile() const {
    // Built from the world's folder rather than the current one, so it still holds if a test
    // changes directory.
    return work() + QStringLiteral("/Fiparam.json");
}

StartupValues TestWorld::defaultStartupValues() {
    return computeStartupValues(toFsPath(binDir().toStdString()));
}

Session& TestWorld::startSession() {
    return startSession(defaultStartupValues());
}

Session& TestWorld::startSession(const StartupValues& values) {
    // Assigning alone would build the new session while the old one still lived; the reset keeps
    // two from existing at once.
    m_session.reset();
    m_session = std::make_unique<Session>(values);
    m_session->start();
    auto choosers = std::make_unique<ScriptedChoosers>();
    // The window takes ownership below; this plain pointer lets tests queue answers and is valid
    // only while the window keeps these choosers.
    m_choosers = choosers.get();
    m_session->mainWindow()->setChoosers(std::move(choosers));
    m_session->mainWindow()->setAlertPause(std::chrono::milliseconds(0));
    return *m_session;
}

std::map<std::string, std::string> treeSnapshot(const QString& root,
                                                const std::set<std::string>& skip) {
    return treeSnapshot(toFsPath(root.toStdString()), skip);
}

QString StreamCapture::text() const {
    return QString::fromStdString(m_capture.text());
}

// Splits the captured output and leaves out the lines Qt's test log adds, such as "QWARN  : ...".
// Only the final line end is dropped, so "a\n\nb\n" gives three lines, the middle one empty.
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

// Held on the heap so the timer's callback can keep a plain pointer to it. "over" means the watch
// has stopped for either reason; "answered" means a dialog was found and handed to the answer.
struct FileDialogAnswer::Watch {
    Answer answer;
    Ready ready;
    QElapsedTimer clock;
    int limitMs = 0;
    bool answered = false;
    bool over = false;
    QTimer timer;
};

// Must be created before the dialog opens: a modal dialog blocks the caller, but its own event
// loop keeps this timer firing every 20 ms.
FileDialogAnswer::FileDialogAnswer(Answer answer, Ready ready, int limitMs)
    : m_watch(std::make_unique<Watch>()) {
    Watch* w = m_watch.get();
    w->answer = std::move(answer);
    w->ready = std::move(ready);
    w->limitMs = limitMs;
    w->clock.start();
    w->timer.setInterval(20);
    QObject::connect(&w->timer, &QTimer::timeout, [w] {
        QFileDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
                dialog = d;
        const bool timeUp = w->clock.elapsed() >= w->limitMs;
        // Once time is up, a visible dialog is answered even if it is not ready, because otherwise
        // it would block the test for good.
        if (dialog && (timeUp || !w->ready || w->ready(dialog))) {
            // The timer stops before the answer runs, since answering may process events and would
            // let this callback enter again.
            w->timer.stop();
            w->over = true;
            w->answered = true;
            w->answer(dialog);
        } else if (timeUp) {
            w->timer.stop();
            w->over = true;
        }
    });
    w->timer.start();
}

FileDialogAnswer::~FileDialogAnswer() {
    m_watch->timer.stop();
}

QString FileDialogAnswer::outcome() {
    QElapsedTimer clock;
    clock.start();
    // qWait keeps events running so the timer can fire. The extra 5 s leave room for the callback
    // to reach its own limit first.
    while (!m_watch->over && clock.elapsed() < m_watch->limitMs + 5000)
        QTest::qWait(20);
    m_watch->timer.stop();
    if (m_watch->answered)
        return {};
    return QStringLiteral("no file dialog was shown within %1 ms").arg(m_watch->limitMs);
}

FormMain* TestWorld::window() const {
    // Null until startSession() has been called.
    return m_session ? m_session->mainWindow() : nullptr;
}

// Picks the entry through the popup and the Return key, as a user would, so the combo box also
// emits activated(), which setCurrentIndex() on the box does not. The text must match exactly; if
// it is missing, QVERIFY2 fails the test but returns only from this helper.
void chooseInList(QComboBox* combo, const QString& entry) {
    const int row = combo->findText(entry);
    QVERIFY2(row >= 0, qPrintable(entry));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

} // namespace orvelin::test
