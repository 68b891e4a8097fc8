// Creating a program from the main window, offscreen, with real processes: the fake
// IDE records what it was started with and the configuration it found; fake "gio" and
// "nemo" first on PATH record their calls.

#include "support/TestSupport.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/program/Sketch.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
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

// A configuration file as the IDE writes it.
const QByteArray kIdeConfig =
    "board_manager:\n"
    "  additional_urls:\n"
    "    - https://espressif.github.io/arduino-esp32/package_esp32_index.json\n"
    "build_cache:\n"
    "  compilations_before_purge: 10\n"
    "  ttl: 720h0m0s\n"
    "daemon:\n"
    "  port: \"50051\"\n"
    "directories:\n"
    "  builtin:\n"
    "    libraries: /opt/arduino/libraries\n"
    "  data: /opt/arduino/data\n"
    "  downloads: /opt/arduino/staging\n"
    "  user: /opt/arduino/user\n"
    "locale: fr\n"
    "logging:\n"
    "  file: \"\"\n"
    "  level: info\n"
    "metrics:\n"
    "  addr: :9090\n"
    "  enabled: true\n";

// Records, when the watched window is first shown, how long after start() that was and
// whether the main window was still on screen.
class ShowWatch : public QObject {
public:
    ShowWatch(QWidget* watched, QPointer<FormMain> main) : m_main(main) {
        watched->installEventFilter(this);
        m_clock.start();
    }
    bool shown = false;
    qint64 afterMs = -1;
    bool mainVisibleThen = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            afterMs = m_clock.elapsed();
            mainVisibleThen = m_main && m_main->isVisible();
        }
        return false;
    }

private:
    QPointer<FormMain> m_main;
    QElapsedTimer m_clock;
};

} // namespace

class TestCreate : public QObject {
    Q_OBJECT

private:
    // One world per test: board versions ESP32_v3 and Uno, an empty applications
    // folder, the IDE's configuration, the fake IDE and fake gio/nemo.
    struct Fixture : test::WindowWorld {
        Fixture()
            : WindowWorld({QStringLiteral("ESP32_v3"), QStringLiteral("Uno")}, kIdeConfig,
                          {QStringLiteral("gio"), QStringLiteral("nemo")}) {}

        // The day the tool takes for today (dd/mm/yyyy), as the sketch must show it; a
        // start across midnight may take the next, dayAfterStart.
        QString day, dayAfterStart;

        // Starts the tool in returning mode with the saved settings, on a fixed day whose
        // number cannot be taken for a month.
        void start() { start(TestWorld::defaultStartupValues()); }
        void start(StartupValues values) {
            values.Datjour = "25/12/2026";
            day = dayAfterStart = QStringLiteral("25/12/2026");
            launch(values);
        }
        // The same on the real day, read from the test's own clock.
        void startToday() {
            day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
            launch(TestWorld::defaultStartupValues());
            dayAfterStart = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        }
        void launch(const StartupValues& values) { WindowWorld::start(values); }

        // Picks an entry of the drop-down list as a user does: open it, pick the row.
        void choose(const QString& entry) {
            test::chooseInList(control<QComboBox>(w, "ComboBox"), entry);
        }

        void typeNewBoard(const QString& name) {
            control<QLineEdit>(w, "TextBox")->clear();
            QTest::keyClicks(control<QLineEdit>(w, "TextBox"), name);
        }

        void validate() {
            QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
        }

        QString messereur() const { return test::fullTextOf(control<QLabel>(w, "Messereur")); }
        QStringList applisEntries() const {
            return QDir(applis).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        }
    };

    // A path as the window and the trace lines show it: with the system's own separator
    // throughout ("\" on Windows), the text otherwise as it was given.
    static QString shown(const QString& path) { return QDir::toNativeSeparators(path); }
    // The sketch as the user finds it, written out here line by line.
    static QByteArray expectedSketch(const QString& name, const QString& day,
                                     const QString& board) {
#ifdef _WIN32
        const QString eol = QStringLiteral("\r\n");
#else
        const QString eol = QStringLiteral("\n");
#endif
        const QStringList lines{QStringLiteral("//") + name + QStringLiteral("_v1.ino"),
                                QStringLiteral("// Ecrit le ") + day +
                                    QStringLiteral(" pour carte ") + board,
                                QString(),
                                QString(),
                                QStringLiteral("void setup() {"),
                                QString(),
                                QString(),
                                QStringLiteral("}"),
                                QString(),
                                QString(),
                                QStringLiteral("void loop(){"),
                                QString(),
                                QString(),
                                QStringLiteral("}")};
        return lines.join(eol).toUtf8();
    }
    // The program's copy of kIdeConfig: written in the tool's own layout (keys in order,
    // lists flush with their key, texts single-quoted where needed) with only `data`
    // and `user` changed (the paths of these tests need no quotes).
    static QByteArray expectedCopy(const QString& data, const QString& user) {
        QByteArray text = "board_manager:\n"
                          "  additional_urls:\n"
                          "  - https://espressif.github.io/arduino-esp32/package_esp32_index.json\n"
                          "build_cache:\n"
                          "  compilations_before_purge: 10\n"
                          "  ttl: 720h0m0s\n"
                          "daemon:\n"
                          "  port: '50051'\n"
                          "directories:\n"
                          "  builtin:\n"
                          "    libraries: /opt/arduino/libraries\n"
                          "  data: " +
                          data.toUtf8() +
                          "\n"
                          "  downloads: /opt/arduino/staging\n"
                          "  user: " +
                          user.toUtf8() +
                          "\n"
                          "locale: fr\n"
                          "logging:\n"
                          "  file: ''\n"
                          "  level: info\n"
                          "metrics:\n"
                          "  addr: :9090\n"
                          "  enabled: true\n";
#ifdef _WIN32
        text.replace("\n", "\r\n");
#endif
        return text;
    }

    // A block-style YAML text with each value that goes on over deeper-indented lines
    // joined back into one line, a single space for each line break. The text keeps its
    // line ends (CR LF on Windows).
    static QByteArray unfolded(const QByteArray& yaml) {
        const QByteArray eol = yaml.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
        const auto indentOf = [](const QByteArray& line) {
            qsizetype n = 0;
            while (n < line.size() && line.at(n) == ' ')
                ++n;
            return n;
        };
        QList<QByteArray> lines;
        for (QByteArray line : yaml.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            const bool goesOn = !lines.isEmpty() && !lines.last().endsWith(':') &&
                                !line.isEmpty() && indentOf(line) > indentOf(lines.last());
            if (goesOn)
                lines.last() += ' ' + line.mid(indentOf(line));
            else
                lines.append(line);
        }
        return lines.join(eol);
    }

