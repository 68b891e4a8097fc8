// The window acts on what it shows and takes every input as a desktop user expects: a
// name changed after its "OK" is never acted on; Return and Enter press a focused button;
// long red messages stay inside the window; names and paths are shown as they are; the
// parameter file's values are used as absolute paths or refused when no path can hold
// them; the command line refuses what Qt would ignore or abort on, in French.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// The tool's world: board versions V1 and V2, the applications folder with Prog1 on V1
// (its folder, its sketch and its own configuration), the IDE's configuration, the fake
// IDE, and recording stand-ins for the desktop tools.
struct World : test::WindowWorld {
    QString prog1Copy;

    World()
        : WindowWorld({QStringLiteral("V1"), QStringLiteral("V2")}, test::kIdeConfigBeforeTool,
                      {QStringLiteral("gio"), QStringLiteral("nemo"), QStringLiteral("xdg-open")}) {
        world.makeFile(QStringLiteral("Applis/Prog1/Docs/Prog1_v1/Prog1_v1.ino"),
                       "//Prog1_v1.ino\n");
        prog1Copy = world.makeFile(QStringLiteral("Applis/Prog1/arduino-cli.yaml"),
                                   "directories:\n  data: " + (cartes + "/V1").toUtf8() +
                                       "\n  user: " + (applis + "/Prog1").toUtf8() + "\n");
    }

    // The field retyped as a user does, without "OK".
    void retype(const QString& name) {
        control<QLineEdit>(w, "TextBox1")->selectAll();
        QTest::keyClick(control<QLineEdit>(w, "TextBox1"), Qt::Key_Backspace);
        QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), name);
    }
};

// How a label lays out text shown as plain text, in its font, wrapping or not.
QSize plainSize(const QLabel* label) {
    QLabel twin;
    twin.setTextFormat(Qt::PlainText);
    twin.setFont(label->font());
    twin.setWordWrap(label->wordWrap());
    twin.setText(label->text());
    return label->wordWrap() ? QSize(label->width(), twin.heightForWidth(label->width()))
                             : twin.sizeHint();
}

QSize shownSize(const QLabel* label) {
    return label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                             : label->sizeHint();
}

} // namespace

class TestWindowInputs : public QObject {
    Q_OBJECT

private slots:
    // 1. "Valider" and "Oui" act on the name the field shows, never on the one confirmed
    //    before it was changed.
    void changedNameIsNotActedOn_data() {
        QTest::addColumn<QString>("press");
        QTest::newRow("Valider") << "Valider";
        QTest::newRow("Oui") << "Oui";
    }
    void changedNameIsNotActedOn() {
        QFETCH(QString, press);
        World f;
        QVERIFY(f.start());
        f.confirmName(QStringLiteral("Prog1"));
        QVERIFY(control<QRadioButton>(f.w, "RadioBout1")->isVisible());
        test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("V2"));
        QVERIFY(control<QPushButton>(f.w, "Boutonvalid")->isVisible());
        const QByteArray copyBefore = bytesOf(f.prog1Copy);
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin", "work"});

        f.retype(QStringLiteral("Nouveau"));

        // A click where the button was, and the keys that press it, change nothing.
        QWidget* button = press == QLatin1String("Oui")
                              ? static_cast<QWidget*>(control<QRadioButton>(f.w, "RadioBout1"))
                              : control<QPushButton>(f.w, "Boutonvalid");
        QTest::mouseClick(button, Qt::LeftButton);
        if (f.w) {
            QTest::keyClick(button, Qt::Key_Space);
            QTest::keyClick(control<QLineEdit>(f.w, "TextBox"), Qt::Key_Return);
        }

