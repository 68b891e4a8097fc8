// The window in English: with ORVELIN_LANGUE=en the whole walk (first use, the name and
// what is said of it, the board choice, the question about an existing program, the
// creation with its alert, the reopening, a returning start with its settings check, the
// correction, the menus, the about and information boxes, the board versions window and
// its confirmation, an unusable parameter file and a failure) shows no French text:
// labels, buttons, list entries, column headers, menu entries, window titles, tooltips and
// message boxes, hidden or shown. Each offending text is named with the step and the
// control where it was seen.

#include "support/TestSupport.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"
#include "workspace/messages/Message.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// Common French words that English texts do not use: not "programme(s)", British English,
// nor "non", the English prefix of "non-empty", nor words both languages share ("version",
// "message", "impossible", "variable", ...).
const QSet<QString>& frenchWords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* w :
             {"le",        "la",          "les",         "un",         "une",       "des",
              "du",        "au",          "aux",         "et",         "est",       "sont",
              "ou",        "dans",        "avec",        "sur",        "sous",      "sans",
              "pas",       "ne",          "mais",        "qui",        "que",       "ce",
              "cette",     "ces",         "ceci",        "cela",       "il",        "elle",
              "vous",      "nous",        "votre",       "leur",       "sa",        "ses",
              "tout",      "tous",        "toute",       "toutes",     "depuis",    "encore",
              "lors",      "oui",         "nom",        "carte",     "cartes",
              "fichier",   "fichiers",    "dossier",     "dossiers",   "aucun",     "aucune",
              "nouveau",   "nouvelle",    "autre",       "choisir",    "entrer",    "valider",
              "annuler",   "quitter",     "aide",        "taille",     "octets",    "corbeille",
              "croquis",   "lien",        "erreur",      "introuvable", "illisible", "illisibles",
              "inutilisable", "mettre",   "jour",        "supprimer",  "ouvrir",    "enregistrer",
              "existe",    "calcul",      "chemin",      "ligne",      "lecture",   "seule",
              "disque",    "plateformes", "parametre",   "parametres", "utilise",   "utilisent",
              "maintenant", "nomme",      "modifier",    "infos",      "propos"}) {
            set.insert(QString::fromLatin1(w));
        }
        return set;
    }();
    return words;
}

