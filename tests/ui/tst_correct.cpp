// Correcting one setting without starting over ("Param" → "Modifier les paramètres…"),
// the start-up check of the saved settings, and the updated IDE proposed, on the real
// window offscreen with real files and the fake IDE.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// Ends each message about a setting that no longer holds, and the summary that counts settings
// alone. Messages about environment variables go without it, as no correction in the window
// removes a variable.
const QString kTail = QStringLiteral(" : Param → Modifier les paramètres");

#ifdef _WIN32
// Where the installer puts the IDE; the test moves it elsewhere (it is never there).
const QString kInstalledIde = QStringLiteral("C:/Program Files/Arduino IDE/Arduino IDE.exe");
const char* const kOtherIde = "arduino-ide_2.3.8_Windows_64bit.exe";
#else
const char* const kOtherIde = "arduino-ide_2.3.8_Linux_64bit.AppImage";
#endif

// The parameter file as it must be written, line by line (values without quotes or
// backslashes, as in these tests).
QByteArray paramBytes(const Param& p) {
#ifdef _WIN32
    const QByteArray eol = "\r\n";
#else
    const QByteArray eol = "\n";
#endif
    // Gives one line without its comma: PathExe with /a/ide becomes two spaces, then "PathExe":
    // "/a/ide".
    const auto member = [](const char* name, const std::string& value) {
        return QByteArray("  \"") + name + "\": \"" + QByteArray::fromStdString(value) + "\"";
    };
    // The comma goes after the first four members, not the last, and nothing follows the closing
    // brace. Tests compare these bytes with the whole file, so a changed member order, indent or
    // final line end fails them.
    return "{" + eol + member("PathExe", p.PathExe) + "," + eol +
           member("CartesPath", p.CartesPath) + "," + eol + member("YamlPath", p.YamlPath) + "," +
           eol + member("YamlFile", p.YamlFile) + "," + eol +
           member("RepertApplis", p.RepertApplis) + eol + "}";
}

// Everything a correction may touch: each control's place, size, visibility, text,
// tooltip, state and focus, the list's entries, and the state's fields.
QString snapshot(FormMain* w) {
    // One line per control comes first, then the offered programs, the list's entries and the
    // state, so firstDifference can name the one line that changed.
    QString out;
    // Each arg() call fills the lowest numbers still open: the first takes %1 to %3, the four
    // numbers %4 to %7, then text and tooltip %8 and %9. The last two come out as a number for the
    // focus policy and 1 or 0 for the focus.
    for (QWidget* c : test::windowControls(w))
        out += QStringLiteral("%1 %2 %3 (%4,%5 %6x%7) «%8» tip «%9» %10 focus %11\n")
                   .arg(c->objectName(),
                        c->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                        c->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                   .arg(c->x())
                   .arg(c->y())
                   .arg(c->width())
                   .arg(c->height())
                   .arg(textOf(c), c->toolTip())
                   .arg(int(c->focusPolicy()))
                   .arg(c->hasFocus());
    // A field without a completer adds no lines, so a completer that appears with entries, or goes
    // away with them, shows up as a difference too.
    if (QCompleter* programs = control<QLineEdit>(w, "TextBox1")->completer())
        for (int i = 0; i < programs->model()->rowCount(); ++i)
            out += QStringLiteral("offered «%1»\n")
                       .arg(programs->model()->index(i, 0).data().toString());
    for (int i = 0; i < control<QComboBox>(w, "ComboBox")->count(); ++i)
        out += QStringLiteral("entry «%1»\n").arg(control<QComboBox>(w, "ComboBox")->itemText(i));
    // The state is compared as well as the window, since a correction left half undone could show
    // the old texts and still hold new paths.
    const AppState& s = w->state();
    out += q("PathExe=" + s.PathExe + " CartesPath=" + s.CartesPath + " YamlPath=" + s.YamlPath +
             " YamlFile=" + s.YamlFile + " YamlName=" + s.YamlName +
             " RepertApplis=" + s.RepertApplis + " NomProg=" + s.NomProg +
             " AppliPath=" + s.AppliPath + " selection=" + s.selection.value_or("<none>"));
    out += QStringLiteral(" CreParam=%1 ModParam=%2 cartes=%3")
               .arg(s.CreParam)
               .arg(s.ModParam)
               .arg(s.ListCartes.size());
    return out;
}

// The first line where two snapshots differ, for a readable failure.
QString firstDifference(const QString& a, const QString& b) {
    const QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("before: %1\nafter:  %2").arg(la.value(i), lb.value(i));
    return {};
}

// Checks that the button is visible before clicking, so a test presses only what a user could see.
// A failed check returns from the calling function, which must therefore return void. The do-while
// makes it one statement, as the unbraced if and else around some uses need; button is evaluated
// more than once.
#define CLICK(button)                                                                              \
    do {                                                                                           \
        QVERIFY2((button)->isVisible(), qPrintable((button)->objectName() + " not shown"));        \
        QTest::mouseClick((button), Qt::LeftButton);                                               \
    } while (0)

} // namespace

