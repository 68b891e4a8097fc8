#pragma once
// Helpers shared by the window tests: a private world per test (working folder, home
// folder, fake programs first on PATH), scripted choosers, and a running session. What
// the core's tests share, without Qt, is in CoreSupport.h, which this one includes.

#include "app/StartupValues.h"
#include "settings/ParamFile.h"
#include "support/CoreSupport.h"
#include "ui/Choosers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

class QComboBox;
class QFileDialog;
class QLabel;

namespace orvelin {
class FormMain;
class Session;
} // namespace orvelin

namespace orvelin::test {

// The folder that holds the built executables (the tool's, the fakes', the icons).
QString binDir();
// The folder of committed test input files (tests/data).
QString dataDir();

// A path of the test's own as the tool shows it: with "\" on Windows.
QString native(const QString& path);

// A file's bytes, or "<absent>" when it cannot be read.
QByteArray bytesOf(const QString& file);

// The value of `directories` -> key in a block-style YAML text (plain, single- or
// double-quoted); "<absent>" when there is none. A long value with spaces may go on over
// the next, deeper-indented lines, which read back as single spaces.
QString directoriesEntry(const QByteArray& yaml, const QString& key);

// The text a control shows: a label's, a button's, an entry's, a list's current entry.
QString textOf(QWidget* control);

// Types text into a control key by key. QTest::keyClicks takes ASCII only (an assertion
// in a Qt built with them, as the Windows one is); any other character (a Windows test
// folder's accent) comes as the text of a key the keyboard does not name.
void typeText(QWidget* widget, const QString& text);

// A label's whole text, as its tooltip shows it: a red message too long for the window
// shows the middle of its paths elided, its tooltip all of it.
QString fullTextOf(QLabel* label);
// The whole text a label was given: a label that stays inside the window keeps it when
// it shows a shortened one (a long temporary path, as under Wine or another user).
QString wholeText(const QLabel* label);

// What the fake IDE (tests/fakes/fake_ide.cpp) recorded at one start: its arguments,
// and the text of the configuration file it was told to read (none when it could not).
struct FakeIdeRun {
    QStringList args;
    bool sawConfig = false;
    QByteArray config;
};

// The fake IDE's executable.
QString fakeIdePath();

// The complete runs recorded in recordFile, in start order.
QList<FakeIdeRun> readFakeIdeRuns(const QString& recordFile);

// Choosers that give prepared answers in order; an exhausted queue answers "cancel".
class ScriptedChoosers final : public Choosers {
public:
    std::deque<QString> files;
    std::deque<QString> folders;
    std::deque<QString> saveFiles;
    int fileCalls = 0;
    int folderCalls = 0;
    int saveFileCalls = 0;
    QString lastSuggestedName; // what the last save chooser offered
    QString chooseFile(QWidget*) override;
    QString chooseFolder(QWidget*) override;
    QString chooseSaveFile(QWidget*, const QString& suggestedName) override;
};

// Sets an environment variable of this process (UTF-8 kept on Windows too), or removes it
// when value is "".
void setEnvironmentVariable(const QString& name, const QString& value);

// A fresh temporary world for one test: root/work is the working folder (made current),
// root/home is HOME, root/fakebin comes first on PATH, no ARDUINO_* variable is set.
// Everything is restored and removed when it goes.
class TestWorld {
public:
    TestWorld();
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    QString root() const;
    QString work() const;                        // working folder at start
    QString home() const;                        // HOME
    QString fakeBin() const;                     // first on PATH
    QString localAppData() const;                // Windows: LOCALAPPDATA, under home()
    QString path(const QString& relative) const; // root joined with relative

    // Makes a folder (with parents) or a file under root; returns its absolute path.
    QString makeDir(const QString& relative) const;
    QString makeFile(const QString& relative, const QByteArray& bytes) const;

    // Puts a script `name` in fakeBin that records each call (its arguments) and exits
    // with exitCode.
    void addRecordingTool(const QString& name, int exitCode = 0) const;
    // The recorded calls of a tool, each a list of its arguments.
    QList<QStringList> callsOf(const QString& name) const;