    // Everything a successful creation leaves, for program `name` in applications folder
    // of f on board folder `board` (named nomCarte in the sketch).
    static void checkCreated(Fixture& f, const QString& name, const QString& board,
                             const QString& nomCarte) {
        const QString p = native(f.applis + QLatin1Char('/') + name);
        const QString s = native(p + QStringLiteral("/Docs/") + name + QStringLiteral("_v1"));
        QVERIFY(QFileInfo(p + QStringLiteral("/Docs")).isDir());
        const QByteArray sketch = bytesOf(s + QLatin1Char('/') + name + QStringLiteral("_v1.ino"));
        if (sketch != expectedSketch(name, f.day, nomCarte))
            QCOMPARE(sketch, expectedSketch(name, f.dayAfterStart, nomCarte));
        QCOMPARE(QDir(s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{name + QStringLiteral("_v1.ino")});

        // The program's configuration: data and user set, every other entry kept.
        const QByteArray copy = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        QCOMPARE(directoriesEntry(copy, QStringLiteral("data")), native(board));
        QCOMPARE(directoriesEntry(copy, QStringLiteral("user")), p);
        // Byte for byte, once a long value that the writer folded over several lines (at
        // spaces, depending on the length of the test's folder) is joined again.
        QCOMPARE(unfolded(copy), expectedCopy(native(board), p));
        QVERIFY(copy.contains("downloads: /opt/arduino/staging"));
        // ... and it is the IDE's configuration now.
        QCOMPARE(bytesOf(f.yamlFile), copy);

        // The folder carries the tool's icon.
#ifdef _WIN32
        // desktop.ini (hidden) names the icon's copy in %LOCALAPPDATA%\Tovique.
        const QString icon = f.world.localAppData() + QStringLiteral("/Tovique/Tovique.ico");
        QCOMPARE(bytesOf(icon), bytesOf(test::binDir() + QStringLiteral("/Tovique.ico")));
        QVERIFY(QFileInfo(p + QStringLiteral("/desktop.ini")).isHidden());
#else
        const QString icon = f.world.home() + QStringLiteral("/.local/share/icons/Tovique.png");
        QCOMPARE(bytesOf(icon), bytesOf(test::binDir() + QStringLiteral("/Tovique.png")));
        QCOMPARE(f.world.callsOf(QStringLiteral("gio")),
                 (QList<QStringList>{
                     {QStringLiteral("set"), QStringLiteral("-t"), QStringLiteral("string"), p,
                      QStringLiteral("metadata::custom-icon"), QStringLiteral("file://") + icon}}));
        QCOMPARE(f.world.callsOf(QStringLiteral("nemo")),
                 QList<QStringList>{{QStringLiteral("-q")}});
#endif

        // The IDE was started once, on the sketch folder, and found the program's
        // configuration.
        checkStartedOnceOn(f, s);
        if (QTest::currentTestFailed())
            return;
        const test::FakeIdeRun run = f.world.ideRuns().first();
        QVERIFY(run.sawConfig);
        QCOMPARE(directoriesEntry(run.config, QStringLiteral("data")), native(board));
        QCOMPARE(directoriesEntry(run.config, QStringLiteral("user")), p);
        QCOMPARE(run.config, copy);
    }

    // The IDE was started once, on sketchFolder: that start is awaited, then every start
    // so far has ended (an earlier one would show beside it) and it is the only record.
    static void checkStartedOnceOn(Fixture& f, const QString& sketchFolder) {
        QTRY_COMPARE_WITH_TIMEOUT(f.world.ideRuns().size(), 1, 10000);
        QCOMPARE(f.world.startsEnded(QStringLiteral("arduino-ide")), QString());
        QCOMPARE(f.world.ideRuns().size(), 1);
        QCOMPARE(f.world.ideRuns().first().args, QStringList{native(sketchFolder)});
    }

    // Nothing started the IDE: proved by a start of the test's own, recorded alone.
    static void checkIdeNotStarted(Fixture& f) {
        const QString found = f.world.startedOnlyAtBarrier(QStringLiteral("arduino-ide"));
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

    // After a refused or failed "Valider": the window is open, the choice can be changed.
    static void checkStillOpen(Fixture& f) {
        QVERIFY(f.w);
        QVERIFY(f.w->isVisible());
        QVERIFY(control<QLineEdit>(f.w, "TextBox")->isEnabled());
        QVERIFY(control<QComboBox>(f.w, "ComboBox")->isEnabled());
        QVERIFY(!control<QComboBox>(f.w, "ComboBox")->isEditable());
        QCOMPARE(f.ended->size(), 0);
    }

    // A program as the tool leaves it, on board-version folder `board`: its copy, which
    // the last publication made the IDE's file too, and sketch folders v1 and v3 with
    // their sketches (v4 holds none of its own, so it is no sketch folder).
    static QString makeProgram(Fixture& f, const QString& name, const QString& board) {
        const QString rel = QStringLiteral("Applis/") + name;
        const QString p = f.world.makeDir(rel);
        for (const QString& v : {QStringLiteral("_v1"), QStringLiteral("_v3")})
            f.world.makeFile(rel + QStringLiteral("/Docs/") + name + v + QLatin1Char('/') + name +
                                 v + QStringLiteral(".ino"),
                             "// " + v.toUtf8());
        f.world.makeFile(rel + QStringLiteral("/Docs/") + name + QStringLiteral("_v4/notes.txt"),
                         "brouillon");
        const QByteArray copy = expectedCopy(native(board), native(p));
        f.world.makeFile(rel + QStringLiteral("/arduino-cli.yaml"), copy);
        f.world.makeFile(QStringLiteral("ide/arduino-cli.yaml"), copy);
        return p;
    }

    // Board versions V1 and V2, the program Prog1 made on V1 (makeProgram), the tool
    // started and Prog1's name confirmed. Returns its folder.
    static QString confirmProgramOnV1(Fixture& f) {
        const QString v1 = f.world.makeDir(QStringLiteral("Cartes/V1"));
        f.world.makeDir(QStringLiteral("Cartes/V2"));
        const QString p = makeProgram(f, QStringLiteral("Prog1"), v1);
        f.start();
        f.confirmName(QStringLiteral("Prog1"));
        return p;
    }

    static QStringList backupsIn(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("arduino-cli.yaml.sauvegarde-*")},
                                      QDir::AllEntries);
    }