// Each test builds its own Fixture, may change f.param or the files on disk, then calls start(),
// because the start-up check reads them at that moment. A correction then runs from the Param
// menu: answers are typed in the field or taken from the scripted choosers, and ButtonOK0 saves
// them while BoutAnnuler or Escape gives them up. The parameter file is held to its exact bytes,
// so a setting saved too early, or one that was not meant to change, fails the test. A slot with a
// _data companion runs once per row.
class TestCorrect : public QObject {
    Q_OBJECT

    // A world whose settings all hold: board version Uno, an empty applications folder,
    // the IDE's configuration, the fake IDE (first on PATH, where the test waits for it).
    struct Fixture : test::WindowWorld {
        // Recording scripts named gio and nemo stand first on PATH, so a call to either by name is
        // noted down and opens nothing on the desktop.
        Fixture()
            : WindowWorld({QStringLiteral("Uno")}, test::kIdeConfigBeforeTool,
                          {QStringLiteral("gio"), QStringLiteral("nemo")}) {}

        // The bytes, where world.paramFile() gives the path; "<absent>" when there is no file to
        // read.
        QByteArray paramFile() const { return bytesOf(world.paramFile()); }

        // Chooses the menu entry as the user does.
        bool openCorrection() {
            // False only when the menu has no such entry. True says the entry was triggered, not
            // that a correction opened, so callers go on to check the controls.
            QAction* entry =
                menuEntry(w, QStringLiteral("Param"), QStringLiteral("Modifier les paramètres…"));
            if (!entry)
                return false;
            entry->trigger();
            return true;
        }

        void typeExecutable(const QString& text) {
            // Replaces the whole field: what the correction filled in is selected and deleted
            // first, or the new path would be added to it. Return then hands in the answer without
            // a click on ButtonOK9.
            control<QLineEdit>(w, "TBExeArd")->selectAll();
            QTest::keyClick(control<QLineEdit>(w, "TBExeArd"), Qt::Key_Delete);
            typeText(control<QLineEdit>(w, "TBExeArd"), text);
            QTest::keyClick(control<QLineEdit>(w, "TBExeArd"), Qt::Key_Return);
        }

        // An executable of the fake IDE's bytes at `relative`, as a download leaves it
        // once made executable.
        QString installIde(const QString& relative) const {
            const QString p = world.path(relative);
            // QFile::copy makes no folders and never overwrites, so the folder comes first and p
            // must be a new name.
            QDir().mkpath(QFileInfo(p).path());
            QFile::copy(test::fakeIdePath(), p);
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
            return p;
        }
    };