    // Has the fake IDE, when started, record into root/ide-record and read configFile;
    // with staySeconds > 0 it keeps running that long. Returns the path of the world's
    // own copy of the fake IDE (fakeBin()/arduino-ide).
    QString useFakeIde(const QString& configFile, int staySeconds = 0) const;
    // The runs the fake IDE has recorded so far.
    QList<FakeIdeRun> ideRuns() const;

    // Waits until every start so far of `program` in fakeBin() (the fake IDE, a recording
    // tool) has ended, and so has written its record. Returns "" then, else why not.
    QString startsEnded(const QString& program) const;

    // Waits for a start of the world's fake IDE (10 s at most), then for every start so
    // far to end: "" when it was started once, on folder alone, else what was found.
    QString startedOnceOn(const QString& folder) const;

    // Proves that nothing has started `program` so far, without guessing how late a
    // wrong start could come: the test starts it once more itself (the world's fake IDE,
    // "arduino-ide", or a recording tool) with the single argument "--barriere" and waits
    // for it to end, waits for every earlier start of it to end too, and that start must
    // then be the only one recorded. Returns "" when so, else what was found.
    QString startedOnlyAtBarrier(const QString& program) const;

    // Writes the parameter file in the working folder.
    void writeParam(const Param& param) const;
    // The parameter file's path in the working folder ("/"-form).
    QString paramFile() const;

    // Starts a session as the tool does (working folder = work()), with scripted
    // choosers and no alert pause. Valid until the next call or the world's end.
    Session& startSession();
    // The same with start-up values of the test's own (a resource folder elsewhere, ...).
    Session& startSession(const StartupValues& values);
    // The values startSession() uses.
    static StartupValues defaultStartupValues();
    FormMain* window() const;
    ScriptedChoosers& choosers() const { return *m_choosers; }
    Session* session() const { return m_session.get(); }

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QByteArray m_oldHome, m_oldPath, m_oldStateHome;
    bool m_hadStateHome = false;
    // Cleared while the world lives, set again at its end.
    QList<std::pair<QString, QString>> m_oldArduinoVariables;
#ifdef _WIN32
    QByteArray m_oldUserProfile, m_oldLocalAppData;
#endif
    std::unique_ptr<Session> m_session;
    ScriptedChoosers* m_choosers = nullptr;
};

// treeSnapshot (CoreSupport.h) of a root given as Qt text.
std::map<std::string, std::string> treeSnapshot(const QString& root,
                                                const std::set<std::string>& skip = {});

// Captures what the process writes on standard output (fd 1) or the error output
// (fd 2) while it lives, as OutputCapture (CoreSupport.h) does, read as Qt text.
class StreamCapture {
public:
    explicit StreamCapture(int fd) : m_capture(fd) {}

    // Everything written so far, as UTF-8 text.
    QString text() const;
    // The same, split into lines (without their line ends), leaving out the reports
    // that QtTest itself writes (QWARN, QDEBUG, ...).
    QStringList lines() const;

private:
    OutputCapture m_capture;
};

// Answers the next standard file dialog. Such a dialog runs its own event loop inside
// the click that opens it, so the answer comes from a timer started before the click:
// every 20 ms it looks for a shown QFileDialog, for at most `limitMs`. Once one is up
// and `ready` says so (at once without `ready`; in any case when the time is up),
// `answer` is called on it, once. Going away stops the watch.
class FileDialogAnswer {
public:
    using Ready = std::function<bool(QFileDialog*)>;
    using Answer = std::function<void(QFileDialog*)>;
    explicit FileDialogAnswer(Answer answer, Ready ready = {}, int limitMs = 5000);
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

    // After the click: waits for the watch to end, then "" when a dialog was answered,
    // else why not.
    QString outcome();

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

// Picks an entry of a drop-down list as a user does: opens it and picks the row. Fails
// the running test when the list does not offer the entry.
void chooseInList(QComboBox* combo, const QString& entry);

} // namespace orvelin::test