        QCOMPARE(bytesOf(f.prog1Copy), copyBefore);
        QCOMPARE(bytesOf(f.yamlFile), test::kIdeConfigBeforeTool);
        const auto after = test::treeSnapshot(f.world.root(), {"fakebin", "work"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        QCOMPARE(f.world.startedOnlyAtBarrier(QStringLiteral("arduino-ide")), QString());
        QCOMPARE(f.world.callsOf(QStringLiteral("xdg-open")), QList<QStringList>{});
        QCOMPARE(f.ended->size(), 0);
        QVERIFY(f.w);
        // Back at the name step: nothing offers to act on Prog1 any more.
        for (QWidget* control : QList<QWidget*>{
                 control<QLabel>(f.w, "MessModif"), control<QRadioButton>(f.w, "RadioBout1"),
                 control<QRadioButton>(f.w, "RadioBout2"), control<QLabel>(f.w, "LabCarteActu"),
                 control<QLabel>(f.w, "Label3"), control<QComboBox>(f.w, "ComboBox"),
                 control<QPushButton>(f.w, "Boutonvalid")})
            QVERIFY2(!control->isVisible(), qPrintable(control->objectName()));
        QVERIFY(control<QLineEdit>(f.w, "TextBox1")->isVisible() &&
                control<QPushButton>(f.w, "ButtonOK1")->isVisible());

        // Its "OK" confirms the new name; the version chosen is still chosen, and
        // "Valider" makes Nouveau on it, leaving Prog1 alone.
        QTest::keyClick(control<QLineEdit>(f.w, "TextBox1"), Qt::Key_Return);
        QCOMPARE(control<QLabel>(f.w, "MessModif")->text(),
                 QStringLiteral("Ceci est un nouveau programme"));
        QCOMPARE(control<QComboBox>(f.w, "ComboBox")->currentText(), QStringLiteral("V2"));
        QVERIFY(control<QPushButton>(f.w, "Boutonvalid")->isVisible());
        QTest::mouseClick(control<QPushButton>(f.w, "Boutonvalid"), Qt::LeftButton);
        QTRY_COMPARE(f.ended->size(), 1);
        // Started once, on Nouveau's sketch, after the test's own start above.
        QCOMPARE(f.world.startsEnded(QStringLiteral("arduino-ide")), QString());
        const QList<test::FakeIdeRun> runs = f.world.ideRuns();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs.last().args, QStringList{QDir::toNativeSeparators(
                                       f.applis + QStringLiteral("/Nouveau/Docs/Nouveau_v1"))});
        QCOMPARE(directoriesEntry(bytesOf(f.yamlFile), QStringLiteral("data")),
                 native(f.cartes + "/V2"));
        QCOMPARE(directoriesEntry(bytesOf(f.yamlFile), QStringLiteral("user")),
                 native(f.applis + "/Nouveau"));
        QCOMPARE(bytesOf(f.prog1Copy), copyBefore);
    }

    // 1. A new board version's name changed after a refusal takes the refusal away.
    void changedBoardNameTakesTheRefusalAway() {
        World f;
        QVERIFY(f.start());
        f.confirmName(QStringLiteral("Nouveau"));
        test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("AUTRE CARTE"));
        QTest::keyClicks(control<QLineEdit>(f.w, "TextBox"), QStringLiteral("../Evasion"));
        QTest::mouseClick(control<QPushButton>(f.w, "Boutonvalid"), Qt::LeftButton);
        QVERIFY(!control<QLabel>(f.w, "Messereur")->text().isEmpty());
        QVERIFY(!QFileInfo::exists(f.applis + QStringLiteral("/Nouveau")));

        QTest::keyClick(control<QLineEdit>(f.w, "TextBox"), Qt::Key_Backspace);