    // The correction's questions, filled with the current settings.
    static void checkQuestionsFilled(FormMain* w, const QString& exe, const Param& p) {
        // A failed check returns from this helper alone, so the caller must look at
        // currentTestFailed() before it goes on. exe is apart from p because the field may hold a
        // proposed executable instead of p.PathExe. The casts give the braced list one element
        // type.
        for (QWidget* c : {static_cast<QWidget*>(control<QLabel>(w, "LabExArdui")),
                           static_cast<QWidget*>(control<QLineEdit>(w, "TBExeArd")),
                           static_cast<QWidget*>(control<QPushButton>(w, "ButtonOK9")),
                           static_cast<QWidget*>(control<QLabel>(w, "Label0")),
                           static_cast<QWidget*>(control<QPushButton>(w, "BoutYaml")),
                           static_cast<QWidget*>(control<QLabel>(w, "LabYaml2")),
                           static_cast<QWidget*>(control<QPushButton>(w, "BoutParam")),
                           static_cast<QWidget*>(control<QLabel>(w, "Labelb")),
                           static_cast<QWidget*>(control<QPushButton>(w, "ButtonSelect")),
                           static_cast<QWidget*>(control<QLabel>(w, "Label1")),
                           static_cast<QWidget*>(control<QPushButton>(w, "ButtonOK0")),
                           static_cast<QWidget*>(control<QPushButton>(w, "BoutAnnuler"))})
            QVERIFY2(c->isVisible(), qPrintable(c->objectName() + " not shown"));
        // Nothing of a later step can be pressed meanwhile.
        for (QWidget* c : {static_cast<QWidget*>(control<QLineEdit>(w, "TextBox1")),
                           static_cast<QWidget*>(control<QPushButton>(w, "ButtonOK1")),
                           static_cast<QWidget*>(control<QComboBox>(w, "ComboBox")),
                           static_cast<QWidget*>(control<QPushButton>(w, "Boutonvalid")),
                           static_cast<QWidget*>(control<QLabel>(w, "LabExeArd2"))})
            QVERIFY2(!c->isVisible(), qPrintable(c->objectName() + " shown"));
        // The field keeps the "/" form of the parameter file, while the labels below show their
        // paths in the system's own form.
        QCOMPARE(control<QLineEdit>(w, "TBExeArd")->text(), exe);
        QCOMPARE(control<QPushButton>(w, "ButtonOK9")->pos(), QPoint(690, 10));
        QCOMPARE(test::wholeText(control<QLabel>(w, "LabYaml2")), native(q(p.YamlFile)));
        QCOMPARE(control<QLabel>(w, "Labelb")->text(), native(q(p.CartesPath)));
        QCOMPARE(control<QLabel>(w, "Label1")->text(), native(q(p.RepertApplis)));
        // Each answer beside its question, not under it.
        QVERIFY(!control<QLabel>(w, "LabYaml2")
                     ->geometry()
                     .intersects(control<QPushButton>(w, "BoutYaml")->geometry()));
        QVERIFY(!control<QLabel>(w, "Labelb")
                     ->geometry()
                     .intersects(control<QPushButton>(w, "BoutParam")->geometry()));
        // The window's own focusWidget() answers even when the window is not active, which
        // QApplication::focusWidget() does not.
        QCOMPARE(w->focusWidget(), control<QLineEdit>(w, "TBExeArd"));
    }

private slots:
    void menuEntryAboveTheEraseAndOnlyForSavedSettings() {
        Fixture f;
        // First use: the questions are already there, nothing to correct.
        f.world.startSession();
        // start() is passed over because it would write the parameter file, so w is set by hand
        // for the calls below.
        f.w = f.world.window();
        QAction* entry =
            menuEntry(f.w, QStringLiteral("Param"), QStringLiteral("Modifier les paramètres…"));
        QVERIFY(entry);
        QMenu* param = qobject_cast<QMenu*>(entry->parent());
        QVERIFY(param);
        QCOMPARE(param->actions().indexOf(entry), 0);
        // Sent by hand since the menu is never opened here: the entry's enabled state is read
        // after it, as a user would see it on opening.
        emit param->aboutToShow();
        QVERIFY(!entry->isEnabled());
        const QString before = snapshot(f.w);
        entry->trigger();
        QCOMPARE(snapshot(f.w), before);

        // A second session replaces the first and its window, so entry and param from before are
        // no longer valid and are looked up again.
        f.start();
        entry = menuEntry(f.w, QStringLiteral("Param"), QStringLiteral("Modifier les paramètres…"));
        param = qobject_cast<QMenu*>(entry->parent());
        emit param->aboutToShow();
        QVERIFY(entry->isEnabled());
        entry->trigger();
        emit param->aboutToShow();
        QVERIFY2(!entry->isEnabled(), "greyed while a correction is open");
    }