// Why text reads as French ("" when it does not): an accented letter, French quotes, a
// French elision (l', d', qu', ...) or a common French word.
QString frenchIn(const QString& text) {
    static const QRegularExpression accent(QStringLiteral("[àâäçéèêëîïôöùûüÿœæÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸŒÆ]"));
    static const QRegularExpression quotes(QStringLiteral("[«»]"));
    static const QRegularExpression elision(
        QStringLiteral("(?<![\\p{L}])(?:l|d|qu|n|c|j|s)['’](?=\\p{L})"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    if (const auto m = accent.match(text); m.hasMatch())
        return QStringLiteral("accented letter «%1»").arg(m.captured());
    if (quotes.match(text).hasMatch())
        return QStringLiteral("French quotes");
    if (const auto m = elision.match(text); m.hasMatch())
        return QStringLiteral("French elision «%1»").arg(m.captured());
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (frenchWords().contains(w.toLower()))
            return QStringLiteral("French word «%1»").arg(w);
    }
    return {};
}

// A tooltip as plain text: the labels give theirs as rich text.
QString plainTip(const QString& tip) {
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// Every text that the tool's windows hold now, with where it is: the windows' titles, the
// menus' titles and entries, and in every widget of every window (shown or not) the
// label's, the button's or the list's texts, the column headers and the tooltips.
class TextCollector {
public:
    // The test's own folder names its paths: it is French on purpose (accents in paths),
    // so it is named ROOT before a text is read.
    explicit TextCollector(QStringList roots) : m_roots(std::move(roots)) {}

    // Reads every window and keeps the French texts found, naming `step`.
    void look(const QString& step) {
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            readWindow(top, step);
    }
    const QStringList& found() const { return m_found; }

    void readWindow(QWidget* top, const QString& step) {
        const QString where = top->objectName().isEmpty()
                                  ? QString::fromLatin1(top->metaObject()->className())
                                  : top->objectName();
        check(top->windowTitle(), step, where + QStringLiteral(" (title)"));
        if (auto* menu = qobject_cast<QMenu*>(top))
            readActions(menu->actions(), step, where);
        QList<QWidget*> all = top->findChildren<QWidget*>();
        all.prepend(top);
        for (QWidget* w : all)
            readWidget(w, step, where);
    }

private:
    void check(const QString& raw, const QString& step, const QString& where) {
        QString text = raw;
        for (const QString& root : m_roots)
            text.replace(root, QStringLiteral("ROOT"));
        const QString why = frenchIn(text);
        if (why.isEmpty())
            return;
        // Once each, where it was first seen: a dialog is the main window's child as
        // well as a window, a menu an entry of the bar as well as a window.
        if (m_seen.contains(raw))
            return;
        m_seen.insert(raw);
        m_found << QStringLiteral("[%1] %2: «%3» (%4)").arg(step, where, raw, why);
    }

    void readActions(const QList<QAction*>& actions, const QString& step, const QString& where) {
        for (QAction* a : actions) {
            const QString name = where + QLatin1Char('/') +
                                 (a->objectName().isEmpty() ? a->text() : a->objectName());
            check(a->text(), step, name);
            check(a->toolTip(), step, name + QStringLiteral(" (tooltip)"));
            if (a->menu())
                readActions(a->menu()->actions(), step, name);
        }
    }

    void readWidget(QWidget* w, const QString& step, const QString& window) {
        const QString where = window + QLatin1Char('/') +
                              (w->objectName().isEmpty()
                                   ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName());
        check(plainTip(w->toolTip()), step, where + QStringLiteral(" (tooltip)"));
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label that stays inside the window may show its text elided: the whole
            // text it was given is what is read. The shortened text only leaves out
            // characters of it, perhaps in the middle of the test's own folder, which would
            // then no longer be recognised as ROOT: it is read only when nothing was left out.
            const QString whole = test::wholeText(label);
            check(whole, step, where);
            if (label->text() == whole)
                check(label->text(), step, where);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            check(button->text(), step, where);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            check(edit->placeholderText(), step, where);
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                check(list->itemText(i), step, where + QStringLiteral(" (entry)"));
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int c = 0; c < tree->columnCount(); ++c)
                check(tree->headerItem()->text(c), step, where + QStringLiteral(" (header)"));
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = tree->topLevelItem(i);
                for (int c = 0; c < tree->columnCount(); ++c) {
                    check(item->text(c), step, where + QStringLiteral(" (row %1)").arg(i));
                    check(item->toolTip(c), step,
                          where + QStringLiteral(" (row %1 tooltip)").arg(i));
                }
            }
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            readActions(bar->actions(), step, where);
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            check(box->text(), step, where);
            check(box->informativeText(), step, where + QStringLiteral(" (details)"));
        }
    }

    QStringList m_roots;
    QStringList m_found;
    QSet<QString> m_seen;
};

// A program's own copy of the IDE's configuration, naming its board version.
QByteArray programCopy(const QString& data, const QString& user) {
    return "directories:\n  data: " + QDir::toNativeSeparators(data).toUtf8() +
           "\n  user: " + QDir::toNativeSeparators(user).toUtf8() + "\n";
}

} // namespace

class TestEnglishWalk : public QObject {
    Q_OBJECT

public:
    // Before the application and before anything reads it: the run's language is read
    // once.
    static void initMain() {
        test::setEnvironmentVariable(QStringLiteral("ORVELIN_LANGUE"), QStringLiteral("en"));
    }

private slots:
    void initTestCase() { QCOMPARE(currentLanguage(), Language::English); }