        QCOMPARE(control<QLabel>(f.w, "Messereur")->text(), QString());
        QVERIFY(control<QPushButton>(f.w, "Boutonvalid")->isVisible());
        QCOMPARE(f.ended->size(), 0);
    }

    // 2. Return and keypad Enter press the focused button, whichever it is, once per key
    //    press; in the board-version list they validate.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (const auto& [key, name] :
             {std::pair{Qt::Key_Return, "Return"}, std::pair{Qt::Key_Enter, "Enter"}}) {
            for (const char* button : {"ButtonOK9", "ButtonSelect", "ButtonOK0", "ButtonOK1",
                                       "Boutonvalid", "ComboBox", "added later"})
                QTest::newRow(qPrintable(QStringLiteral("%1 on %2").arg(name, button)))
                    << button << int(key);
        }
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        World f;
        if (button == QLatin1String("ButtonOK9")) {
            f.world.startSession(); // first use
            f.w = f.world.window();
        } else {
            QVERIFY(f.start());
        }
        FormMain* w = f.w;
        int addedClicks = 0;
        QWidget* target = w->findChild<QWidget*>(button);
        if (button == QLatin1String("ButtonOK9")) {
            QTest::keyClicks(control<QLineEdit>(w, "TBExeArd"),
                             QStringLiteral("/opt/arduino/arduino-ide"));
        } else if (button == QLatin1String("ButtonOK1")) {
            QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
            QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Nouveau"));
        } else if (button == QLatin1String("Boutonvalid") || button == QLatin1String("ComboBox")) {
            f.confirmName(QStringLiteral("Nouveau"));
            test::chooseInList(control<QComboBox>(w, "ComboBox"), QStringLiteral("V1"));
        } else if (button == QLatin1String("added later")) {
            auto* added = new QPushButton(QStringLiteral("Plus tard"), w->centralWidget());
            connect(added, &QPushButton::clicked, [&addedClicks] { ++addedClicks; });
            added->move(10, 520);
            added->show();
            target = added;
        }
        QVERIFY(target && target->isVisible());
        target->setFocus(Qt::TabFocusReason);

        QTest::keyClick(target, Qt::Key(key));
        // Held down, the key repeats: no further press.
        QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(target, &repeated);

        if (button == QLatin1String("ButtonOK9")) {
            QCOMPARE(w->state().PathExe, std::string("/opt/arduino/arduino-ide"));
        } else if (button == QLatin1String("ButtonSelect")) {
            QCOMPARE(f.world.choosers().folderCalls, 1);
        } else if (button == QLatin1String("ButtonOK0")) {
            QVERIFY(control<QLineEdit>(w, "TextBox1")->isVisible());
        } else if (button == QLatin1String("ButtonOK1")) {
            QCOMPARE(control<QLabel>(w, "MessModif")->text(),
                     QStringLiteral("Ceci est un nouveau programme"));
        } else if (button == QLatin1String("added later")) {
            QCOMPARE(addedClicks, 1);
        } else {
            QTRY_COMPARE(f.ended->size(), 1);
            QCOMPARE(f.world.startedOnceOn(QDir::toNativeSeparators(
                         f.applis + QStringLiteral("/Nouveau/Docs/Nouveau_v1"))),
                     QString());
        }
    }

    // 2. Enter in the list before "Valider" is shown does nothing.
    void enterInTheListWithoutValiderDoesNothing() {
        World f;
        QVERIFY(f.start());
        f.confirmName(QStringLiteral("Nouveau"));
        QVERIFY(!control<QPushButton>(f.w, "Boutonvalid")->isVisible());
        control<QComboBox>(f.w, "ComboBox")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control<QComboBox>(f.w, "ComboBox"), Qt::Key_Return);
        QCOMPARE(f.ended->size(), 0);
        QVERIFY(!QFileInfo::exists(f.applis + QStringLiteral("/Nouveau")));
    }

    // 3. A long red message stays whole inside the window, its cause at the end visible;
    //    the tooltip holds all of it.
    void longErrorStaysInsideTheWindow() {
        World f;
#ifdef _WIN32
        // As long as a Windows path can be (259 characters): a longer one makes the
        // parameter file unusable there.
        const qsizetype length = 259 - f.world.root().size() - 13;
#else
        const qsizetype length = 300;
#endif
        const QString exe = f.world.root() + QStringLiteral("/") +
                            QString(length, QLatin1Char('x')) + QStringLiteral("/arduino-ide");
        f.param.PathExe = exe.toStdString();
        QVERIFY(f.start());
        f.confirmName(QStringLiteral("Nouveau"));
        test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("V1"));
        QTest::mouseClick(control<QPushButton>(f.w, "Boutonvalid"), Qt::LeftButton);

        const QString full = QStringLiteral("Erreur : exécutable de l'IDE « ") + native(exe) +
                             QStringLiteral(" » : introuvable");
        QLabel* label = control<QLabel>(f.w, "Messereur");
        QCOMPARE(test::fullTextOf(label), full);
        QVERIFY(label->isVisible());
        const QRect area = f.w->centralWidget()->rect();
        QVERIFY2(area.contains(label->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(label->x())
                                                                  .arg(label->y())
                                                                  .arg(label->width())
                                                                  .arg(label->height())));
        // Every line of it fits the label, across and down.
        const QRect used =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, label->width(), 100000),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
        QVERIFY2(used.width() <= label->width() && used.height() <= label->height(),
                 qPrintable(label->text()));
        QVERIFY2(label->text().startsWith(QStringLiteral("Erreur : exécutable de l'IDE « ")),
                 qPrintable(label->text()));
        QVERIFY2(label->text().endsWith(QStringLiteral(" » : introuvable")),
                 qPrintable(label->text()));
        QVERIFY(label->text().contains(QChar(0x2026)));
    }

    // 4. Names and paths are shown as they are, never read as markup, in the labels and
    //    in their tooltips.
    void labelsShowPathsAsTheyAre() {
        World f;
        const QString odd = f.world.root() + QStringLiteral("/<b>R&amp;D</b>");
        f.param.CartesPath = (odd + QStringLiteral("/Cartes")).toStdString();
        f.param.RepertApplis = (odd + QStringLiteral("/apps")).toStdString();
        f.param.PathExe = (odd + QStringLiteral("/arduino-ide")).toStdString();
        f.param.YamlFile = (odd + QStringLiteral("/arduino-cli.yaml")).toStdString();
        QVERIFY(f.start());
        // The board-versions folder does not exist: the failure names it in red.
        f.confirmName(QStringLiteral("Nouveau"));

        const QList<std::pair<QLabel*, QString>> shown{
            {control<QLabel>(f.w, "Labelb"), native(odd + QStringLiteral("/Cartes"))},
            {control<QLabel>(f.w, "Label1"), native(odd + QStringLiteral("/apps"))},
            {control<QLabel>(f.w, "LabExeArd2"), native(odd + QStringLiteral("/arduino-ide"))},
            {control<QLabel>(f.w, "LabYaml2"), native(odd + QStringLiteral("/arduino-cli.yaml"))},
            {control<QLabel>(f.w, "Messereur"),
             QStringLiteral("Erreur : impossible de lire le répertoire des versions de cartes « ") +
                 native(odd + QStringLiteral("/Cartes")) +
                 QStringLiteral(" » : dossier introuvable")},
        };
        for (const auto& [label, text] : shown) {
            QVERIFY2(label->isVisible(), qPrintable(label->objectName()));
            if (label !=
                control<QLabel>(f.w, "Messereur")) // which may elide the middle of the path
                QCOMPARE(test::wholeText(label), text);
            QCOMPARE(shownSize(label), plainSize(label));
            QCOMPARE(test::fullTextOf(label), text);
        }
    }

    // 5. Relative paths of the parameter file are taken from the folder the tool started
    //    in, and the IDE's configuration gets them absolute.
    void relativeParameterPathsBecomeAbsolute() {
        World f;
        f.param.CartesPath = "../Cartes";
        f.param.RepertApplis = "../Applis";
        f.param.YamlPath = "../ide";
        f.param.YamlFile = "./../ide/arduino-cli.yaml";
        QVERIFY(f.start());
        QCOMPARE(control<QLabel>(f.w, "Label1")->text(), native(f.applis));
        QCOMPARE(control<QLabel>(f.w, "Labelb")->text(), native(f.cartes));
        QCOMPARE(test::wholeText(control<QLabel>(f.w, "LabYaml2")), native(f.yamlFile));
        f.confirmName(QStringLiteral("Test1"));
        test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("V1"));
        QTest::mouseClick(control<QPushButton>(f.w, "Boutonvalid"), Qt::LeftButton);
        QTRY_COMPARE(f.ended->size(), 1);

        const QByteArray published = bytesOf(f.yamlFile);
        QCOMPARE(directoriesEntry(published, QStringLiteral("data")), native(f.cartes + "/V1"));
        QCOMPARE(directoriesEntry(published, QStringLiteral("user")), native(f.applis + "/Test1"));
        QCOMPARE(bytesOf(f.applis + QStringLiteral("/Test1/arduino-cli.yaml")), published);
    }

    // 6 and 8. A value no path can hold makes the parameter file unusable: the start is
    //    a first use, with the file's path and the reason in red, and the file is kept.
    void unusableParameterValues_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QByteArray>("value"); // "<root>" stands for the test's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("NUL") << "RepertApplis" << QByteArray("<root>/Applis\0/x", 16)
                             << "membre « RepertApplis » qui contient un caractère nul";
        QTest::newRow("line feed") << "CartesPath" << QByteArray("<root>/Car\ntes")
                                   << "membre « CartesPath » qui contient un saut de ligne";
        QTest::newRow("carriage return") << "PathExe" << QByteArray("<root>/ide\r")
                                         << "membre « PathExe » qui contient un saut de ligne";
        QTest::newRow("line separator") << "YamlPath" << QByteArray("<root>/a\xE2\x80\xA8z")
                                        << "membre « YamlPath » qui contient un saut de ligne";