    // A moved program: its copy on `board` (every other entry as the rewrite writes it),
    // the IDE's file is that copy, the copy's bytes before kept once beside it, and the
    // IDE started once on the newest sketch folder, with that configuration.
    static void checkMoved(Fixture& f, const QString& p, const QString& board,
                           const QByteArray& before) {
        const QByteArray copy = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        QCOMPARE(copy, expectedCopy(native(board), native(p)));
        QCOMPARE(bytesOf(f.yamlFile), copy);
        const QStringList kept = backupsIn(p);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytesOf(p + QLatin1Char('/') + kept.first()), before);
        checkStartedOnceOn(f, native(p + QStringLiteral("/Docs/Prog1_v3")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.world.ideRuns().first().config, copy);
        // A move decorates nothing: the folder has its icon from its creation.
        QCOMPARE(f.world.callsOf(QStringLiteral("gio")).size(), 0);
    }

private slots:
    void typicalRoadOfANewProgram() {
        Fixture f;
        f.startToday();
        f.confirmName(QStringLiteral("Test1"));
        QCOMPARE(control<QLabel>(f.w, "MessModif")->text(),
                 QStringLiteral("Ceci est un nouveau programme"));
        QVERIFY2(f.applisEntries().isEmpty(), "confirming a name creates nothing");
        f.choose(QStringLiteral("ESP32_v3"));
        QVERIFY(control<QPushButton>(f.w, "Boutonvalid")->isVisible());
        QVERIFY(!control<QLineEdit>(f.w, "TextBox")->isVisible());

        f.validate();

        QCOMPARE(f.applisEntries(), QStringList{QStringLiteral("Test1")});
        checkCreated(f, QStringLiteral("Test1"), f.cartes + QStringLiteral("/ESP32_v3"),
                     QStringLiteral("ESP32_v3"));
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->first().first().toInt(), 0);
        QTRY_VERIFY(!f.w);
        QVERIFY(!f.world.session()->alertWindow() ||
                !f.world.session()->alertWindow()->isVisible());
    }

    void choosingAnEntryRevealsWhatItNeeds() {
        Fixture f;
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        control<QLabel>(f.w, "Messereur")->setText(QStringLiteral("ancien message"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        QCOMPARE(f.messereur(), QString());
        QVERIFY(control<QPushButton>(f.w, "Boutonvalid")->isVisible());
        QVERIFY(control<QLabel>(f.w, "Label4")->isVisible());
        QCOMPARE(control<QLabel>(f.w, "Label4")->text(),
                 QStringLiteral("Entrer le nom de la nouvelle version de carte"));
        QVERIFY(control<QLineEdit>(f.w, "TextBox")->isVisible());
        QCOMPARE(f.w->focusWidget(), control<QLineEdit>(f.w, "TextBox"));
        f.typeNewBoard(QStringLiteral("brouillon"));

        f.choose(QStringLiteral("Uno"));
        QVERIFY(!control<QLabel>(f.w, "Label4")->isVisible());
        QVERIFY(!control<QLineEdit>(f.w, "TextBox")->isVisible());
        QCOMPARE(QString::fromStdString(f.w->state().CarteSelPath),
                 f.cartes + QStringLiteral("/Uno"));

        f.choose(QStringLiteral("AUTRE CARTE"));
        QCOMPARE(control<QLineEdit>(f.w, "TextBox")->text(), QString()); // emptied for the new name
    }

    void newBoardVersion_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("nomCarte");
        QTest::newRow("spaces removed") << " Nano Every 2 "
                                        << "NanoEvery2"
                                        << "NanoEvery2";
        // A version is one plain folder name: "avr/1.8.6" is refused (test_nothing_lost).
        QTest::newRow("digits and a dot") << "Mega 2560 r1.8"
                                          << "Mega2560r1.8"
                                          << "Mega2560r1.8";
    }
    void newBoardVersion() {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, nomCarte);
        Fixture f;
        f.start();
        const auto pause = std::chrono::milliseconds(300);
        f.w->setAlertPause(pause);
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        f.typeNewBoard(typed);
        AlertWindow* alert = f.world.session()->alertWindow();
        QVERIFY(alert && !alert->isVisible());
        ShowWatch watch(alert, f.w);

        f.validate();

        const QString board = f.cartes + QLatin1Char('/') + folder;
        QVERIFY(QFileInfo(board).isDir());
        QVERIFY(QDir(board).isEmpty());
        checkCreated(f, QStringLiteral("Test1"), board, nomCarte);

        // The alert comes after the pause, once the main window is gone.
        QVERIFY(watch.shown);
        QVERIFY2(watch.afterMs >= pause.count(), qPrintable(QString::number(watch.afterMs)));
        QVERIFY(!watch.mainVisibleThen);
        QCOMPARE(alert->Messalert->text(), QStringLiteral("Mettre à jour la carte : ") + nomCarte);
        QCOMPARE(f.ended->size(), 0); // the run goes on until the alert is closed
        QTRY_VERIFY(!f.w);

        alert->close();
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->first().first().toInt(), 0);
    }

    void refusedChoices_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "   "
                                    << "Saisir le nom et numéro de version de la carte";
        QTest::newRow("existing name") << "U no"
                                       << "La version de carte Uno existe déjà !";
    }
    void refusedChoices() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        f.typeNewBoard(typed);
        f.validate();
        QCOMPARE(f.messereur(), message);
        QVERIFY(control<QLabel>(f.w, "Messereur")->isVisible());
        checkStillOpen(f);
        QVERIFY(f.applisEntries().isEmpty());
        QCOMPARE(QDir(f.cartes).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("ESP32_v3"), QStringLiteral("Uno")}));
        QCOMPARE(bytesOf(f.yamlFile), kIdeConfig);

        // Corrected, the same window creates the program.
        f.typeNewBoard(QStringLiteral("Mega"));
        f.validate();
        checkCreated(f, QStringLiteral("Test1"), f.cartes + QStringLiteral("/Mega"),
                     QStringLiteral("Mega"));
    }

    // Checks that refuse before anything is created; the last failing one is shown.
    // Checks that refuse before anything is created, a new board version's folder
    // included; the last failing one is shown.
    void refusedBeforeCreating_data() {
        QTest::addColumn<QString>("arrange");
        QTest::addColumn<QString>("newBoard"); // empty: the existing version Uno
        QTest::addColumn<QString>("message");
        QTest::newRow("program without its copy")
            << "exists"
            << "Mega"
            << "Erreur : pas de copie de configuration « <copy> » dans "
               "ce programme, répondre Oui pour l'ouvrir";
        QTest::newRow("name refused after a good one")
            << "short"
            << ""
            << "Le nom du programme doit avoir plus de 3 caractères";
        QTest::newRow("no configuration file")
            << "noyaml"
            << "Mega"
            << "Erreur : fichier de configuration de l'IDE introuvable";
        QTest::newRow("configuration is a folder")
            << "yamldir"
            << ""
            << "Erreur : fichier de configuration de l'IDE « <yamldir> » : c'est un dossier";
        QTest::newRow("no IDE executable") << "noexe"
                                           << "Mega"
                                           << "Erreur : exécutable de l'IDE non renseigné";
        QTest::newRow("no applications folder wins")
            << "noapplis"
            << ""
            << "Erreur : saisir le chemin du répertoire des applications";
        QTest::newRow("no name wins over an empty version name")
            << "noname"
            << " "
            << "Erreur : saisir un nom de programme";
    }
    void refusedBeforeCreating() {
        QFETCH(QString, arrange);
        QFETCH(QString, newBoard);
        QFETCH(QString, message);
        Fixture f;
        if (arrange == QLatin1String("exists"))
            f.world.makeDir(QStringLiteral("Applis/Test1/Docs"));
        if (arrange == QLatin1String("noyaml"))
            f.param.YamlFile = f.world.path(QStringLiteral("ide/absent.yaml")).toStdString();
        if (arrange == QLatin1String("yamldir"))
            f.param.YamlFile = f.world.makeDir(QStringLiteral("ide/dossier.yaml")).toStdString();
        if (arrange == QLatin1String("noexe") || arrange == QLatin1String("noapplis"))
            f.param.PathExe.clear();
        if (arrange == QLatin1String("noapplis"))
            f.param.RepertApplis.clear();
        f.start();
        const QStringList before = f.applisEntries();
        const auto workEntries = [&f] {
            return QDir(f.world.work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        };
        const QStringList workBefore = workEntries();
        f.confirmName(QStringLiteral("Test1"));
        if (arrange == QLatin1String("short"))
            f.confirmName(QStringLiteral("T s t"));
        if (arrange == QLatin1String("noname"))
            f.confirmName(QString());
        if (newBoard.isEmpty()) {
            f.choose(QStringLiteral("Uno"));
        } else {
            f.choose(QStringLiteral("AUTRE CARTE"));
            f.typeNewBoard(newBoard);
        }

        f.validate();

        // Paths are named in the system's own form (\ on Windows).
        QCOMPARE(f.messereur(),
                 message
                     .replace(QStringLiteral("<copy>"),
                              shown(f.applis + QStringLiteral("/Test1/arduino-cli.yaml")))
                     .replace(QStringLiteral("<yamldir>"),
                              shown(f.world.path(QStringLiteral("ide/dossier.yaml")))));
        checkStillOpen(f);
        QCOMPARE(f.applisEntries(), before);
        QCOMPARE(workEntries(), workBefore);
        QCOMPARE(QDir(f.cartes).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("ESP32_v3"), QStringLiteral("Uno")}));
        QCOMPARE(f.world.callsOf(QStringLiteral("gio")).size(), 0);
        if (arrange != QLatin1String("yamldir") && arrange != QLatin1String("noyaml"))
            QCOMPARE(bytesOf(f.yamlFile), kIdeConfig);
        checkIdeNotStarted(f);
    }

    void refusedWhileTheIdeRuns() {
        Fixture f;
        f.start();
        // The fake IDE, started from the configured path and left open.
        QProcess ide;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELIN_FAKE_IDE_STAY"), QStringLiteral("60"));
        env.insert(QStringLiteral("ORVELIN_FAKE_IDE_RECORD"),
                   f.world.path(QStringLiteral("open-ide")));
        ide.setProcessEnvironment(env);
        ide.start(QString::fromStdString(f.param.PathExe), {});
        QVERIFY(ide.waitForStarted());
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        f.typeNewBoard(QStringLiteral("Mega_v2"));

        f.validate();

        QCOMPARE(
            f.messereur(),
            QStringLiteral("Erreur : l'IDE Arduino est déjà ouvert, le fermer puis recommencer"));
        checkStillOpen(f);
        QVERIFY(f.applisEntries().isEmpty());
        QVERIFY(!QFileInfo::exists(f.cartes + QStringLiteral("/Mega_v2")));
        QCOMPARE(bytesOf(f.yamlFile), kIdeConfig);
        QCOMPARE(f.world.ideRuns().size(), 0);

        // Once the IDE is closed, the same choice goes through.
        ide.kill();
        ide.waitForFinished();
        f.validate();
        QTRY_VERIFY(f.w.isNull());
        QVERIFY(QFileInfo(f.applis + QStringLiteral("/Test1/Docs/Test1_v1")).isDir());
        QVERIFY(QFileInfo(f.cartes + QStringLiteral("/Mega_v2")).isDir());
        // The start after the refusal is the only one.
        checkStartedOnceOn(f, f.applis + QStringLiteral("/Test1/Docs/Test1_v1"));
    }

    void awkwardPathsReachEachProgramAsOneArgument() {
        Fixture f;
#ifdef _WIN32
        // What a Windows name may hold that cmd.exe would read: "&" runs another command,
        // "%...%" expands, "^" escapes, "!" expands too where delayed expansion is on.
        f.applis =
            f.world.makeDir(QStringLiteral("Mes Applis 'a' & mkdir pwned & %PATH% ^c (d) !e!"));
        f.param.RepertApplis = f.applis.toStdString();
        f.start();
        // No space: the name field drops them.
        const QString name = QStringLiteral("P;r'o&mkdir&pwned2%OS%^(x)!y!");
#else
        f.applis = f.world.makeDir(QStringLiteral("Mes Applis 'a' \"b\"; $(touch pwned) `c`"));
        f.param.RepertApplis = f.applis.toStdString();
        f.start();
        // No space: the name field drops them; a shell would read ${IFS} as one.
        const QString name = QStringLiteral("P;r'o\"g$(touch${IFS}pwned2)`touch${IFS}pwned3`");
#endif
        f.confirmName(name);
        f.choose(QStringLiteral("ESP32_v3"));
        f.validate();
        checkCreated(f, name, f.cartes + QStringLiteral("/ESP32_v3"), QStringLiteral("ESP32_v3"));
        // Nothing the names spell as a command ran, wherever it would have run.
        QDirIterator all(f.world.root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString entry = all.next();
            QVERIFY2(!all.fileName().startsWith(QStringLiteral("pwned")), qPrintable(entry));
        }
    }

    void decorationMarksTheFolderJustCreated() {
        // Another applications folder chosen after the name was confirmed: the program
        // is made there, and that folder is the one decorated.
        Fixture f;
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        const QString other = f.world.makeDir(QStringLiteral("Autres"));
        f.world.choosers().folders.push_back(other);
        QTest::mouseClick(control<QPushButton>(f.w, "ButtonSelect"), Qt::LeftButton);
        f.choose(QStringLiteral("Uno"));
        f.validate();
        QVERIFY(f.applisEntries().isEmpty());
        const QString p = other + QStringLiteral("/Test1");
        QVERIFY(QFile::exists(p + QStringLiteral("/Docs/Test1_v1/Test1_v1.ino")));
#ifdef _WIN32
        QVERIFY(QFileInfo(p + QStringLiteral("/desktop.ini")).isHidden());
#else
        QCOMPARE(f.world.callsOf(QStringLiteral("gio")).value(0).value(3), p);
#endif
    }

    void decorationFailuresDoNotStopTheCreation() {
        // Neither gio nor nemo anywhere on PATH.
        Fixture f;
        qputenv("PATH", QFile::encodeName(f.world.makeDir(QStringLiteral("vide"))));
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("Uno"));
        f.validate();
        QCOMPARE(f.messereur(), QString());
        QVERIFY(QFile::exists(f.applis + QStringLiteral("/Test1/Docs/Test1_v1/Test1_v1.ino")));
        QCOMPARE(bytesOf(f.yamlFile),
                 bytesOf(f.applis + QStringLiteral("/Test1/arduino-cli.yaml")));
        QTRY_COMPARE_WITH_TIMEOUT(f.world.ideRuns().size(), 1, 10000);
        QCOMPARE(f.ended->size(), 1);
    }

    void missingIconIsTracedAndTheProgramMadeWithoutIt() {
        Fixture f;
        StartupValues values = TestWorld::defaultStartupValues();
        values.resourceFolder = f.world.makeDir(QStringLiteral("ressources-vides")).toStdString();
#ifdef _WIN32
        // Neither beside the tool nor in the user's folder: the folder gets no desktop.ini.
        values.iconPath = values.resourceFolder + "/Tovique.ico";
#endif
        f.start(values);
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("Uno"));
        test::StreamCapture out(1);
        f.validate();
        const QString trace = out.text();
