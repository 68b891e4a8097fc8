// First-use questions and the applications folder, on the real window offscreen.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// Everything a handler of this window may change: every control's place, visibility
// and text, and the settings in the state.
QString snapshot(FormMain* w) {
    // Built as one string so that a before and after comparison covers the whole window at once: a
    // single control that moved, appeared, vanished or changed its text is enough to make the two
    // differ.
    QString out;
    for (QWidget* c : test::windowControls(w))
        out += QStringLiteral("%1 %2 (%3,%4) «%5»\n")
                   .arg(c->objectName())
                   .arg(c->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                   .arg(c->x())
                   .arg(c->y())
                   .arg(textOf(c));
    const AppState& s = w->state();
    out += q("PathExe=" + s.PathExe + " CartesPath=" + s.CartesPath + " YamlPath=" + s.YamlPath +
             " YamlFile=" + s.YamlFile + " YamlName=" + s.YamlName +
             " RepertApplis=" + s.RepertApplis);
    // The two flags are part of the comparison, so a handler that only marks the settings as
    // changed, without touching a path or a control, is caught as well.
    out += QStringLiteral(" CreParam=%1 ModParam=%2").arg(s.CreParam).arg(s.ModParam);
    return out;
}

// A user can only press what is shown.
#define CLICK(button)                                                                              \
    do {                                                                                           \
        QVERIFY2((button)->isVisible(), qPrintable((button)->objectName() + " not shown"));        \
        QTest::mouseClick((button), Qt::LeftButton);                                               \
    } while (0)

// The same for a button that opens a standard dialog, answered with `answer` (see
// answerDialog); fails if no dialog came.
#define CLICK_ANSWERING(button, answer, seen)                                                      \
    do {                                                                                           \
        test::FileDialogAnswer answering(answerDialog((answer), (seen)));                          \
        CLICK(button);                                                                             \
        const QString failure = answering.outcome();                                               \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                                          \
    } while (0)

// A file that cannot be opened gives an empty object, and toString() on a key that is not there
// gives an empty string. A test that expects an empty value therefore has to pass its own default
// to tell "saved empty" from "not saved".
QJsonObject readParam(const TestWorld& world) {
    QFile f(world.work() + QStringLiteral("/Fiparam.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The marker returned when the file cannot be opened keeps a missing file from comparing equal to
// an empty one.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Answers the next standard file dialog that comes up: types the answer into its name
// field and presses Return, or presses Escape for an empty answer. Records what the
// dialog looked like when it came.
struct DialogAnswer {
    // The starting values match none of the titles or modes the tests expect, so a record that no
    // dialog filled in cannot pass for a real one.
    QString title = QStringLiteral("<no dialog>");
    QStringList filters;
    QString directory;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
};

// The returned function holds its own copy of the answer but only a pointer to the record, so the
// DialogAnswer must outlive the dialog it describes.
test::FileDialogAnswer::Answer answerDialog(const QString& answer, DialogAnswer* seen) {
    return [answer, seen](QFileDialog* dialog) {
        // The record is filled before any key is sent, because Escape or Return ends the dialog.
        // All four fields are overwritten, which lets one DialogAnswer serve several dialogs in
        // turn.
        seen->title = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        seen->directory = dialog->directory().absolutePath();
        seen->mode = dialog->fileMode();
        if (answer.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        // The field is found by the object name that Qt gives it in its own widget dialog; a
        // native dialog of the platform has no such child.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(answer);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

} // namespace

// Drives the settings questions through real clicks and compares the window, its state and the
// saved Fiparam.json. Each test builds its own TestWorld, so no settings file or queued chooser
// answer passes from one test to the next. Answers are pushed on world.choosers() before the click
// that uses them; a click with nothing queued stands for a cancelled chooser.
class TestSetup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table,
    // and the test then runs once for each row, with QFETCH reading the columns by name.
    void answersInAnyOrderAreTakenAndSaved_data();
    void answersInAnyOrderAreTakenAndSaved();
    void skippedAnswersAreSavedEmpty();
    void executablePathLength_data();
    void executablePathLength();
    void shortExecutablePathCanBeCorrected();
    void cancelledChooserChangesNothing_data();
    void cancelledChooserChangesNothing();
    void returningModeRewritesOnlyAfterAChosenFolder_data();
    void returningModeRewritesOnlyAfterAChosenFolder();
    void applicationsFolderCanBeChosenAgain();
    void standardDialogsAnswerTheQuestions();
};

// E: the executable typed, Y: the configuration file, P: the board-versions folder.
void TestSetup::answersInAnyOrderAreTakenAndSaved_data() {
    QTest::addColumn<QString>("order");
    // The six rows are all the orders of three letters (3 x 2 x 1), so an answer that depended on
    // an earlier one would fail in at least one row.
    for (const char* order : {"EYP", "EPY", "YEP", "YPE", "PEY", "PYE"})
        QTest::newRow(order) << QString::fromLatin1(order);
}

// Each pass of the loop gives one answer and checks its effect; after the loop the applications
// folder and the confirmation are the same for every order. The saved file must come out the same
// whatever the row.
void TestSetup::answersInAnyOrderAreTakenAndSaved() {
    QFETCH(QString, order);
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    auto& choosers = world.choosers();
    const QString ide = world.makeDir(QStringLiteral("ide été"));
    const QString cartes = world.makeDir(QStringLiteral("Cartes"));
    const QString applis = world.makeDir(QStringLiteral("Applis"));
    // As a chooser may return it: with a "." and a ".." segment and a doubled separator.
    const QString chosenYaml = ide + QStringLiteral("/./sous/..//arduino-cli.yaml");
    // The expected file path is the chosen one tidied as text: "." goes, "sous/.." cancels out and
    // the doubled separator becomes one. The test makes no folder "sous", so the result cannot
    // rest on its being there.
    const QString yamlFile = ide + QStringLiteral("/arduino-cli.yaml");
    choosers.files.push_back(chosenYaml);
    choosers.folders.push_back(cartes);
    // Typed as Windows copies a shortcut's target, with quotes around it and backslashes. The
    // state must hold it without the quotes and with "/" throughout, on every system.
    const QString typed = QStringLiteral("\"C:\\Program Files\\Arduino IDE\\Arduino IDE.exe\"");
    const std::string pathExe = "C:/Program Files/Arduino IDE/Arduino IDE.exe";

    // The checks that close each pass follow the state reached so far: with "EYP" ButtonSelect
    // stays hidden for two passes and shows on the third, with "PEY" it shows from the first pass
    // on.
    for (QChar step : order) {
        if (step == QLatin1Char('E')) {
            QTest::keyClicks(control<QLineEdit>(w, "TBExeArd"), typed);
            CLICK(control<QPushButton>(w, "ButtonOK9"));
            QCOMPARE(w->state().PathExe, pathExe);
            QCOMPARE(control<QLabel>(w, "LabExeArd2")->text(),
                     QDir::toNativeSeparators(q(pathExe)));
            QVERIFY(control<QLabel>(w, "LabExeArd1")->isVisible());
            QVERIFY(control<QLabel>(w, "LabExeArd2")->isVisible());
            QVERIFY(!control<QLabel>(w, "LabExArdui")->isVisible());
            QVERIFY(!control<QLineEdit>(w, "TBExeArd")->isVisible());
            QVERIFY(!control<QLabel>(w, "Label0")->isVisible());
            // Moved to the right edge, out of sight, but not hidden.
            QCOMPARE(control<QPushButton>(w, "ButtonOK9")->pos(), QPoint(750, 10));
            QVERIFY(control<QPushButton>(w, "ButtonOK9")->isVisible());
            // geometry() is in the parent's coordinates, as is the parent's rect(), so the two can
            // be compared directly. No overlap proves that the button cannot be seen, which
            // isVisible() alone does not tell.
            QVERIFY(!control<QPushButton>(w, "ButtonOK9")
                         ->geometry()
                         .intersects(control<QPushButton>(w, "ButtonOK9")->parentWidget()->rect()));
        } else if (step == QLatin1Char('Y')) {
            CLICK(control<QPushButton>(w, "BoutYaml"));
            // The folder keeps the form the chooser gave it, unlike the file: only the name and
            // the separators before it are cut, so "/./sous/..//arduino-cli.yaml" leaves
            // "/./sous/..". The same untidied form is expected in the saved file.
            QCOMPARE(q(w->state().YamlPath), ide + QStringLiteral("/./sous/.."));
            QCOMPARE(q(w->state().YamlFile), yamlFile);
            QCOMPARE(w->state().YamlName, std::string("arduino-cli.yaml"));
            // The label shows the path as chosen, not the tidied YamlFile; only the separators are
            // turned into the system's own.
            QCOMPARE(test::wholeText(control<QLabel>(w, "LabYaml2")), QDir::toNativeSeparators(chosenYaml));
            QVERIFY(!control<QPushButton>(w, "BoutYaml")->isVisible());
            QVERIFY(control<QLabel>(w, "LabYaml1")->isVisible());
            QVERIFY(control<QLabel>(w, "LabYaml2")->isVisible());
            QVERIFY(!control<QLabel>(w, "Labelc")->isVisible());
        } else {
            CLICK(control<QPushButton>(w, "BoutParam"));
            QCOMPARE(q(w->state().CartesPath), cartes);
            QCOMPARE(control<QLabel>(w, "Labelb")->text(), QDir::toNativeSeparators(cartes));
            QVERIFY(!control<QPushButton>(w, "BoutParam")->isVisible());
            QVERIFY(control<QLabel>(w, "Labela")->isVisible());
            QVERIFY(control<QLabel>(w, "Labelb")->isVisible());
            QVERIFY(!control<QLabel>(w, "Labelc")->isVisible());
        }
        // The applications folder comes into view with the board-versions folder only,
        // and confirming with the applications folder only.
        QCOMPARE(control<QPushButton>(w, "ButtonSelect")->isVisible(),
                 !w->state().CartesPath.empty());
        QVERIFY(!control<QPushButton>(w, "ButtonOK0")->isVisible());
        QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
    }
    // One call of each kind over the three answers: BoutYaml asks for a file, BoutParam for a
    // folder, and the executable is typed without any chooser.
    QCOMPARE(choosers.fileCalls, 1);
    QCOMPARE(choosers.folderCalls, 1);

    choosers.folders.push_back(applis);
    CLICK(control<QPushButton>(w, "ButtonSelect"));
    // Choosing the applications folder only marks the settings as changed. The file must still be
    // absent a few lines below, since ButtonOK0 is what writes it.
    QVERIFY(w->state().ModParam);
    QCOMPARE(q(w->state().RepertApplis), applis);
    QCOMPARE(control<QLabel>(w, "Label1")->text(), QDir::toNativeSeparators(applis));
    QVERIFY(control<QLabel>(w, "Label1")->isVisible());
    QVERIFY(control<QPushButton>(w, "ButtonOK0")->isVisible());
    QVERIFY(!control<QLabel>(w, "Labelc")->isVisible());
    QVERIFY(!QFile::exists(world.work() + QStringLiteral("/Fiparam.json")));

    // A control has the keyboard focus only while its window is the active one, so without this
    // wait the hasFocus() check after the click could fail for a reason that has nothing to do
    // with the handler.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    CLICK(control<QPushButton>(w, "ButtonOK0"));
    QVERIFY(control<QLabel>(w, "Label2")->isVisible());
    QVERIFY(control<QLineEdit>(w, "TextBox1")->isVisible());
    QVERIFY(control<QPushButton>(w, "ButtonOK1")->isVisible());
    QVERIFY(control<QLineEdit>(w, "TextBox1")->hasFocus());

    const QJsonObject saved = readParam(world);
    QCOMPARE(saved.value("PathExe").toString(), q(pathExe));
    QCOMPARE(saved.value("CartesPath").toString(), cartes);
    QCOMPARE(saved.value("YamlPath").toString(), ide + QStringLiteral("/./sous/.."));
    QCOMPARE(saved.value("YamlFile").toString(), yamlFile);
    QCOMPARE(saved.value("RepertApplis").toString(), applis);
    // The message names the file in the system's own form.
    QCOMPARE(control<QLabel>(w, "Labelc")->text(),
             QStringLiteral("Paramètres enregistrés dans : ") +
                 QDir::toNativeSeparators(q(w->state().FiParam)));
    QVERIFY(control<QLabel>(w, "Labelc")->isVisible());
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

// Only the two folders are given here, which is enough to bring up ButtonOK0; the executable and
// the configuration file are left unanswered.
void TestSetup::skippedAnswersAreSavedEmpty() {
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    const QString cartes = world.makeDir(QStringLiteral("Cartes"));
    const QString applis = world.makeDir(QStringLiteral("Applis"));
    // Both choosers' answers are queued at once and taken in order: BoutParam gets cartes, then
    // ButtonSelect gets applis. The last two saved values would be swapped if the order were not
    // kept.
    world.choosers().folders = {cartes, applis};
    CLICK(control<QPushButton>(w, "BoutParam"));
    CLICK(control<QPushButton>(w, "ButtonSelect"));
    CLICK(control<QPushButton>(w, "ButtonOK0"));

    const QJsonObject saved = readParam(world);
    // The size fixes the set of keys: a skipped answer still has its key, and nothing beyond the
    // five is written.
    QCOMPARE(saved.size(), 5);
    // The default makes the check strict: a missing key would give "<absent>" and fail, where a
    // plain toString() would give the empty string that is expected.
    QCOMPARE(saved.value("PathExe").toString(QStringLiteral("<absent>")), QString());
    QCOMPARE(saved.value("YamlPath").toString(QStringLiteral("<absent>")), QString());
    QCOMPARE(saved.value("YamlFile").toString(QStringLiteral("<absent>")), QString());
    QCOMPARE(saved.value("CartesPath").toString(), cartes);
    QCOMPARE(saved.value("RepertApplis").toString(), applis);
    // The skipped questions are still on screen.
    QVERIFY(control<QLineEdit>(w, "TBExeArd")->isVisible());
    QVERIFY(control<QPushButton>(w, "BoutYaml")->isVisible());
}

// The rows sit on both sides of the limit: a path is taken from 11 characters on, counted once the
// quotes are removed. "C:/Arduino" in quotes is 12 characters as typed but 10 without them, so it
// is ignored.
void TestSetup::executablePathLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken"); // empty: ignored

    QTest::newRow("10 characters") << "C:/Arduino"
                                   << "";
    QTest::newRow("11 characters") << "C:/Arduino1"
                                   << "C:/Arduino1";
    QTest::newRow("12 with quotes, 10 without") << "\"C:/Arduino\""
                                                << "";
    QTest::newRow("quotes inside too") << "\"C:/Ar\"duino1\""
                                       << "C:/Arduino1";
    // "ü" takes two bytes in UTF-8, so this path has 11 bytes but 10 characters. It would be taken
    // if bytes were counted.
    QTest::newRow("10 characters, 11 bytes") << "C:/Ardüino"
                                             << "";
    QTest::newRow("11 characters, 12 bytes") << "C:/Ardüino1"
                                             << "C:/Ardüino1";
    // Eight plain characters and two emoji make 10 characters, yet each emoji is two UTF-16 units,
    // so QString::size() gives 12. The row fails if the limit is applied to that size.
    QTest::newRow("10 characters, 12 UTF-16 units")
        << QStringLiteral("C:/Ardui\U0001F600\U0001F600") << "";
    // Nine characters and the two outer spaces make 11: the spaces count towards the limit and are
    // stored with the path.
    QTest::newRow("11 characters with outer spaces, which stay") << " C:/Arduin "
                                                                 << " C:/Arduin ";
    QTest::newRow("pasted shortcut target") << "\"C:\\Program Files\\Arduino IDE\\Arduino IDE.exe\""
                                            << "C:/Program Files/Arduino IDE/Arduino IDE.exe";
    // The leading pair of backslashes must become "//" and not be reduced to a single separator,
    // as it is what marks a network path.
    QTest::newRow("network path") << "\\\\srv\\outils\\arduino.exe"
                                  << "//srv/outils/arduino.exe";
}

void TestSetup::executablePathLength() {
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    control<QLineEdit>(w, "TBExeArd")->setText(typed); // pasted
    // Taken after the text is set and before the click, so that the comparison shows only what the
    // click did.
    const QString before = snapshot(w);
    CLICK(control<QPushButton>(w, "ButtonOK9"));
    if (taken.isEmpty()) {
        // Ignored without a word: nothing at all changes.
        QCOMPARE(snapshot(w), before);
        QCOMPARE(control<QLineEdit>(w, "TBExeArd")->text(), typed);
    } else {
        QCOMPARE(q(w->state().PathExe), taken);
        QCOMPARE(control<QLabel>(w, "LabExeArd2")->text(), QDir::toNativeSeparators(taken));
        QVERIFY(!control<QLineEdit>(w, "TBExeArd")->isVisible());
        QCOMPARE(control<QPushButton>(w, "ButtonOK9")->pos(), QPoint(750, 10));
    }
}

// "/opt/ardui" is 10 characters and is ignored. The field keeps its text and its cursor, so the
// two letters typed next complete it to "/opt/arduino", 12 characters, which is taken.
void TestSetup::shortExecutablePathCanBeCorrected() {
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    QTest::keyClicks(control<QLineEdit>(w, "TBExeArd"), QStringLiteral("/opt/ardui"));
    CLICK(control<QPushButton>(w, "ButtonOK9"));
    QVERIFY(w->state().PathExe.empty());
    QVERIFY(control<QLineEdit>(w, "TBExeArd")->isVisible());
    QTest::keyClicks(control<QLineEdit>(w, "TBExeArd"), QStringLiteral("no"));
    CLICK(control<QPushButton>(w, "ButtonOK9"));
    QCOMPARE(w->state().PathExe, std::string("/opt/arduino"));
}

void TestSetup::cancelledChooserChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("returning");
    QTest::newRow("configuration file") << "BoutYaml" << false;
    QTest::newRow("board-versions folder") << "BoutParam" << false;
    // ButtonSelect has two rows because it is reached in two ways: after the board-versions folder
    // on first use, or straight away when saved settings exist.
    QTest::newRow("applications folder, first use") << "ButtonSelect" << false;
    QTest::newRow("applications folder, returning") << "ButtonSelect" << true;
}

void TestSetup::cancelledChooserChangesNothing() {
    QFETCH(QString, button);
    QFETCH(bool, returning);
    TestWorld world;
    if (returning)
        world.writeParam({"/opt/arduino/arduino-ide", world.makeDir("Cartes").toStdString(),
                          "/home/u/.arduinoIDE", "/home/u/.arduinoIDE/arduino-cli.yaml",
                          world.makeDir("Applis").toStdString()});
    FormMain* w = world.startSession().mainWindow();
    // On first use ButtonSelect is hidden until the board-versions folder is known, and CLICK
    // fails on a hidden button, so that folder is chosen first.
    if (button == QLatin1String("ButtonSelect") && !returning) {
        world.choosers().folders.push_back(world.makeDir(QStringLiteral("Cartes")));
        CLICK(control<QPushButton>(w, "BoutParam"));
    }
    auto* target = w->findChild<QPushButton*>(button);
    QVERIFY(target);
    // The calls are counted from here because the step above may already have used a chooser. One
    // more call after the click proves that the chooser did open; otherwise a button that did
    // nothing would pass as well.
    const int callsBefore = world.choosers().fileCalls + world.choosers().folderCalls;
    const QString before = snapshot(w);
    CLICK(target);
    QCOMPARE(world.choosers().fileCalls + world.choosers().folderCalls, callsBefore + 1);
    QCOMPARE(snapshot(w), before);
}

void TestSetup::returningModeRewritesOnlyAfterAChosenFolder_data() {
    QTest::addColumn<bool>("choose");
    QTest::newRow("folder chosen") << true;
    QTest::newRow("chooser cancelled") << false;
}

void TestSetup::returningModeRewritesOnlyAfterAChosenFolder() {
    QFETCH(bool, choose);
    TestWorld world;
    const QString cartes = world.makeDir(QStringLiteral("Cartes"));
    const QString oldApplis = world.makeDir(QStringLiteral("Applis"));
    const QString newApplis = world.makeDir(QStringLiteral("Nouvelles applis é"));
    // Written by hand in another layout, so that any rewrite shows.
    const QByteArray original =
        QStringLiteral("{\"YamlFile\":\"/home/u/.arduinoIDE/arduino-cli.yaml\",\"PathExe\":"
                       "\"/opt/arduino/arduino-ide\",\"CartesPath\":\"%1\",\"YamlPath\":"
                       "\"/home/u/.arduinoIDE\",\"RepertApplis\":\"%2\"}")
            .arg(cartes, oldApplis)
            .toUtf8();
    // Written where the session looks for its settings, and where readParam reads them, before the
    // session starts. That is what makes CreParam false and shows ButtonSelect and ButtonOK0 at
    // once.
    const QString file = world.makeFile(QStringLiteral("work/Fiparam.json"), original);
    FormMain* w = world.startSession().mainWindow();
    QVERIFY(!w->state().CreParam);
    QVERIFY(control<QPushButton>(w, "ButtonSelect")->isVisible());
    QVERIFY(control<QPushButton>(w, "ButtonOK0")->isVisible());
    const QString labelcBefore = control<QLabel>(w, "Labelc")->text();

    if (choose)
        world.choosers().folders.push_back(newApplis);
    CLICK(control<QPushButton>(w, "ButtonSelect"));
    // The flag follows the choice: a cancelled chooser leaves it false, and ButtonOK0 then goes on
    // to the program name without saving.
    QCOMPARE(w->state().ModParam, choose);
    QCOMPARE(control<QLabel>(w, "Label1")->text(),
             QDir::toNativeSeparators(choose ? newApplis : oldApplis));
    CLICK(control<QPushButton>(w, "ButtonOK0"));
    QVERIFY(control<QLineEdit>(w, "TextBox1")->isVisible());

    if (!choose) {
        // The bytes are compared, not the parsed values: a rewrite with the same values would go
        // unnoticed in the JSON object but not in its layout.
        QCOMPARE(fileBytes(file), original);
        QCOMPARE(control<QLabel>(w, "Labelc")->text(), labelcBefore);
        return;
    }
    QVERIFY(fileBytes(file) != original);
    const QJsonObject saved = readParam(world);
    // Only the applications folder is new; the checks that follow make sure the rewrite carries
    // the other four settings over.
    QCOMPARE(saved.value("RepertApplis").toString(), newApplis);
    QCOMPARE(saved.value("CartesPath").toString(), cartes);
    // On Windows a path that starts at "/" without a drive is on the drive of the folder
    // the tool started in (the test world's work folder): it is saved with that drive.
#ifdef Q_OS_WIN
    const QString drive = world.path(QStringLiteral("work")).left(2);
#else
    // Empty on other systems, so the same three comparisons expect the paths just as they were
    // written.
    const QString drive;
#endif
    QCOMPARE(saved.value("PathExe").toString(), drive + QStringLiteral("/opt/arduino/arduino-ide"));
    QCOMPARE(saved.value("YamlPath").toString(), drive + QStringLiteral("/home/u/.arduinoIDE"));
    QCOMPARE(saved.value("YamlFile").toString(),
             drive + QStringLiteral("/home/u/.arduinoIDE/arduino-cli.yaml"));
    // The message names the file in the system's own form.
    QCOMPARE(control<QLabel>(w, "Labelc")->text(),
             QStringLiteral("Paramètres enregistrés dans : ") +
                 QDir::toNativeSeparators(q(w->state().FiParam)));
}

void TestSetup::applicationsFolderCanBeChosenAgain() {
    TestWorld world;
    // The two configuration paths are saved empty, yet the session still starts as a returning
    // one, with ButtonSelect there to be pressed.
    world.writeParam({"/opt/arduino/arduino-ide", world.makeDir("Cartes").toStdString(), "", "",
                      world.makeDir("Applis").toStdString()});
    FormMain* w = world.startSession().mainWindow();
    const QString first = world.makeDir(QStringLiteral("A1"));
    const QString second = world.makeDir(QStringLiteral("A2"));
    world.choosers().folders.push_back(first);
    CLICK(control<QPushButton>(w, "ButtonSelect"));
    CLICK(control<QPushButton>(w, "ButtonOK0"));
    // Checked before the second choice, so that the first save is proved by itself and not hidden
    // by the later one.
    QCOMPARE(readParam(world).value("RepertApplis").toString(), first);
    // A later cancel keeps the flag: the next confirmation saves again.
    CLICK(control<QPushButton>(w, "ButtonSelect"));
    QVERIFY(w->state().ModParam);
    // Queued only after the cancelled click: put in earlier, it would have answered that click,
    // and no cancel would have taken place.
    world.choosers().folders.push_back(second);
    CLICK(control<QPushButton>(w, "ButtonSelect"));
    QVERIFY(control<QPushButton>(w, "ButtonSelect")->isVisible());
    CLICK(control<QPushButton>(w, "ButtonOK0"));
    QCOMPARE(readParam(world).value("RepertApplis").toString(), second);
    QCOMPARE(control<QLabel>(w, "Label1")->text(), QDir::toNativeSeparators(second));
}

// The other tests answer through queued choosers; this one puts DialogChoosers in their place, so
// that the real file dialogs open and are answered from the keyboard.
void TestSetup::standardDialogsAnswerTheQuestions() {
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    w->setChoosers(std::make_unique<DialogChoosers>());
    const QString yaml = world.makeFile(QStringLiteral("ide/arduino-cli.yaml"), "directories:\n");
    const QString cartes = world.makeDir(QStringLiteral("Cartes é"));
    const QString applis = world.makeDir(QStringLiteral("Applis"));

    // Each dialog overwrites this record, so the checks on it have to come before the next
    // CLICK_ANSWERING.
    DialogAnswer seen;
    CLICK_ANSWERING(control<QPushButton>(w, "BoutYaml"), yaml, &seen);
    QCOMPARE(q(w->state().YamlFile), yaml);
    QCOMPARE(test::wholeText(control<QLabel>(w, "LabYaml2")), QDir::toNativeSeparators(yaml));
    // No title of its own (the toolkit's default shows), no filter, no preset folder:
    // the dialog opens on the current folder.
    QCOMPARE(seen.title, QStringLiteral("Ouvrir"));
    // Qt may report no filter at all or its own catch-all entry, here in French; both mean that
    // none was set.
    QVERIFY2(seen.filters.isEmpty() || seen.filters == QStringList{"Tous les fichiers (*)"},
             qPrintable(seen.filters.join(';')));
    QCOMPARE(seen.directory, world.work());
    QCOMPARE(seen.mode, QFileDialog::ExistingFile);

    CLICK_ANSWERING(control<QPushButton>(w, "BoutParam"), cartes, &seen);
    QCOMPARE(q(w->state().CartesPath), cartes);
    QCOMPARE(seen.mode, QFileDialog::Directory);
    QCOMPARE(seen.title, QStringLiteral("Chercher dans le dossier"));
    QCOMPARE(seen.directory, world.work());

    // Escape gives the empty answer: nothing changes.
    const QString before = snapshot(w);
    // An empty answer makes answerDialog press Escape. The same button is then pressed again with
    // a folder, which shows that a cancel does not stop a later choice.
    CLICK_ANSWERING(control<QPushButton>(w, "ButtonSelect"), QString(), &seen);
    QCOMPARE(seen.mode, QFileDialog::Directory);
    QCOMPARE(snapshot(w), before);

    CLICK_ANSWERING(control<QPushButton>(w, "ButtonSelect"), applis, &seen);
    QCOMPARE(q(w->state().RepertApplis), applis);
    QVERIFY(w->state().ModParam);
}

// Supplies main(), with the application object that widgets need, and runs the slots. As the
// Q_OBJECT class is declared in a .cpp file, its generated .moc must be included after it.
QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