#ifdef _WIN32
        const char* tooLong = "(3145729 caractères, au plus 259)";
#else
        const char* tooLong = "(3145729 octets, au plus 4095)";
#endif
        QTest::newRow("3 MB") << "PathExe" << QByteArray("/") + QByteArray(3 << 20, 'x')
                              << QStringLiteral("membre « PathExe » trop long pour un chemin ") +
                                     QString::fromUtf8(tooLong);
#ifndef _WIN32
        QTest::newRow("Linux: trailing backslash")
            << "RepertApplis" << QByteArray("<root>/Applis\\")
            << "membre « RepertApplis » qui contient une barre oblique inverse (\\), qui "
               "n'est pas un séparateur sous Linux";
#endif
    }
    void unusableParameterValues() {
        QFETCH(QString, member);
        QFETCH(QByteArray, value);
        QFETCH(QString, reason);
        World f;
        value.replace("<root>", f.world.root().toUtf8());
        reason.replace(QStringLiteral("<root>"), f.world.root());
        const std::string text(value.constData(), static_cast<std::size_t>(value.size()));
        if (member == QLatin1String("RepertApplis"))
            f.param.RepertApplis = text;
        else if (member == QLatin1String("CartesPath"))
            f.param.CartesPath = text;
        else if (member == QLatin1String("PathExe"))
            f.param.PathExe = text;
        else if (member == QLatin1String("YamlPath"))
            f.param.YamlPath = text;
        else
            f.param.YamlFile = text;
        FormMain* w = f.start();
        QVERIFY(w);
        const QByteArray saved = bytesOf(f.world.paramFile());

        QVERIFY(control<QLineEdit>(w, "TBExeArd")->isVisible());
        QVERIFY(control<QPushButton>(w, "BoutParam")->isVisible());
        QVERIFY(!control<QPushButton>(w, "ButtonOK0")->isVisible());
        QVERIFY(!control<QLabel>(w, "Label1")->isVisible());
        QCOMPARE(test::fullTextOf(control<QLabel>(w, "Messereur")),
                 QStringLiteral("Fichier de paramètres inutilisable : ") +
                     native(f.world.paramFile()) + QStringLiteral(" (") + reason +
                     QStringLiteral(")"));
        QVERIFY(control<QLabel>(w, "Messereur")->isVisible());
        QCOMPARE(bytesOf(f.world.paramFile()), saved);
    }

    // 8. A YamlFile that is a folder: the start-up check names it under the settings,
    //    and "Valider" refuses with its path and why.
    void configurationThatIsAFolder() {
        World f;
        f.param.YamlFile = f.world.makeDir(QStringLiteral("ide/dossier.yaml")).toStdString();
        QVERIFY(f.start());
        QVERIFY(control<QLabel>(f.w, "LabVerif")->isVisible());
        QVERIFY2(control<QLabel>(f.w, "LabVerif")
                     ->toolTip()
                     .contains(QStringLiteral("Le fichier pref. de l'IDE Arduino est un dossier")),
                 qPrintable(control<QLabel>(f.w, "LabVerif")->toolTip()));
        f.confirmName(QStringLiteral("Nouveau"));
        test::chooseInList(control<QComboBox>(f.w, "ComboBox"), QStringLiteral("V1"));
        QTest::mouseClick(control<QPushButton>(f.w, "Boutonvalid"), Qt::LeftButton);
        QCOMPARE(test::fullTextOf(control<QLabel>(f.w, "Messereur")),
                 QStringLiteral("Erreur : fichier de configuration de l'IDE « ") +
                     native(QString::fromStdString(f.param.YamlFile)) +
                     QStringLiteral(" » : c'est un dossier"));
        QVERIFY(!QFileInfo::exists(f.applis + QStringLiteral("/Nouveau")));
        QCOMPARE(bytesOf(f.yamlFile), test::kIdeConfigBeforeTool);
    }

    // 7. The command line: forms of Qt's options that Qt ignores, and a value-taking
    //    option given last, are refused in French with status 2; with no display the tool
    //    ends with a French message and status 1; Qt's own forms start the window.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