#ifdef _WIN32
        QVERIFY2(trace.contains(QStringLiteral("Erreur icône dossier : ")), qPrintable(trace));
        QVERIFY2(trace.contains(native(QString::fromStdString(values.iconPath))),
                 qPrintable(trace));
        QVERIFY(!QFile::exists(f.applis + QStringLiteral("/Test1/desktop.ini")));
        QVERIFY(!QFileInfo::exists(f.world.localAppData() + QStringLiteral("/Tovique")));
#else
        QVERIFY2(trace.contains(QStringLiteral("Icône introuvable : ") +
                                QString::fromStdString(values.resourceFolder) +
                                QStringLiteral("/Tovique.png\n")),
                 qPrintable(trace));
        QVERIFY(f.world.callsOf(QStringLiteral("gio")).isEmpty());
        QVERIFY(!QFile::exists(f.world.home() + QStringLiteral("/.local/share/icons/Tovique.png")));
#endif
        QVERIFY(QFile::exists(f.applis + QStringLiteral("/Test1/Docs/Test1_v1/Test1_v1.ino")));
        QTRY_COMPARE_WITH_TIMEOUT(f.world.ideRuns().size(), 1, 10000);
        QCOMPARE(f.ended->size(), 1);
    }

    // The icon folder cannot be made. On Linux the creation stops there and what it made
    // goes. On Windows the icon is a decoration like desktop.ini: the failure is traced
    // and the creation goes on.
    void iconFolderThatCannotBeMade() {
        Fixture f;
#ifdef _WIN32
        f.world.makeFile(QStringLiteral("home/AppData/Local/Tovique"),
                         "a file where a folder must go");
#else
        f.world.makeFile(QStringLiteral("home/.local/share"), "a file where a folder must go");
#endif
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("Uno"));
#ifdef _WIN32
        test::StreamCapture out(1);
        f.validate();
        const QString trace = out.text();
        const QString iconFolder =
            shown(f.world.path(QStringLiteral("home/AppData/Local/Tovique")));
        QVERIFY2(trace.contains(QStringLiteral("Erreur icône dossier : impossible de créer le "
                                               "dossier « ") +
                                iconFolder + QStringLiteral(" » : un fichier porte déjà ce nom")),
                 qPrintable(trace));
        QCOMPARE(f.messereur(), QString());
        QVERIFY(QFile::exists(f.applis + QStringLiteral("/Test1/Docs/Test1_v1/Test1_v1.ino")));
        QCOMPARE(bytesOf(f.yamlFile),
                 bytesOf(f.applis + QStringLiteral("/Test1/arduino-cli.yaml")));
        QTRY_COMPARE_WITH_TIMEOUT(f.world.ideRuns().size(), 1, 10000);
        QCOMPARE(f.ended->size(), 1);