    void noFrenchTextAnywhere() {
        test::TestWorld world;
        const QString cartes = world.makeDir(QStringLiteral("Boards"));
        const QString uno = world.makeDir(QStringLiteral("Boards/Uno"));
        world.makeDir(QStringLiteral("Boards/Spare"));
        const QString applis = world.makeDir(QStringLiteral("Apps"));
        const QString robot = world.makeDir(QStringLiteral("Apps/Robot1/Docs/Robot1_v1"));
        world.makeFile(QStringLiteral("Apps/Robot1/arduino-cli.yaml"),
                       programCopy(uno, world.path(QStringLiteral("Apps/Robot1"))));
        const QString yaml = world.makeFile(QStringLiteral("ide/arduino-cli.yaml"),
                                            programCopy(uno, QStringLiteral("/u")));
        const QString ide = world.useFakeIde(yaml);
#ifndef _WIN32
        world.addRecordingTool(QStringLiteral("xdg-open"));
#endif
        Q_UNUSED(robot);
        TextCollector texts({world.root(), QDir::toNativeSeparators(world.root())});

        // First use: the three questions, each answered, then the applications folder.
        world.startSession();
        FormMain* w = world.window();
        texts.look(QStringLiteral("first use"));
        auto* exe = control<QLineEdit>(w, "TBExeArd");
        exe->setText(QDir::toNativeSeparators(ide));
        QTest::keyClick(exe, Qt::Key_Return);
        world.choosers().files.push_back(yaml);
        QTest::mouseClick(control<QPushButton>(w, "BoutYaml"), Qt::LeftButton);
        world.choosers().folders.push_back(cartes);
        QTest::mouseClick(control<QPushButton>(w, "BoutParam"), Qt::LeftButton);
        world.choosers().folders.push_back(applis);
        QTest::mouseClick(control<QPushButton>(w, "ButtonSelect"), Qt::LeftButton);
        texts.look(QStringLiteral("first use answered"));
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        texts.look(QStringLiteral("settings saved, name asked"));

        // The name: refused twice, a new program and its board choice.
        auto* name = control<QLineEdit>(w, "TextBox1");
        const auto giveName = [&](const QString& text) {
            name->clear();
            QTest::keyClicks(name, text);
            QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
        };
        giveName(QStringLiteral("abc"));
        texts.look(QStringLiteral("name too short"));
        giveName(QStringLiteral("../Robot2"));
        texts.look(QStringLiteral("name outside the applications folder"));
        giveName(QStringLiteral("NewRobot"));
        texts.look(QStringLiteral("new program, board choice"));
        auto* list = control<QComboBox>(w, "ComboBox");
        test::chooseInList(list, list->itemText(list->count() - 1));
        texts.look(QStringLiteral("new board version asked"));
        QTest::keyClicks(control<QLineEdit>(w, "TextBox"), QStringLiteral("../Evasion"));
        QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
        texts.look(QStringLiteral("new board version refused"));
        test::chooseInList(list, QStringLiteral("Uno"));
        texts.look(QStringLiteral("listed board version chosen"));

        // An existing program: the question, "No", the name changed after its OK.
        giveName(QStringLiteral("Robot1"));
        texts.look(QStringLiteral("existing program: the question"));
        QTest::mouseClick(control<QRadioButton>(w, "RadioBout2"), Qt::LeftButton);
        texts.look(QStringLiteral("existing program: another name asked"));
        QTest::keyClick(name, Qt::Key_Backspace);
        texts.look(QStringLiteral("name changed after its OK"));

        // The menus, the about and information boxes.
        for (const char* entry : {"AffAbout", "AffInfo"}) {
            control<QAction>(w, entry)->trigger();
            texts.look(QLatin1String(entry));
            for (QDialog* box : w->findChildren<QDialog*>())
                box->close();
            QCoreApplication::processEvents(); // the closed box goes
        }

        // The board versions window: the lists, a version's detail, a refusal, the
        // confirmation asked before the trash (answered "Cancel"), a button without a
        // choice.
        control<QAction>(w, "AffVersions")->trigger();
        QPointer<OverviewWindow> overview = w->findChild<OverviewWindow*>();
        QVERIFY(overview);
        texts.look(QStringLiteral("board versions window"));
        QTRY_COMPARE(overview->sizesPending(), 0);
        texts.look(QStringLiteral("board versions window, sizes counted"));
        QTreeWidget* versions = overview->versionsList();
        const auto select = [&](const QString& version) {
            const QList<QTreeWidgetItem*> rows = versions->findItems(version, Qt::MatchExactly);
            QCOMPARE(rows.size(), 1);
            versions->setCurrentItem(rows.first());
        };
        select(QStringLiteral("Uno"));
        texts.look(QStringLiteral("board version chosen"));
        QTest::mouseClick(overview->trashButton(), Qt::LeftButton);
        texts.look(QStringLiteral("trash refused"));
        select(QStringLiteral("Spare"));
        bool asked = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = overview->findChild<QMessageBox*>(QStringLiteral("ConfirmCorbeille"));
            if (!box || !box->isVisible())
                return;
            answer.stop();
            asked = true;
            texts.readWindow(box, QStringLiteral("trash confirmation"));
            control<QPushButton>(box, "Annuler")->click();
        });
        answer.start();
        QTest::mouseClick(overview->trashButton(), Qt::LeftButton);
        answer.stop();
        QVERIFY(asked);
        overview->programsList()->clearSelection();
        QTest::mouseClick(overview->openProgramButton(), Qt::LeftButton);
        texts.look(QStringLiteral("no program chosen"));
        overview->close();
        QTRY_VERIFY(!overview);

        // Reopening the existing program: "Yes" ends the run (the file manager is a
        // stand-in on Linux; Windows would open its own).
        giveName(QStringLiteral("Robot1"));
#ifndef _WIN32
        QSignalSpy ended(world.session(), &Session::finished);
        QTest::mouseClick(control<QRadioButton>(w, "RadioBout1"), Qt::LeftButton);
        texts.look(QStringLiteral("reopening"));
        QCOMPARE(ended.size(), 1);