    // Tab goes through the questions in the window's order, then OK and Annuler; Enter in
    // the executable's field takes it, as at first use.
    void tabOrderAndEnterDuringACorrection() {
        Fixture f;
        f.start();
        // Without an active window QApplication::focusWidget() is null, and the keys below would
        // have no receiver.
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        QVERIFY(f.openCorrection());
        QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(f.w, "TBExeArd"));
        QList<QWidget*> reached;
        // Seven steps for seven stops: the six buttons in turn, then the seventh Tab comes round
        // to the field where it began.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        const QList<QWidget*> expected{
            control<QPushButton>(f.w, "ButtonOK9"), control<QPushButton>(f.w, "BoutYaml"),
            control<QPushButton>(f.w, "BoutParam"), control<QPushButton>(f.w, "ButtonSelect"),
            control<QPushButton>(f.w, "ButtonOK0"), control<QPushButton>(f.w, "BoutAnnuler"),
            control<QLineEdit>(f.w, "TBExeArd")};
        QCOMPARE(reached, expected);
        f.typeExecutable(f.ide);
        QVERIFY(!control<QLineEdit>(f.w, "TBExeArd")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "LabExeArd2")->text(), native(f.ide));
        // Taken from the field, not yet saved.
        QCOMPARE(f.paramFile(), paramBytes(f.param));
    }

    // The IDE reinstalled elsewhere: only the executable is corrected, the rest of the file
    // stays, and a program is created with the new executable.
    void correctOnlyTheExecutableAndCreate() {
        Fixture f;
#ifdef _WIN32
        f.param.PathExe = kInstalledIde.toStdString();
#else
        // Neither the file nor its folder is made, so the path is missing and there is no newer
        // release beside it to propose. The accents check that the path survives the file and the
        // window as UTF-8.
        f.param.PathExe = f.world.path(QStringLiteral("Téléchargements/") + kOldIde).toStdString();
#endif
        f.start();
        QVERIFY(control<QLabel>(f.w, "LabVerif")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(),
                 QStringLiteral("L'exécutable de l'IDE Arduino n'existe plus") + kTail);
        // The tool still opens on the settings.
        QVERIFY(control<QPushButton>(f.w, "ButtonOK0")->isVisible());

        QVERIFY(f.openCorrection());
        checkQuestionsFilled(f.w, q(f.param.PathExe), f.param);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(control<QLabel>(f.w, "LabVerif")->isVisible(),
                 "what is wrong stays in view meanwhile");
        // Pasted as a shortcut's "Cible" gives it: in quotes, native separators.
        f.typeExecutable(QLatin1Char('"') + native(f.ide) + QLatin1Char('"'));
        QCOMPARE(control<QLabel>(f.w, "LabExeArd2")->text(), native(f.ide));
        QVERIFY(!control<QLineEdit>(f.w, "TBExeArd")->isVisible());

        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        // Only PathExe differs from what was saved, so the byte comparison also proves that the
        // other four values were written back unchanged.
        Param expected = f.param;
        // The file takes the "/" form even though the field was given native separators.
        expected.PathExe = QDir::fromNativeSeparators(f.ide).toStdString();
        QCOMPARE(f.paramFile(), paramBytes(expected));
        // The message names the file in the system's own form.
        QCOMPARE(control<QLabel>(f.w, "Labelc")->text(),
                 QStringLiteral("Paramètres enregistrés dans : ") + native(f.world.paramFile()));
        QVERIFY2(!control<QLabel>(f.w, "LabVerif")->isVisible(),
                 qPrintable(control<QLabel>(f.w, "LabVerif")->text()));
        // Back at the program-name step.
        QVERIFY(control<QLineEdit>(f.w, "TextBox1")->isVisible());
        QVERIFY(control<QPushButton>(f.w, "ButtonOK1")->isVisible());
        QCOMPARE(f.w->focusWidget(), control<QLineEdit>(f.w, "TextBox1"));
        QVERIFY(!control<QPushButton>(f.w, "BoutAnnuler")->isVisible());
        QVERIFY(!control<QLineEdit>(f.w, "TBExeArd")->isVisible());
        QVERIFY(!control<QPushButton>(f.w, "BoutYaml")->isVisible());
        QVERIFY(!control<QPushButton>(f.w, "BoutParam")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "LabExeArd2")->pos(), QPoint(250, 15));
        QCOMPARE(control<QLabel>(f.w, "LabYaml2")->pos(), QPoint(250, 80));
        QCOMPARE(control<QLabel>(f.w, "Labelb")->pos(), QPoint(250, 115));

        // Creation uses the corrected path at once, without a restart: the fake IDE at f.ide
        // writes the record, and the old path could not have started anything.
        f.typeName(QStringLiteral("Test1"));
        test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("Uno"));
        CLICK(control<QPushButton>(f.w, "Boutonvalid"));
        // A new program opens at its first version: for Test1 the single argument is
        // Applis/Test1/Docs/Test1_v1. A second start or another folder gives a text that is not
        // empty.
        const QString started =
            f.world.startedOnceOn(native(f.applis + QStringLiteral("/Test1/Docs/Test1_v1")));
        QVERIFY2(started.isEmpty(),
                 qPrintable(started + " / " + control<QLabel>(f.w, "Messereur")->text()));
        // The IDE's file and the programs were left to the creation alone.
        QVERIFY(QFileInfo::exists(f.applis + QStringLiteral("/Test1/arduino-cli.yaml")));
    }

    // The board versions moved to another folder, found out only when a name is confirmed:
    // the folder is corrected alone and the name step starts again with its versions.
    void correctOnlyTheBoardVersionsFolder() {
        Fixture f;
        // Cartes ancien is never made. The folder that moved holds Mega while the fixture's own
        // Cartes holds Uno, so the list shows which folder was read.
        f.param.CartesPath = f.world.path(QStringLiteral("Cartes ancien")).toStdString();
        const QString moved = f.world.makeDir(QStringLiteral("Cartes déplacées"));
        f.world.makeDir(QStringLiteral("Cartes déplacées/Mega"));
        f.start();
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(),
                 QStringLiteral("Le répertoire des versions de cartes n'existe plus") + kTail);
        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        f.typeName(QStringLiteral("Test1"));
        QVERIFY2(!control<QLabel>(f.w, "Messereur")->text().isEmpty(),
                 "the missing folder cannot be listed");

        QVERIFY(f.openCorrection());
        // Queued before the click, because an empty queue answers as if the user had cancelled.
        f.world.choosers().folders.push_back(moved);
        CLICK(control<QPushButton>(f.w, "BoutParam"));
        QCOMPARE(control<QLabel>(f.w, "Labelb")->text(), native(moved));
        QCOMPARE(control<QLabel>(f.w, "Labelb")->pos(), QPoint(250, 115));
        QVERIFY(!control<QPushButton>(f.w, "BoutParam")->isVisible());
        CLICK(control<QPushButton>(f.w, "ButtonOK0"));

        Param expected = f.param;
        expected.CartesPath = moved.toStdString();
        QCOMPARE(f.paramFile(), paramBytes(expected));
        // One folder was asked for and no file: the settings left alone open no chooser.
        QCOMPARE(f.world.choosers().folderCalls, 1);
        QCOMPARE(f.world.choosers().fileCalls, 0);
        QVERIFY(!control<QLabel>(f.w, "LabVerif")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "Messereur")->text(), QString());
        // The name step from its start: the list made with the old folder is gone.
        QCOMPARE(control<QComboBox>(f.w, "ComboBox")->count(), 0);
        // The list and the state are emptied together; versions left in either could be used
        // although their folder is no longer the saved one.
        QVERIFY(f.w->state().ListCartes.empty());
        QCOMPARE(control<QLineEdit>(f.w, "TextBox1")->text(), QStringLiteral("Test1"));

        f.typeName(QStringLiteral("Test1"));
        QStringList offered;
        for (int i = 0; i < control<QComboBox>(f.w, "ComboBox")->count(); ++i)
            offered << control<QComboBox>(f.w, "ComboBox")->itemText(i);
        QCOMPARE(offered, (QStringList{QStringLiteral("Mega"), QStringLiteral("AUTRE CARTE")}));
        QCOMPARE(control<QLabel>(f.w, "MessModif")->text(),
                 QStringLiteral("Ceci est un nouveau programme"));
    }

    // Leaving without OK: every setting changed first, then Annuler or Escape; the file
    // keeps its bytes, the window and the state are as they were, nothing was started.
    void leavingWithoutOkKeepsEverything_data() {
        // how names both the way out and whether anything is changed first, and is taken apart by
        // its start and its end; atNameStep says whether a name and a board are already chosen
        // when the correction opens.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("atNameStep");
        QTest::newRow("Annuler, at the settings") << QStringLiteral("Annuler") << false;
        QTest::newRow("Échap, at the settings") << QStringLiteral("Échap") << false;
        QTest::newRow("Annuler, a program chosen") << QStringLiteral("Annuler") << true;
        QTest::newRow("Échap, a program chosen") << QStringLiteral("Échap") << true;
        QTest::newRow("Échap before any change") << QStringLiteral("Échap sans changement") << true;
    }
    void leavingWithoutOkKeepsEverything() {
        QFETCH(QString, how);
        QFETCH(bool, atNameStep);
        Fixture f;
        f.world.makeDir(QStringLiteral("Applis/Robot1"));
        f.start();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w));
        // The later starting point: name confirmed and board selected but not yet validated, so
        // the correction has a selection and a filled list to give back.
        if (atNameStep) {
            CLICK(control<QPushButton>(f.w, "ButtonOK0"));
            f.typeName(QStringLiteral("Test1"));
            test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("Uno"));
        }
        // All three are taken before the correction opens: the file's bytes, the tree and the
        // window. ide-record is left out because starts are judged separately by the barrier
        // below.
        const QByteArray file = f.paramFile();
        const auto tree = test::treeSnapshot(f.world.root(), {"ide-record"});
        const QString before = snapshot(f.w);

        QVERIFY(f.openCorrection());
        if (!how.endsWith(QStringLiteral("sans changement"))) {
            f.typeExecutable(native(f.world.path(QStringLiteral("autre/arduino-ide.exe"))));
            // The choosers answer in the order of the clicks below: BoutYaml takes the file,
            // BoutParam the first folder, ButtonSelect the second. Swapping the last two clicks
            // would swap their folders.
            f.world.choosers().files.push_back(
                f.world.makeFile(QStringLiteral("autre/x.yaml"), "a: 1\n"));
            f.world.choosers().folders.push_back(f.world.makeDir(QStringLiteral("autre/Cartes")));
            f.world.choosers().folders.push_back(f.world.makeDir(QStringLiteral("autre/Applis")));
            CLICK(control<QPushButton>(f.w, "BoutYaml"));
            CLICK(control<QPushButton>(f.w, "BoutParam"));
            CLICK(control<QPushButton>(f.w, "ButtonSelect"));
            // Proves that the changes reached the state; otherwise there would be nothing to undo
            // and the comparison below would pass for no reason.
            QVERIFY(f.w->state().ModParam);
            QVERIFY(control<QPushButton>(f.w, "BoutAnnuler")->isVisible());
        }
        // The three Échap rows, the one without changes included, take the second branch.
        if (how.startsWith(QStringLiteral("Annuler")))
            CLICK(control<QPushButton>(f.w, "BoutAnnuler"));
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

        QCOMPARE(f.paramFile(), file);
        const QString after = snapshot(f.w);
        // Focus is part of the snapshot, so it too must be back where it was before the menu entry
        // was used.
        QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
        // Only the folders this test made for its answers are new.
        auto now = test::treeSnapshot(f.world.root(), {"ide-record", "autre"});
        QCOMPARE(test::snapshotDifference(tree, now), std::string());
        // The barrier start makes this certain without a fixed wait: if leaving the correction had
        // started the IDE, the record would hold two runs instead of one.
        const QString barrier = f.world.startedOnlyAtBarrier(QStringLiteral("arduino-ide"));
        QVERIFY2(barrier.isEmpty(), qPrintable(barrier));

        // And the window goes on as before: a second correction is offered again.
        QVERIFY(f.openCorrection());
        QVERIFY(control<QPushButton>(f.w, "BoutAnnuler")->isVisible());
    }

    // What the start-up says of each setting that no longer holds; the tool opens anyway.
    void startupNamesWhatNoLongerHolds_data() {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("message");
        QTest::newRow("executable")
            << QStringLiteral("exe")
            << QStringLiteral("L'exécutable de l'IDE Arduino n'existe plus");
        QTest::newRow("executable is a folder")
            << QStringLiteral("exe-dir")
            << QStringLiteral("L'exécutable de l'IDE Arduino est un dossier");
        QTest::newRow("configuration file")
            << QStringLiteral("yaml")
            << QStringLiteral("Le fichier pref. de l'IDE Arduino n'existe plus");
        QTest::newRow("configuration is a folder")
            << QStringLiteral("yaml-dir")
            << QStringLiteral("Le fichier pref. de l'IDE Arduino est un dossier");
        QTest::newRow("board versions")
            << QStringLiteral("cartes")
            << QStringLiteral("Le répertoire des versions de cartes n'existe plus");
        QTest::newRow("applications")
            << QStringLiteral("applis")
            << QStringLiteral("Le répertoire des applications n'existe plus");
        QTest::newRow("applications is a file")
            << QStringLiteral("applis-file")
            << QStringLiteral("Le répertoire des applications n'est pas un dossier");
        // No branch matches the empty key, so the fixture stays whole, and the empty message turns
        // the test to its check of a hidden label.
        QTest::newRow("all hold") << QString() << QString();
    }
    void startupNamesWhatNoLongerHolds() {
        QFETCH(QString, broken);
        QFETCH(QString, message);
        Fixture f;
        // Done before start(), which runs the check. A setting is broken by removing what it
        // names, by naming something never made, or by naming the wrong kind: a folder for a file,
        // or yamlFile for the applications folder.
        if (broken == QStringLiteral("exe"))
            f.param.PathExe =
                f.world.path(QStringLiteral("ide/parti" ORVELIN_EXE_SUFFIX)).toStdString();
        else if (broken == QStringLiteral("exe-dir"))
            f.param.PathExe = f.applis.toStdString();
        else if (broken == QStringLiteral("yaml"))
            QFile::remove(f.yamlFile);
        else if (broken == QStringLiteral("yaml-dir"))
            f.param.YamlFile = f.cartes.toStdString();
        else if (broken == QStringLiteral("cartes"))
            QDir(f.cartes).removeRecursively();
        else if (broken == QStringLiteral("applis"))
            QDir(f.applis).removeRecursively();
        else if (broken == QStringLiteral("applis-file"))
            f.param.RepertApplis = f.yamlFile.toStdString();
        f.start();
        QVERIFY(control<QPushButton>(f.w, "ButtonOK0")->isVisible());
        if (message.isEmpty()) {
            QVERIFY(!control<QLabel>(f.w, "LabVerif")->isVisible());
            QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), QString());
            return;
        }
        QVERIFY(control<QLabel>(f.w, "LabVerif")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), message + kTail);
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->toolTip(), message + kTail);
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->palette().color(QPalette::WindowText),
                 QColor(Qt::red));
        // Under the settings, above the name step, inside the window.
        QVERIFY(control<QLabel>(f.w, "LabVerif")->y() >=
                control<QPushButton>(f.w, "ButtonSelect")->geometry().bottom());
        const QRect shown = control<QLabel>(f.w, "LabVerif")->geometry();
        QVERIFY2(
            shown.bottom() < 230,
            qPrintable(QStringLiteral("at %1,%2 size %3x%4, line %5")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(control<QLabel>(f.w, "LabVerif")->fontMetrics().lineSpacing())));
        // BoutAnnuler is hidden now but keeps its place, and must not be covered when a correction
        // shows it beside the warning.
        QVERIFY(control<QLabel>(f.w, "LabVerif")->geometry().right() <
                control<QPushButton>(f.w, "BoutAnnuler")->x());
        // Going on without correcting keeps it in view.
        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), message + kTail);
        QVERIFY(control<QLabel>(f.w, "LabVerif")->isVisible());
    }

    void startupNamesAllFourThenOneLineAtTheNameStep() {
        Fixture f;
        f.param.PathExe =
            f.world.path(QStringLiteral("ide/parti" ORVELIN_EXE_SUFFIX)).toStdString();
        QFile::remove(f.yamlFile);
        QDir(f.cartes).removeRecursively();
        QDir(f.applis).removeRecursively();
        f.start();
        // The lines follow the questions in the window: executable, configuration file, board
        // versions, applications. The parameter file has another order, with CartesPath second.
        const QString all =
            QStringList{QStringLiteral("L'exécutable de l'IDE Arduino n'existe plus") + kTail,
                        QStringLiteral("Le fichier pref. de l'IDE Arduino n'existe plus") + kTail,
                        QStringLiteral("Le répertoire des versions de cartes n'existe plus") +
                            kTail,
                        QStringLiteral("Le répertoire des applications n'existe plus") + kTail}
                .join(QLatin1Char('\n'));
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), all);
        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        // The name step takes the room below: one line, the whole list as its tooltip.
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(),
                 QStringLiteral("4 paramètres ne tiennent plus (détail en info-bulle)") + kTail);
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->toolTip(), all);
        QVERIFY(control<QLabel>(f.w, "LabVerif")->geometry().bottom() <
                control<QLabel>(f.w, "Label2")->y());
    }

    // ARDUINO_* variables of the session, which the IDE would read over each program's
    // configuration: named in red after the settings, one line at the name step, and
    // still named after a correction, which checks everything again.
    void startupNamesOverridingVariables_data() {
        // The two pairs of columns are the warning before and after a correction: the full lines,
        // which are also the tooltip, and the single line of the name step.
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("executableGone");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("oneLine");
        QTest::addColumn<QStringList>("linesAfterCorrection");
        QTest::addColumn<QString>("oneLineAfterCorrection");
        const QString data = QStringLiteral(
            "La variable d'environnement ARDUINO_DIRECTORIES_DATA est définie : l'IDE Arduino la "
            "lit à la place de la configuration de chaque programme ; la retirer de "
            "l'environnement de la session puis relancer l'IDE");
        const QString locale = QStringLiteral(
            "La variable d'environnement ARDUINO_LOCALE est définie : l'IDE Arduino la lit à la "
            "place du réglage de la configuration de chaque programme ; la retirer de "
            "l'environnement de la session puis relancer l'IDE");
        const QString oneVariable =
            QStringLiteral("Une variable d'environnement ARDUINO_* est définie (détail en "
                           "info-bulle)");
        QTest::newRow("one folder variable")
            << QStringList{QStringLiteral("ARDUINO_DIRECTORIES_DATA")} << false << QStringList{data}
            << oneVariable << QStringList{data} << oneVariable;
        const QString twoVariables = QStringLiteral(
            "2 variables d'environnement ARDUINO_* sont définies (détail en info-bulle)");
        // ARDUINO_LOCALE is given first but its line is expected second, so the warning's order
        // does not follow the order in which the variables were set.
        QTest::newRow("two variables") << QStringList{QStringLiteral("ARDUINO_LOCALE"),
                                                      QStringLiteral("ARDUINO_DIRECTORIES_DATA")}
                                       << false << QStringList{data, locale} << twoVariables
                                       << QStringList{data, locale} << twoVariables;
        // The executable corrected, the variable stays.
        QTest::newRow("a setting and a variable")
            << QStringList{QStringLiteral("ARDUINO_LOCALE")} << true
            << QStringList{QStringLiteral("L'exécutable de l'IDE Arduino n'existe plus") + kTail,
                           locale}
            << QStringLiteral(
                   "Un paramètre ne tient plus, une variable ARDUINO_* définie (détail en "
                   "info-bulle)")
            << QStringList{locale} << oneVariable;
    }
    void startupNamesOverridingVariables() {
        QFETCH(QStringList, variables);
        QFETCH(bool, executableGone);
        QFETCH(QStringList, lines);
        QFETCH(QString, oneLine);
        QFETCH(QStringList, linesAfterCorrection);
        QFETCH(QString, oneLineAfterCorrection);
        Fixture f;
        // Set after the Fixture, whose TestWorld clears the ARDUINO_* variables, and before
        // start(), which looks for them. The value plays no part in the expected texts, so one
        // accented path serves for both names.
        for (const QString& name : variables)
            test::setEnvironmentVariable(name, f.world.path(QStringLiteral("Arduino été")));
        if (executableGone)
            f.param.PathExe =
                f.world.path(QStringLiteral("ide/parti" ORVELIN_EXE_SUFFIX)).toStdString();
        f.start();
        const QString all = lines.join(QLatin1Char('\n'));
        QVERIFY(control<QLabel>(f.w, "LabVerif")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), all);
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->toolTip(), all);
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->palette().color(QPalette::WindowText),
                 QColor(Qt::red));

        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), oneLine);
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->toolTip(), all);
        QVERIFY2(
            control<QLabel>(f.w, "LabVerif")->geometry().bottom() <
                control<QLabel>(f.w, "Label2")->y(),
            qPrintable(QStringLiteral("%1 high").arg(control<QLabel>(f.w, "LabVerif")->height())));

        // A correction is opened in every row; where the executable holds, OK confirms the
        // settings unchanged and the check still runs again.
        QVERIFY(f.openCorrection());
        if (executableGone)
            f.typeExecutable(native(f.ide));
        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        QVERIFY(control<QLineEdit>(f.w, "TextBox1")->isVisible());
        QVERIFY(control<QLabel>(f.w, "LabVerif")->isVisible());
        // In the row with both problems, two lines become one and the summary falls back to the
        // text for a single variable. In the other rows nothing was wrong with the settings, so
        // both texts read as before the correction.
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->toolTip(),
                 linesAfterCorrection.join(QLatin1Char('\n')));
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(), oneLineAfterCorrection);
        QVERIFY(control<QLabel>(f.w, "LabVerif")->geometry().bottom() <
                control<QLabel>(f.w, "Label2")->y());
    }

    // The IDE updated under a new file name: proposed when it is the only look-alike.
    void updatedIdeProposed_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("proposed");
        QTest::newRow("one newer version") << QStringList{QLatin1String(kNewIde)} << true;
        QTest::newRow("two candidates")
            << QStringList{QLatin1String(kNewIde), QLatin1String(kOtherIde)} << false;
        QTest::newRow("none") << QStringList{} << false;
    }
    void updatedIdeProposed() {
        QFETCH(QStringList, present);
        QFETCH(bool, proposed);
        Fixture f;
        // The closing slash lets each file name be appended as it is, and makeDir is needed for
        // the row where no IDE is installed.
        const QString folder = QStringLiteral("Logiciels Arduino/");
        f.world.makeDir(folder);
        f.param.PathExe = f.world.path(folder + QLatin1String(kOldIde)).toStdString();
        for (const QString& name : present)
            f.installIde(folder + name);
        f.start();
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->text(),
                 QStringLiteral("L'exécutable de l'IDE Arduino n'existe plus") + kTail);
        const QByteArray file = f.paramFile();

        QVERIFY(f.openCorrection());
        const QString newIde = f.world.path(folder + QLatin1String(kNewIde));
        // With kNewIde alone the field holds the 2.3.7 path; with 2.3.7 and 2.3.8 together, or
        // with neither, it holds the saved 2.3.6 path.
        const QString shown = proposed ? newIde : q(f.param.PathExe);
        checkQuestionsFilled(f.w, shown, f.param);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(control<QLineEdit>(f.w, "TBExeArd")->toolTip(), shown);
        // Compared with proposed, so the message must be there in the first row and absent in the
        // other two.
        QCOMPARE(control<QLabel>(f.w, "Labelc")
                     ->text()
                     .startsWith(QStringLiteral("Nouvelle version de l'IDE Arduino trouvée")),
                 proposed);
        // Proposed, not saved: the user confirms with OK.
        QCOMPARE(f.paramFile(), file);

        // OK without touching the field accepts what it holds. In the rows without a proposal this
        // writes the missing path again, byte for byte as before.
        CLICK(control<QPushButton>(f.w, "ButtonOK0"));
        Param expected = f.param;
        expected.PathExe = shown.toStdString();
        QCOMPARE(f.paramFile(), paramBytes(expected));
        // The new executable exists, so the check made on saving finds nothing; the old path is
        // still missing and keeps its warning.
        QCOMPARE(control<QLabel>(f.w, "LabVerif")->isVisible(), !proposed);
    }
};

// Makes a QApplication, which the widgets need, and runs the slots. The moc file must come after
// the class, since Q_OBJECT stands in a source file and the generated code needs the class defined
// above it.
QTEST_MAIN(TestCorrect)
#include "tst_correct.moc"