#else
        f.validate();
        QVERIFY2(f.messereur().startsWith(QStringLiteral("Erreur : ")), qPrintable(f.messereur()));
        QVERIFY2(f.messereur().endsWith(QStringLiteral("création annulée")),
                 qPrintable(f.messereur()));
        checkStillOpen(f);
        QCOMPARE(f.applisEntries(), QStringList());
        QCOMPARE(bytesOf(f.yamlFile), kIdeConfig);
        checkIdeNotStarted(f);
#endif
    }

    void failuresLeaveTheWindowOpen_data() {
        QTest::addColumn<QString>("arrange");
        QTest::newRow("board folder cannot be made") << "board";
        QTest::newRow("program folder cannot be made") << "folder";
        QTest::newRow("configuration without directories") << "yaml";
    }
    void failuresLeaveTheWindowOpen() {
        QFETCH(QString, arrange);
        Fixture f;
        QString name = QStringLiteral("Test1");
        if (arrange == QLatin1String("folder")) {
            f.world.makeFile(QStringLiteral("Applis/Fichier"), "x");
            name = QStringLiteral("Fichier/Test1");
        }
        if (arrange == QLatin1String("board"))
            f.world.makeFile(QStringLiteral("Cartes/Fichier"), "x");
        if (arrange == QLatin1String("yaml"))
            f.world.makeFile(QStringLiteral("ide/arduino-cli.yaml"),
                             "board_manager:\n  additional_urls: []\n");
        const QByteArray ideBefore = bytesOf(f.yamlFile);
        f.start();
        f.confirmName(name);
        if (arrange == QLatin1String("board")) {
            f.choose(QStringLiteral("AUTRE CARTE"));
            f.typeNewBoard(QStringLiteral("Fichier/Mega"));
        } else {
            f.choose(QStringLiteral("Uno"));
        }
        f.validate();
        // A board version is one plain folder name: the nested one is refused by the plan.
        QVERIFY2(f.messereur().startsWith(arrange == QLatin1String("board")
                                              ? QStringLiteral("Nom de version de carte invalide")
                                              : QStringLiteral("Erreur : ")),
                 qPrintable(f.messereur()));
        checkStillOpen(f);
        QCOMPARE(bytesOf(f.yamlFile), ideBefore);
        if (arrange == QLatin1String("board"))
            QVERIFY(f.applisEntries().isEmpty());
        checkIdeNotStarted(f);
    }

    // Refused before anything is made: the whole world stays as it was, the IDE is not
    // started, and once the cause is corrected the same choices go through.
    void refusedValidationChangesNothing_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("configuration without directories")
            << "yaml"
            << "Erreur : configuration de l'IDE inutilisable « <yaml> » : entrée « directories » "
               "absente de la configuration";
        QTest::newRow("executable moved") << "exe"
                                          << "Erreur : exécutable de l'IDE « <exe> » : introuvable";
        QTest::newRow("new board version going up")
            << "board"
            << "Nom de version de carte invalide : dossier « .. » interdit";
        QTest::newRow("IDE file linked into a program")
            << "link"
            << "Erreur : le fichier de configuration de l'IDE « <yaml> » mène à « <target> », "
               "dans le répertoire des applications ; le publier remplacerait la configuration "
               "d'un programme : choisir le vrai fichier de l'IDE";
    }
    void refusedValidationChangesNothing() {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        Fixture f;
        const std::string goodExe = f.param.PathExe;
        if (cause == QLatin1String("yaml"))
            f.world.makeFile(QStringLiteral("ide/arduino-cli.yaml"),
                             "board_manager:\n  additional_urls: []\n");
        if (cause == QLatin1String("exe"))
            f.param.PathExe =
                f.world.path(QStringLiteral("ide/arduino-ide.AppImage")).toStdString();
        const QString target = f.world.path(QStringLiteral("Applis/ProgA/arduino-cli.yaml"));
        if (cause == QLatin1String("link")) {
#ifdef _WIN32
            QSKIP("QFile::link makes a .lnk shortcut on Windows, which is no link to the "
                  "file system");
#endif
            // The IDE's file leads to a program's copy: publishing would replace it.
            f.world.makeFile(QStringLiteral("Applis/ProgA/arduino-cli.yaml"), kIdeConfig);
            QFile::remove(f.yamlFile);
            QVERIFY(QFile::link(target, f.yamlFile));
        }
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        if (cause == QLatin1String("board")) {
            f.choose(QStringLiteral("AUTRE CARTE"));
            f.typeNewBoard(QStringLiteral("../Evasion"));
        } else {
            f.choose(QStringLiteral("Uno"));
        }
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin"});

        f.validate();

        message.replace(QStringLiteral("<yaml>"), shown(f.yamlFile))
            .replace(QStringLiteral("<exe>"), shown(QString::fromStdString(f.param.PathExe)))
            .replace(QStringLiteral("<target>"), shown(target));
        QCOMPARE(f.messereur(), message);
        checkStillOpen(f);
        const auto after = test::treeSnapshot(f.world.root(), {"fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        // Nothing started yet; the corrected start below must then be the only one.
        QCOMPARE(f.world.ideRuns().size(), 0);

        // Corrected: the same name goes through.
        if (cause == QLatin1String("yaml"))
            f.world.makeFile(QStringLiteral("ide/arduino-cli.yaml"), kIdeConfig);
        if (cause == QLatin1String("exe"))
            f.w->state().PathExe = goodExe;
        if (cause == QLatin1String("board"))
            f.choose(QStringLiteral("Uno"));
        if (cause == QLatin1String("link")) {
            QFile::remove(f.yamlFile);
            f.world.makeFile(QStringLiteral("ide/arduino-cli.yaml"), kIdeConfig);
        }
        f.validate();
        checkCreated(f, QStringLiteral("Test1"), f.cartes + QStringLiteral("/Uno"),
                     QStringLiteral("Uno"));
        QCOMPARE(f.ended->size(), 1);
    }

    // A step that fails while the program is made takes back all this run made, the new
    // board version's folder included; the same choices go through once corrected.
    void lateFailureIsUndone() {
        Fixture f;
        const QString obstacle = f.world.makeFile(QStringLiteral("Applis/Sous"), "un fichier");
        f.start();
        f.confirmName(QStringLiteral("Sous/Test1"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        f.typeNewBoard(QStringLiteral("Nouvelle"));
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin"});

        f.validate();

        QVERIFY2(f.messereur().startsWith(
                     QStringLiteral("Erreur : impossible de créer le dossier « ") +
                     shown(f.applis + QStringLiteral("/Sous/Test1")) + QStringLiteral(" »")),
                 qPrintable(f.messereur()));
        QVERIFY2(f.messereur().endsWith(QStringLiteral(" ; création annulée")),
                 qPrintable(f.messereur()));
        checkStillOpen(f);
        const auto after = test::treeSnapshot(f.world.root(), {"fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        // Nothing started yet; the corrected start below must then be the only one.
        QCOMPARE(f.world.ideRuns().size(), 0);

        QVERIFY(QFile::remove(obstacle));
        f.validate();
        QCOMPARE(f.messereur(), QString());
        QVERIFY(QFileInfo(f.cartes + QStringLiteral("/Nouvelle")).isDir());
        QVERIFY(QFileInfo(f.applis + QStringLiteral("/Sous/Test1/Docs")).isDir());
        checkStartedOnceOn(f, f.applis + QStringLiteral("/Sous/Test1/Docs/Sous/Test1_v1"));
        // The IDE opens that folder only because it holds "Test1_v1.ino".
        QVERIFY(QFileInfo(f.applis + QStringLiteral("/Sous/Test1/Docs/Sous/Test1_v1/Test1_v1.ino"))
                    .isFile());
    }

    // An executable file whose interpreter is gone passes every check and still cannot
    // be started: the program is complete by then, so it stays, and the message says how
    // to reach it.
    void ideThatCannotStartLeavesTheProgramMade() {
        Fixture f;
#ifdef _WIN32
        // An .exe that is no program.
        const QString ide =
            f.world.makeFile(QStringLiteral("ide/arduino-ide.exe"), "MZ pas un programme\r\n");
#else
        const QString ide = f.world.makeFile(QStringLiteral("ide/arduino-ide"),
                                             "#!/chemin/introuvable/interprete\n");
#endif
        QVERIFY(QFile::setPermissions(ide, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
        f.param.PathExe = ide.toStdString();
        f.start();
        f.confirmName(QStringLiteral("Test1"));
        f.choose(QStringLiteral("Uno"));
        f.validate();

        QVERIFY2(f.messereur().startsWith(QStringLiteral(
                     "Erreur : le programme est créé mais l'IDE Arduino n'a pas pu être lancé (")),
                 qPrintable(f.messereur()));
        QVERIFY2(f.messereur().endsWith(
                     QStringLiteral("Pour l'ouvrir, confirmer son nom puis répondre Oui.")),
                 qPrintable(f.messereur()));
        checkStillOpen(f);
        const QString p = f.applis + QStringLiteral("/Test1");
        QCOMPARE(bytesOf(p + QStringLiteral("/Docs/Test1_v1/Test1_v1.ino")),
                 expectedSketch(QStringLiteral("Test1"), f.day, QStringLiteral("Uno")));
        const QByteArray copy = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        QCOMPARE(directoriesEntry(copy, QStringLiteral("data")),
                 native(f.cartes + QStringLiteral("/Uno")));
        QCOMPARE(directoriesEntry(copy, QStringLiteral("user")), native(p));
        QCOMPARE(bytesOf(f.yamlFile), copy);
    }

    void currentBoardVersionIsShown_data() {
        QTest::addColumn<QByteArray>("copy"); // "-": no copy; <C>: the board-versions folder
        QTest::addColumn<QString>("shown");
        QTest::newRow("listed version")
            << QByteArray("directories:\n  data: <C>/Uno\n  user: /u\n") << "Uno";
        QTest::newRow("path outside the board-versions folder")
            << QByteArray("directories:\n  data: /opt/arduino/data\n  user: /u\n")
            << shown(QStringLiteral("/opt/arduino/data")); // rooted on the drive, on Windows
        QTest::newRow("copy that cannot be read")
            << QByteArray("locale: fr\n")
            << "illisible (entrée « directories » absente de la configuration)";
        QTest::newRow("no copy") << QByteArray("-") << "aucune (pas de copie de configuration)";
    }
    void currentBoardVersionIsShown() {
        QFETCH(QByteArray, copy);
        QFETCH(QString, shown);
        Fixture f;
        f.world.makeDir(QStringLiteral("Applis/Prog1/Docs"));
        if (copy != "-")
            f.world.makeFile(QStringLiteral("Applis/Prog1/arduino-cli.yaml"),
                             copy.replace("<C>", f.cartes.toUtf8()));
        f.start();

        f.confirmName(QStringLiteral("Prog1"));

        QLabel* label = control<QLabel>(f.w, "LabCarteActu");
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("Version de carte actuelle : ") + shown);
        QCOMPARE(control<QLabel>(f.w, "MessModif")->text(),
                 QStringLiteral("Ce programme existe déjà, voulez-vous le modifier ?"));
        // Under the question, clear of every other control shown.
        for (QWidget* other : QList<QWidget*>{
                 control<QLabel>(f.w, "MessModif"), control<QRadioButton>(f.w, "RadioBout1"),
                 control<QRadioButton>(f.w, "RadioBout2"), control<QLabel>(f.w, "Label3"),
                 control<QComboBox>(f.w, "ComboBox"), control<QLabel>(f.w, "Label2"),
                 control<QLineEdit>(f.w, "TextBox1"), control<QPushButton>(f.w, "ButtonOK1")})
            QVERIFY2(!label->geometry().intersects(other->geometry()),
                     qPrintable(other->objectName()));
        QCOMPARE(label->toolTip(), label->text());

        // A new program's name takes it away.
        f.confirmName(QStringLiteral("Nouveau"));
        QVERIFY(!label->isVisible());
    }

    void existingProgramMovesToAnotherVersion() {
        Fixture f;
        const QString p = confirmProgramOnV1(f);
        const QByteArray before = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        QCOMPARE(control<QLabel>(f.w, "LabCarteActu")->text(),
                 QStringLiteral("Version de carte actuelle : V1"));
        f.choose(QStringLiteral("V2"));
        test::StreamCapture out(1);

        f.validate();

        checkMoved(f, p, f.cartes + QStringLiteral("/V2"), before);
        QVERIFY2(out.text().contains(QStringLiteral("Programme ") + shown(p) +
                                     QStringLiteral(" passé de la version de carte ") +
                                     shown(f.cartes + QStringLiteral("/V1")) +
                                     QStringLiteral(" à ") +
                                     shown(f.cartes + QStringLiteral("/V2"))),
                 qPrintable(out.text()));
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->first().first().toInt(), 0);
        QTRY_VERIFY(!f.w);
        QVERIFY(!f.world.session()->alertWindow() ||
                !f.world.session()->alertWindow()->isVisible());
    }

    void existingProgramMovesToANewVersion() {
        Fixture f;
        const QString p = confirmProgramOnV1(f);
        const QByteArray before = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        f.w->setAlertPause(std::chrono::milliseconds(0));
        f.choose(QStringLiteral("AUTRE CARTE"));
        f.typeNewBoard(QStringLiteral("V 3"));

        f.validate();

        QVERIFY(QFileInfo(f.cartes + QStringLiteral("/V3")).isDir());
        checkMoved(f, p, f.cartes + QStringLiteral("/V3"), before);
        QTRY_VERIFY(!f.w);
        AlertWindow* alert = f.world.session()->alertWindow();
        QVERIFY(alert->isVisible());
        QCOMPARE(alert->Messalert->text(), QStringLiteral("Mettre à jour la carte : V3"));
        alert->close();
        QCOMPARE(f.ended->size(), 1);
    }

    void theVersionInUseChosenAgainOnlyHandsOver() {
        Fixture f;
        const QString p = confirmProgramOnV1(f);
        const QByteArray copy = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        f.choose(QStringLiteral("V1"));

        f.validate();

        QCOMPARE(bytesOf(p + QStringLiteral("/arduino-cli.yaml")), copy);
        QCOMPARE(bytesOf(f.yamlFile), copy);
        QCOMPARE(backupsIn(p), QStringList());
        checkStartedOnceOn(f, native(p + QStringLiteral("/Docs/Prog1_v3")));
        QCOMPARE(f.ended->size(), 1);
    }

    // Refused before anything is made: the whole world stays as it was byte for byte,
    // and once the cause is corrected the same window moves the program.
    void refusedMoveChangesNothing_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("no configuration copy")
            << "nocopy"
            << "Erreur : pas de copie de configuration « <copy> » dans ce "
               "programme, répondre Oui pour l'ouvrir";
        QTest::newRow("copy the rewrite cannot read")
            << "unreadable"
            << "Erreur : configuration du programme inutilisable « <copy> » : "
               "entrée « directories » absente de la configuration";
        QTest::newRow("IDE running") << "running"
                                     << "Erreur : l'IDE Arduino est déjà ouvert, le fermer puis "
                                        "recommencer";
        QTest::newRow("executable moved") << "exe"
                                          << "Erreur : exécutable de l'IDE « <exe> » : introuvable";
        QTest::newRow("new version that exists") << "existing"
                                                 << "La version de carte V2 existe déjà !";
    }
    void refusedMoveChangesNothing() {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        Fixture f;
        const QString p = confirmProgramOnV1(f);
        const QString copyFile = p + QStringLiteral("/arduino-cli.yaml");
        const QByteArray good = bytesOf(copyFile);
        const std::string goodExe = f.param.PathExe;
        const QString badExe = f.world.path(QStringLiteral("ide/absent"));
        if (cause == QLatin1String("nocopy"))
            QFile::remove(copyFile);
        if (cause == QLatin1String("unreadable"))
            f.world.makeFile(QStringLiteral("Applis/Prog1/arduino-cli.yaml"), "locale: fr\n");
        if (cause == QLatin1String("exe"))
            f.w->state().PathExe = badExe.toStdString();
        // The fake IDE, started from the configured path and left open.
        QProcess ide;
        if (cause == QLatin1String("running")) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORVELIN_FAKE_IDE_STAY"), QStringLiteral("60"));
            env.insert(QStringLiteral("ORVELIN_FAKE_IDE_RECORD"),
                       f.world.path(QStringLiteral("open-ide")));
            ide.setProcessEnvironment(env);
            ide.start(QString::fromStdString(goodExe), {});
            QVERIFY(ide.waitForStarted());
        }
        if (cause == QLatin1String("existing")) {
            f.choose(QStringLiteral("AUTRE CARTE"));
            f.typeNewBoard(QStringLiteral("V2"));
        } else {
            f.choose(QStringLiteral("V2"));
        }
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin", "open-ide"});

        f.validate();

        QCOMPARE(f.messereur(), message.replace(QStringLiteral("<copy>"), shown(copyFile))
                                    .replace(QStringLiteral("<exe>"), shown(badExe)));
        checkStillOpen(f);
        const auto after = test::treeSnapshot(f.world.root(), {"fakebin", "open-ide"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        QCOMPARE(f.world.ideRuns().size(), 0);

        // Corrected: the same window moves the program; its start is the only one.
        if (cause == QLatin1String("nocopy") || cause == QLatin1String("unreadable"))
            f.world.makeFile(QStringLiteral("Applis/Prog1/arduino-cli.yaml"), good);
        ide.kill();
        ide.waitForFinished();
        f.w->state().PathExe = goodExe;
        if (cause == QLatin1String("existing"))
            f.choose(QStringLiteral("V2"));
        f.validate();
        checkMoved(f, p, f.cartes + QStringLiteral("/V2"), good);
        QCOMPARE(f.ended->size(), 1);
    }

    // A write cut short after the copy's earlier bytes were kept and a new version's
    // folder made: both are taken back, and the same choice goes through at once.
    void lateMoveFailureIsUndone() {
#ifdef _WIN32
        // Windows has no per-process file-size limit to cut a write short: each change of
        // the move is refused in turn instead, then the move goes through.
        Fixture f;
        const QString p = confirmProgramOnV1(f);
        const QByteArray copy = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        f.typeNewBoard(QStringLiteral("Version_de_carte_2"));
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin"});
        int refused = 0;
        for (int n = 1; n < 100; ++n) {
            faultinjection::failChange(n);
            f.validate();
            const bool reached = faultinjection::changesCounted() >= n;
            faultinjection::failChange(0);
            if (!reached)
                break;
            ++refused;
            QVERIFY2(f.messereur().startsWith(QStringLiteral("Erreur : ")),
                     qPrintable(QString::number(n) + QStringLiteral(": ") + f.messereur()));
            QVERIFY2(f.messereur().endsWith(QStringLiteral(" ; changement de version annulé")),
                     qPrintable(QString::number(n) + QStringLiteral(": ") + f.messereur()));
            // Whichever change failed, the path it names has one separator throughout.
            QVERIFY2(!f.messereur().contains(QLatin1Char('/')),
                     qPrintable(QString::number(n) + QStringLiteral(": ") + f.messereur()));
            checkStillOpen(f);
            const auto after = test::treeSnapshot(f.world.root(), {"fakebin"});
            QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
            QCOMPARE(f.world.ideRuns().size(), 0);
        }
        QVERIFY(refused > 1);
        checkMoved(f, p, f.cartes + QStringLiteral("/Version_de_carte_2"), copy);
#else
        Fixture f;
        const QString p = confirmProgramOnV1(f);
        const QByteArray copy = bytesOf(p + QStringLiteral("/arduino-cli.yaml"));
        f.choose(QStringLiteral("AUTRE CARTE"));
        // A longer folder name than V1: the rewritten copy outgrows the limit below,
        // which its earlier bytes fit.
        f.typeNewBoard(QStringLiteral("Version_de_carte_2"));
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin"});
        {
            test::FileSizeLimit limit(copy.size() + 8);
            f.validate();
        }
        QVERIFY2(f.messereur().startsWith(QStringLiteral("Erreur : ")), qPrintable(f.messereur()));
        QVERIFY2(f.messereur().endsWith(QStringLiteral(" ; changement de version annulé")),
                 qPrintable(f.messereur()));
        checkStillOpen(f);
        const auto after = test::treeSnapshot(f.world.root(), {"fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        QCOMPARE(f.world.ideRuns().size(), 0);

        f.validate();
        checkMoved(f, p, f.cartes + QStringLiteral("/Version_de_carte_2"), copy);
#endif
    }

    void alertWindowLooksAsDesigned() {
        AlertWindow alert;
        QCOMPARE(alert.windowTitle(), QStringLiteral("===>  MESSAGE IMPORTANT <==="));
        QVERIFY(!alert.isVisible());
        QVERIFY(!alert.parentWidget());
        QCOMPARE(alert.Messalert->text(), QStringLiteral("Mettre à jour la carte : "));
        alert.showAlert(QStringLiteral("ESP32_v3"));
        QVERIFY(QTest::qWaitForWindowExposed(&alert));
        QCOMPARE(alert.size(), QSize(800, 200));
        QVERIFY(alert.minimumSize() != alert.maximumSize());
        QCOMPARE(alert.palette().color(QPalette::Window), QColor(QStringLiteral("red")));
        QLabel* m = alert.Messalert;
        QCOMPARE(m->text(), QStringLiteral("Mettre à jour la carte : ESP32_v3"));
        QCOMPARE(m->font().family(), QStringLiteral("Arial"));
        QCOMPARE(m->font().pointSize(), 20);
        QVERIFY(m->font().bold());
        QCOMPARE(m->palette().color(QPalette::WindowText), QColor(QStringLiteral("darkred")));
        QCOMPARE(m->palette().color(QPalette::Window), QColor(QStringLiteral("white")));
        QVERIFY(m->autoFillBackground());
        QCOMPARE(m->y(), 80);
        QVERIFY(qAbs(m->x() + m->width() / 2 - alert.width() / 2) <= 1);
        alert.resize(900, 300);
        QCOMPARE(m->y(), 80);
        QVERIFY(qAbs(m->x() + m->width() / 2 - alert.width() / 2) <= 1);
        QCOMPARE(alert.minimumSizeHint().height(), 80 + m->sizeHint().height() + 80);
    }

    void alertPauseIsFourSeconds() {
        TestWorld world;
        FormMain main(TestWorld::defaultStartupValues());
        QCOMPARE(main.alertPause(), std::chrono::milliseconds(4000));
    }
};

QTEST_MAIN(TestCreate)
#include "tst_create.moc"