#endif

        // The creation of a program on a new board version: the window goes, the alert
        // naming the version to install comes.
        world.startSession();
        w = world.window();
        texts.look(QStringLiteral("returning start"));
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        name = control<QLineEdit>(w, "TextBox1");
        giveName(QStringLiteral("NewRobot"));
        list = control<QComboBox>(w, "ComboBox");
        test::chooseInList(list, list->itemText(list->count() - 1));
        QTest::keyClicks(control<QLineEdit>(w, "TextBox"), QStringLiteral("Mega"));
        QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
        QTRY_VERIFY(world.session()->alertWindow() && world.session()->alertWindow()->isVisible());
        texts.look(QStringLiteral("creation, the alert"));
        QVERIFY(world.startsEnded(QStringLiteral("arduino-ide")).isEmpty());

        // A returning start whose settings no longer hold (the IDE named is gone, updated
        // under a new name beside it) and an ARDUINO_* variable set: the check under the
        // settings, then the correction proposing the new IDE, left, then saved.
        const QString ideFolder = world.makeDir(QStringLiteral("Arduino software"));
        const QString newIde = ideFolder + QLatin1Char('/') + QLatin1String(kNewIde);
        QVERIFY(QFile::copy(test::fakeIdePath(), newIde));
        QFile::setPermissions(newIde, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        Param param;
        param.PathExe = (ideFolder + QLatin1Char('/') + QLatin1String(kOldIde)).toStdString();
        param.CartesPath = cartes.toStdString();
        param.YamlPath = world.path(QStringLiteral("ide")).toStdString();
        param.YamlFile = yaml.toStdString();
        param.RepertApplis = applis.toStdString();
        world.writeParam(param);
        test::setEnvironmentVariable(QStringLiteral("ARDUINO_DIRECTORIES_DATA"), uno);
        world.startSession();
        w = world.window();
        texts.look(QStringLiteral("returning start, settings check"));
        QAction* correct = control<QAction>(w, "ModifParam");
        correct->trigger();
        texts.look(QStringLiteral("correction, updated IDE proposed"));
        QTest::mouseClick(control<QPushButton>(w, "BoutAnnuler"), Qt::LeftButton);
        texts.look(QStringLiteral("correction left"));
        correct->trigger();
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        texts.look(QStringLiteral("correction saved"));
        correct->trigger();
        texts.look(QStringLiteral("correction, nothing proposed"));
        test::setEnvironmentVariable(QStringLiteral("ARDUINO_DIRECTORIES_DATA"), QString());

        // A parameter file that cannot be used: the start says so; erasing it fails,
        // since it is a folder, and the failure is said.
        QVERIFY(QFile::remove(world.paramFile()));
        QVERIFY(QDir().mkpath(world.paramFile()));
        world.startSession();
        w = world.window();
        texts.look(QStringLiteral("unusable parameter file"));
        control<QAction>(w, "RazParam")->trigger();
        texts.look(QStringLiteral("parameter file not erased"));

        for (const QString& line : texts.found())
            qWarning("French text: %s", qPrintable(line));
        QVERIFY2(texts.found().isEmpty(),
                 qPrintable(QStringLiteral("%1 French texts").arg(texts.found().size())));
    }

    // The detection itself: French texts are caught, English ones pass, whatever words
    // the two languages share.
    void detectsFrench_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("french");
        QTest::newRow("accent") << QStringLiteral("Répertoire") << true;
        QTest::newRow("quotes") << QStringLiteral("the board « Uno »") << true;
        QTest::newRow("elision") << QStringLiteral("l'IDE Arduino") << true;
        QTest::newRow("word") << QStringLiteral("Choix de la version") << true;
        QTest::newRow("capitalised word") << QStringLiteral("Fichier") << true;
        QTest::newRow("shared words") << QStringLiteral("Version: impossible message") << false;
        QTest::newRow("english sentence")
            << QStringLiteral("This program already exists, do you want to change it?") << false;
        QTest::newRow("possessive") << QStringLiteral("the Arduino IDE's configuration") << false;
        QTest::newRow("don't") << QStringLiteral("Don't close it") << false;
        QTest::newRow("non-empty") << QStringLiteral("a non-empty folder") << false;
        QTest::newRow("english quotes") << QStringLiteral("the board “Uno”") << false;
    }
    void detectsFrench() {
        QFETCH(QString, text);
        QFETCH(bool, french);
        QCOMPARE(!frenchIn(text).isEmpty(), french);
    }
};

QTEST_MAIN(TestEnglishWalk)
#include "tst_english_walk.moc"
