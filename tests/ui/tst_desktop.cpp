// What makes the window feel finished on a desktop, offscreen: the toolkit's own texts
// in French, choosers that reach hidden folders, Enter in each field, the programs
// offered in the name field, full texts as tooltips, and a Tab order without the moved
// button.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// What a standard dialog showed while it was up.
struct SeenDialog {
    bool came = false;
    QStringList buttons; // the texts of its shown push buttons
    QStringList listed;  // the names in its list of the folder it opened on
};

QStringList namesListed(QFileDialog* dialog) {
    QStringList names;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}

// Answers the next standard file dialog once its list shows `awaited` (the file system
// model fills in the background), or after about five seconds: types the answer into
// its name field and presses Return. Records what the dialog showed.
test::FileDialogAnswer::Answer answerRecording(const QString& answer, SeenDialog* seen) {
    return [answer, seen](QFileDialog* dialog) {
        seen->came = true;
        seen->listed = namesListed(dialog);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isVisible())
                seen->buttons << b->text();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(answer);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Every control's place, visibility and text, and the settings.
QString snapshot(FormMain* w) {
    QString out;
    for (QWidget* c : w->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        out += QStringLiteral("%1 %2 (%3,%4) «%5»\n")
                   .arg(c->objectName(), c->isVisible() ? "shown" : "hidden")
                   .arg(c->x())
                   .arg(c->y())
                   .arg(textOf(c));
    }
    const AppState& s = w->state();
    return out + q("PathExe=" + s.PathExe + " NomProg=" + s.NomProg + " AppliPath=" + s.AppliPath +
                   " RepertApplis=" + s.RepertApplis);
}

// The entries the name field's list offers for the text typed so far.
QStringList offered(FormMain* w) {
    QStringList names;
    QCompleter* completer = control<QLineEdit>(w, "TextBox1")->completer();
    if (!completer || !completer->popup()->isVisible())
        return names;
    QAbstractItemModel* model = completer->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

void typeInto(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

// A path of the system's own: the one a library failure names.
#ifdef _WIN32
#define ORVELIN_FAILING_PATH "C:\\applis\\Serre"
#else
#define ORVELIN_FAILING_PATH "/applis/Serre"
#endif

// A window whose extra handlers fail the way library calls do.
class FailingWindow : public FormMain {
public:
    using FormMain::FormMain;
    void failOnAFile() {
        throw std::filesystem::filesystem_error(
            "cannot open", std::filesystem::path(ORVELIN_FAILING_PATH),
            std::make_error_code(std::errc::no_such_file_or_directory));
    }
    void failWithoutAPath() {
        throw std::filesystem::filesystem_error("cannot list",
                                                std::make_error_code(std::errc::permission_denied));
    }
    void runOutOfMemory() { throw std::bad_alloc(); }
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT

private:
    // Returning mode with board versions Uno and ESP32_v3, the IDE's configuration and
    // the fake IDE, and an applications folder holding a few programs and a file.
    struct Returning {
        TestWorld world;
        Param param;
        QString applis;
        FormMain* w = nullptr;

        Returning() {
            world.makeDir(QStringLiteral("Cartes/Uno"));
            world.makeDir(QStringLiteral("Cartes/ESP32_v3"));
            applis = world.makeDir(QStringLiteral("Applis"));
            for (const char* name : {"Thermostat", "thermo_v2", "Arrosage", "Été serre"})
                world.makeDir(QStringLiteral("Applis/") + QString::fromUtf8(name));
            world.makeFile(QStringLiteral("Applis/Thermo notes.txt"), "x");
            const QString yaml = world.makeFile(QStringLiteral("ide/arduino-cli.yaml"),
                                                "directories:\n  data: /d\n");
            world.addRecordingTool(QStringLiteral("gio"));
            world.addRecordingTool(QStringLiteral("nemo"));
            param = {world.useFakeIde(yaml).toStdString(),
                     world.path(QStringLiteral("Cartes")).toStdString(),
                     world.path(QStringLiteral("ide")).toStdString(), yaml.toStdString(),
                     applis.toStdString()};
        }
        FormMain* start() {
            world.writeParam(param);
            world.startSession();
            w = world.window();
            w->activateWindow();
            return QTest::qWaitForWindowActive(w) ? w : nullptr;
        }
    };

private slots:
    void choosersAreFrenchAndListHiddenFolders_data();
    void choosersAreFrenchAndListHiddenFolders();
    void contextMenusAreFrench();
    void enterDoesWhatTheButtonBesideDoes();
    void enterInTheBoardNameWaitsForValider();
    void nameFieldOffersThePrograms();
    void choosingAnOfferedProgramOnlyFillsTheField();
    void offerFollowsTheApplicationsFolder();
    void fullTextsAreTooltips();
    void libraryFailuresAreToldInFrench_data();
    void libraryFailuresAreToldInFrench();
    void tabNeverReachesTheMovedButton_data();
    void tabNeverReachesTheMovedButton();
};

// The real choosers open on the current folder, where a hidden .arduinoIDE folder is
// listed; their buttons read as qtbase_fr.qm has them.
void TestDesktop::choosersAreFrenchAndListHiddenFolders_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer"); // relative to the working folder
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("file") << "BoutYaml"
                          << ".arduinoIDE/arduino-cli.yaml" << QStringList{"&Ouvrir", "Annuler"};
    QTest::newRow("folder") << "BoutParam"
                            << ".arduinoIDE" << QStringList{"&Choisir", "Annuler"};
}

void TestDesktop::choosersAreFrenchAndListHiddenFolders() {
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(QStringList, buttons);
    TestWorld world;
    world.makeFile(QStringLiteral("work/.arduinoIDE/arduino-cli.yaml"), "directories:\n");
    world.makeDir(QStringLiteral("work/Visible"));
#ifdef _WIN32
    // A leading dot hides nothing on Windows: the attribute does.
    const QString hidden = QDir::toNativeSeparators(world.path(QStringLiteral("work/.arduinoIDE")));
    QVERIFY(SetFileAttributesW(reinterpret_cast<const wchar_t*>(hidden.utf16()),
                               FILE_ATTRIBUTE_HIDDEN));
    QVERIFY(QFileInfo(hidden).isHidden());
#endif
    FormMain* w = world.startSession().mainWindow();
    w->setChoosers(std::make_unique<DialogChoosers>());

    SeenDialog seen;
    test::FileDialogAnswer answering(
        answerRecording(world.work() + QLatin1Char('/') + answer, &seen),
        [](QFileDialog* dialog) { return namesListed(dialog).contains(".arduinoIDE"); });
    QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
    const QString failure = answering.outcome();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(seen.came);
    QVERIFY2(seen.listed.contains(QStringLiteral(".arduinoIDE")),
             qPrintable(seen.listed.join('|')));
    QVERIFY2(seen.listed.contains(QStringLiteral("Visible")), qPrintable(seen.listed.join('|')));
    QCOMPARE(seen.buttons, buttons);
    // The answer in the hidden folder was taken.
    const QString label = button == QLatin1String("BoutYaml")
                              ? test::wholeText(control<QLabel>(w, "LabYaml2"))
                              : test::wholeText(control<QLabel>(w, "Labelb"));
    QCOMPARE(label, QDir::toNativeSeparators(world.work() + QLatin1Char('/') + answer));
}

void TestDesktop::contextMenusAreFrench() {
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    control<QLineEdit>(w, "TBExeArd")->setText(QStringLiteral("C:/Arduino"));
    std::unique_ptr<QMenu> menu(control<QLineEdit>(w, "TBExeArd")->createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(texts, (QStringList{"&Annuler", "&Rétablir", "Co&uper", "Cop&ier", "Co&ller",
                                 "Supprimer", "Tout sélectionner"}));
}

void TestDesktop::enterDoesWhatTheButtonBesideDoes() {
    // The executable's field: Enter takes the path as "OK" beside it does (kept, and
    // shown, with "/" separators, as every setting is).
    {
        TestWorld world;
        FormMain* w = world.startSession().mainWindow();
#ifdef _WIN32
        typeInto(control<QLineEdit>(w, "TBExeArd"),
                 QStringLiteral("C:\\Program Files\\Arduino IDE\\Arduino IDE.exe"));
        const QString taken = QStringLiteral("C:/Program Files/Arduino IDE/Arduino IDE.exe");
#else
        typeInto(control<QLineEdit>(w, "TBExeArd"), QStringLiteral("/opt/arduino-ide/arduino-ide"));
        const QString taken = QStringLiteral("/opt/arduino-ide/arduino-ide");
#endif
        QTest::keyClick(control<QLineEdit>(w, "TBExeArd"), Qt::Key_Return);
        QCOMPARE(q(w->state().PathExe), taken);
        QCOMPARE(control<QLabel>(w, "LabExeArd2")->text(), QDir::toNativeSeparators(taken));
        QVERIFY(!control<QLineEdit>(w, "TBExeArd")->isVisible());
        QCOMPARE(control<QPushButton>(w, "ButtonOK9")->pos(), QPoint(750, 10));
    }
    // The name field: Enter confirms the name as ButtonOK1 does.
    Returning r;
    FormMain* w = r.start();
    QVERIFY(w);
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    typeInto(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Serre2"));
    QTest::keyClick(control<QLineEdit>(w, "TextBox1"), Qt::Key_Return);
    QCOMPARE(w->state().NomProg, std::string("Serre2"));
    QCOMPARE(control<QLabel>(w, "MessModif")->text(),
             QStringLiteral("Ceci est un nouveau programme"));
    QVERIFY(control<QComboBox>(w, "ComboBox")->isVisible());
    // The board name field: once "Valider" is shown, Enter creates the program as it does.
    control<QComboBox>(w, "ComboBox")->showPopup();
    control<QComboBox>(w, "ComboBox")
        ->view()
        ->setCurrentIndex(
            control<QComboBox>(w, "ComboBox")
                ->model()
                ->index(control<QComboBox>(w, "ComboBox")->findText(QStringLiteral("AUTRE CARTE")),
                        0));
    QTest::keyClick(control<QComboBox>(w, "ComboBox")->view(), Qt::Key_Return);
    QVERIFY(control<QPushButton>(w, "Boutonvalid")->isVisible());
    typeInto(control<QLineEdit>(w, "TextBox"), QStringLiteral("Mega"));
    QTest::keyClick(control<QLineEdit>(w, "TextBox"), Qt::Key_Return);
    QVERIFY2(QFileInfo(r.applis + QStringLiteral("/Serre2/Docs/Serre2_v1/Serre2_v1.ino")).isFile(),
             qPrintable(control<QLabel>(w, "Messereur")->text()));
    QVERIFY(QFileInfo(r.world.path(QStringLiteral("Cartes/Mega"))).isDir());
    QTRY_COMPARE(r.world.ideRuns().size(), 1);
    // The IDE ends before its folder goes (Windows keeps a running program's file).
    QCOMPARE(r.world.startsEnded(QStringLiteral("arduino-ide")), QString());
}

void TestDesktop::enterInTheBoardNameWaitsForValider() {
    Returning r;
    FormMain* w = r.start();
    QVERIFY(w);
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    typeInto(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Serre2"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
    // The field shown on its own, "Valider" not yet: Enter does nothing at all.
    w->visible(control<QLineEdit>(w, "TextBox"));
    typeInto(control<QLineEdit>(w, "TextBox"), QStringLiteral("Mega"));
    const QString before = snapshot(w);
    QTest::keyClick(control<QLineEdit>(w, "TextBox"), Qt::Key_Return);
    QCOMPARE(snapshot(w), before);
    QVERIFY(!QFileInfo::exists(r.applis + QStringLiteral("/Serre2")));
}

void TestDesktop::nameFieldOffersThePrograms() {
    Returning r;
    FormMain* w = r.start();
    QVERIFY(w);
    // Made after start: the list is read when the name field is shown.
    r.world.makeDir(QStringLiteral("Applis/Thermomètre"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QVERIFY(control<QLineEdit>(w, "TextBox1")->hasFocus());
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("THER"));
    // Folders only, whatever the letter case, matching anywhere, in French order.
    QTRY_COMPARE(offered(w), (QStringList{"thermo_v2", "Thermomètre", "Thermostat"}));
    typeInto(control<QLineEdit>(w, "TextBox1"), QStringLiteral("erre"));
    QTRY_COMPARE(offered(w), (QStringList{"Été serre"}));
    typeInto(control<QLineEdit>(w, "TextBox1"), QStringLiteral("osa"));
    QTRY_COMPARE(offered(w), (QStringList{"Arrosage"}));
}

void TestDesktop::choosingAnOfferedProgramOnlyFillsTheField() {
    Returning r;
    FormMain* w = r.start();
    QVERIFY(w);
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("rros"));
    QTRY_COMPARE(offered(w), (QStringList{"Arrosage"}));
    const QString before = snapshot(w);

    QAbstractItemView* list = control<QLineEdit>(w, "TextBox1")->completer()->popup();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(control<QLineEdit>(w, "TextBox1")->text(), QStringLiteral("Arrosage"));
    QVERIFY(!list->isVisible());
    // Nothing else: the name is not confirmed.
    QString expected = before;
    expected.replace(QStringLiteral("TextBox1 shown (320,230) «rros»"),
                     QStringLiteral("TextBox1 shown (320,230) «Arrosage»"));
    QCOMPARE(snapshot(w), expected);
    QVERIFY(!control<QLabel>(w, "MessModif")->isVisible());

    // The next Enter confirms it.
    QTest::keyClick(control<QLineEdit>(w, "TextBox1"), Qt::Key_Return);
    QCOMPARE(w->state().NomProg, std::string("Arrosage"));
    QCOMPARE(control<QLabel>(w, "MessModif")->text(),
             QStringLiteral("Ce programme existe déjà, voulez-vous le modifier ?"));

    // Enter while the list is up with no entry chosen confirms what was typed.
    typeInto(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Therm"));
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w->state().NomProg, std::string("Therm"));
    QCOMPARE(control<QLabel>(w, "MessModif")->text(),
             QStringLiteral("Ceci est un nouveau programme"));
}

void TestDesktop::offerFollowsTheApplicationsFolder() {
    Returning r;
    const QString other = r.world.makeDir(QStringLiteral("Autres applis"));
    r.world.makeDir(QStringLiteral("Autres applis/Thermo bureau"));
    FormMain* w = r.start();
    QVERIFY(w);
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    r.world.choosers().folders.push_back(other);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSelect"), Qt::LeftButton);
    control<QLineEdit>(w, "TextBox1")->setFocus();
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("thermo"));
    QTRY_COMPARE(offered(w), (QStringList{"Thermo bureau"}));
}

// A label showing a path, and the error message, carry their whole text as a tooltip,
// however they got it.
void TestDesktop::fullTextsAreTooltips() {
    // Settings as the system writes its paths (the parameter file may hold either form).
#ifdef _WIN32
    const QString deep =
        QStringLiteral("C:\\très\\long\\chemin\\") + QString(120, QLatin1Char('x'));
#else
    const QString deep = QStringLiteral("/très/long/chemin/") + QString(120, QLatin1Char('x'));
#endif
    TestWorld world;
    const QString applis =
        world.makeDir(QStringLiteral("Applis ") + QString(150, QLatin1Char('a')));
    const auto under = [&deep](const char* name) {
        return QDir::toNativeSeparators(deep + QLatin1Char('/') + QLatin1String(name));
    };
    world.writeParam({under("arduino-ide").toStdString(), under("Cartes").toStdString(),
                      deep.toStdString(), under("arduino-cli.yaml").toStdString(),
                      applis.toStdString()});
    FormMain* w = world.startSession().mainWindow();
    // Each label's whole text is its tooltip; the window shows it whole, or, too long
    // for the room left in the window, with its middle elided.
    const QList<std::pair<QLabel*, QString>> labels{
        {control<QLabel>(w, "LabExeArd2"), under("arduino-ide")},
        {control<QLabel>(w, "LabYaml2"), under("arduino-cli.yaml")},
        {control<QLabel>(w, "Labelb"), under("Cartes")},
        {control<QLabel>(w, "Label1"), QDir::toNativeSeparators(applis)},
        {control<QLabel>(w, "Labelc"), QStringLiteral("(Paramètres ci-dessus issus de ") +
                                           QDir::toNativeSeparators(world.paramFile())}};
    for (const auto& [label, whole] : labels) {
        QVERIFY2(label->isVisible() && !label->text().isEmpty(), qPrintable(label->objectName()));
        QCOMPARE(label->toolTip(), whole);
        QVERIFY2(label->text() == whole || label->text().contains(QChar(0x2026)),
                 qPrintable(label->text()));
    }
    // The tooltip holds what the window has no room for: the label stays inside it.
    QVERIFY(control<QLabel>(w, "Label1")->text().contains(QChar(0x2026)));
    QVERIFY(control<QLabel>(w, "Label1")->geometry().right() < w->centralWidget()->width());

    // A newly chosen applications folder, a confirmation, and a failure.
    const QString chosen =
        world.makeDir(QStringLiteral("Autres ") + QString(150, QLatin1Char('b')));
    world.choosers().folders.push_back(chosen);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSelect"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(w, "Label1")->toolTip(), QDir::toNativeSeparators(chosen));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(w, "Labelc")->toolTip(),
             QStringLiteral("Paramètres enregistrés dans : ") +
                 QDir::toNativeSeparators(world.paramFile()));
    typeInto(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Serre2"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"),
                      Qt::LeftButton); // the board-versions folder is missing
    QCOMPARE(control<QLabel>(w, "Messereur")->toolTip(),
             QStringLiteral("Erreur : impossible de lire le répertoire des versions de cartes « ") +
                 under("Cartes") + QStringLiteral(" » : dossier introuvable"));

    // On first use, Labelc's own text.
    TestWorld first;
    FormMain* f = first.startSession().mainWindow();
    QCOMPARE(control<QLabel>(f, "Labelc")->toolTip(),
             QStringLiteral("Les 3 questions ci-dessus ne sont posées que "
                            "lors de la première utilisation de ce programme"));
}

void TestDesktop::libraryFailuresAreToldInFrench_data() {
    using Handler = void (FormMain::*)();
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QString>("message");
    QTest::newRow("file error with a path")
        << static_cast<Handler>(&FailingWindow::failOnAFile)
        << "Erreur : opération impossible sur « " ORVELIN_FAILING_PATH
           " » : fichier ou dossier introuvable";
    QTest::newRow("file error without a path")
        << static_cast<Handler>(&FailingWindow::failWithoutAPath)
        << "Erreur : opération sur les fichiers impossible : accès refusé";
    QTest::newRow("no memory left")
        << static_cast<Handler>(&FailingWindow::runOutOfMemory) << "Erreur : mémoire insuffisante";
}

// What the library itself throws says English things: the window tells it in French.
void TestDesktop::libraryFailuresAreToldInFrench() {
    using Handler = void (FormMain::*)();
    QFETCH(Handler, handler);
    QFETCH(QString, message);
    TestWorld world;
    FailingWindow w(TestWorld::defaultStartupValues());
    w.createControls();
    w.guarded(handler);
    QCOMPARE(control<QLabel>(&w, "Messereur")->text(), message);
}

void TestDesktop::tabNeverReachesTheMovedButton_data() {
    QTest::addColumn<bool>("moved");
    QTest::newRow("before the path is taken") << false;
    QTest::newRow("after the path is taken") << true;
}

void TestDesktop::tabNeverReachesTheMovedButton() {
    QFETCH(bool, moved);
    TestWorld world;
    FormMain* w = world.startSession().mainWindow();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    if (moved) {
        typeInto(control<QLineEdit>(w, "TBExeArd"), QStringLiteral("/opt/arduino-ide/arduino-ide"));
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK9"), Qt::LeftButton);
        QCOMPARE(control<QPushButton>(w, "ButtonOK9")->pos(), QPoint(750, 10));
    }
    control<QPushButton>(w, "BoutYaml")->setFocus();
    QSet<QWidget*> reached;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    // Tab goes round the shown controls; the moved button is never among them.
    QVERIFY(reached.contains(control<QPushButton>(w, "BoutParam")));
    QCOMPARE(reached.contains(control<QPushButton>(w, "ButtonOK9")), !moved);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