#ifdef _WIN32
        // The error output ends its lines as a Windows text file does.
        const QString eol = QStringLiteral("\r\n");
        // The only platform the shipped executable carries.
        const QString platform = QStringLiteral("windows");
#else
        const QString eol = QStringLiteral("\n");
        const QString platform = QStringLiteral("offscreen");
#endif
        const auto refused = [eol](const QString& what) {
            return QStringLiteral("orvelin : ") + what + eol +
                   QStringLiteral("Pour en savoir plus : orvelin --help") + eol;
        };
        const QString noDisplay =
            QStringLiteral("orvelin : aucun affichage utilisable, la fenêtre ne peut pas "
                           "s'ouvrir") +
            eol +
            QStringLiteral("Lancer Orvelin depuis une session graphique (orvelin --help répond "
                           "sans affichage).") +
            eol;
        QTest::newRow("-platform=offscreen")
            << QStringList{"-platform=offscreen"} << 2
            << refused("l'option de Qt « -platform=offscreen » s'écrit sans « = » : « -platform "
                       "offscreen »");
        QTest::newRow("--session=s1")
            << QStringList{"-platform", "offscreen", "--session=s1"} << 2
            << refused("l'option de Qt « --session=s1 » s'écrit sans « = » : « --session s1 »");
        QTest::newRow("-reverse=1") << QStringList{"-platform", "offscreen", "-reverse=1"} << 2
                                    << refused("l'option de Qt « -reverse » ne prend pas de "
                                               "valeur : « -reverse=1 »");
        for (const char* option : {"-platform", "-style", "-session"})
            QTest::newRow(qPrintable(QStringLiteral("%1 last").arg(QLatin1String(option))))
                << (QString::fromLatin1(option) == QLatin1String("-platform")
                        ? QStringList{QString::fromLatin1(option)}
                        : QStringList{"-platform", "offscreen", QString::fromLatin1(option)})
                << 2
                << refused(QStringLiteral("l'option de Qt « %1 » attend une valeur")
                               .arg(QLatin1String(option)));
        QTest::newRow("no display") << QStringList{} << 1 << noDisplay;
        QTest::newRow("a platform that cannot start")
            << QStringList{"-platform", "aucune"} << 1 << noDisplay;
        QTest::newRow("Qt's forms start the window")
            << QStringList{"-platform", platform, "-style=fusion", "-session", "s1"} << -1
            << QString();
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
#ifdef _WIN32
        if (QTest::currentDataTag() == QLatin1String("no display"))
            QSKIP("a missing display (no DISPLAY nor WAYLAND_DISPLAY) is Linux's case: a "
                  "Windows session always has one, and the window opens");
#endif
        TestWorld world; // its working folder, for a window that starts
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(world.work());
        tool.start(test::binDir() + QStringLiteral("/orvelin" ORVELIN_EXE_SUFFIX), args);
        QVERIFY(tool.waitForStarted());
        if (status < 0) {
            // The window opens: its first trace line comes, and it goes on running.
            QByteArray out;
            QTRY_VERIFY_WITH_TIMEOUT(
                (out += tool.readAllStandardOutput()).startsWith("LocActu = ") ||
                    tool.state() != QProcess::Running,
                20000);
            QVERIFY2(tool.state() == QProcess::Running,
                     qPrintable(QStringLiteral("ended with status %1: %2")
                                    .arg(tool.exitCode())
                                    .arg(QString::fromUtf8(tool.readAllStandardError()))));
            tool.kill();
            tool.waitForFinished();
            return;
        }
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), status);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), err);
        QCOMPARE(tool.readAllStandardOutput(), QByteArray());
    }
};

QTEST_MAIN(TestWindowInputs)
#include "tst_window_inputs.moc"
