// Reopening an existing program: the Oui / Non answer to "Ce programme existe déjà",
// with a real recording "xdg-open" first on PATH.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"
#include "workspace/platform/OpenPath.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

const QByteArray kIdeConfig = "directories:\n  data: /ide/data\n  user: /ide/user\n";
const QString kNonMessage =
    QStringLiteral("Choisir dans ce cas un autre nom pour cette application");

QString joined(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

// A path as the window and the trace lines show it: with the system's own separator
// throughout ("\" on Windows).
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A program's own configuration as the tool writes it: `user` names its folder.
QByteArray programConfig(const QString& appli) {
    return "directories:\n  data: /cartes/v1\n  user: " + appli.toUtf8() + "\n";
}

// A copy whose `user` the tool set back on its program folder: written in the system's
// own form, the path native and the lines ended with CR LF on Windows.
QByteArray repairedConfig(const QString& appli) {
#ifdef _WIN32
    return "directories:\r\n  data: /cartes/v1\r\n  user: " +
           QDir::toNativeSeparators(appli).toUtf8() + "\r\n";
#else
    return programConfig(appli);
#endif
}

} // namespace

class TestReopen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestWorld> world;
    QPointer<FormMain> window;
    std::unique_ptr<QSignalSpy> ended;
    QString ideDir, ideFile, applis;

    // A running session whose IDE keeps its configuration in root/ide, with the
    // applications folder root/<applisName>.
    void startWith(const QString& applisName = QStringLiteral("applis")) {
        ideDir = world->makeDir(QStringLiteral("ide"));
        ideFile = world->makeFile(QStringLiteral("ide/arduino-cli.yaml"), kIdeConfig);
        applis = world->makeDir(applisName);
        Param param;
        param.PathExe =
            world->path(QStringLiteral("fakebin/arduino-ide" ORVELIN_EXE_SUFFIX)).toStdString();
        param.CartesPath = world->makeDir(QStringLiteral("cartes")).toStdString();
        param.YamlPath = ideDir.toStdString();
        param.YamlFile = ideFile.toStdString();
        param.RepertApplis = applis.toStdString();
        world->writeParam(param);
        world->startSession();
        window = world->window();
        QVERIFY(window);
        ended = std::make_unique<QSignalSpy>(world->session(), &Session::finished);
    }

    // The state a confirmed name leaves behind, and the question with its two buttons.
    void askFor(const QString& name) {
        AppState& s = window->state();
        s.YamlPath = ideDir.toStdString();
        s.YamlFile = ideFile.toStdString();
        s.YamlName = "arduino-cli.yaml";
        s.RepertApplis = applis.toStdString();
        s.NomProg = name.toStdString();
        const QString appli = joined(applis, name);
        s.AppliPath = appli.toStdString();
        s.YamlLocal = joined(appli, QStringLiteral("arduino-cli.yaml")).toStdString();
        s.ProgPath = joined(appli, QStringLiteral("Docs")).toStdString();
        s.InoPath = joined(appli, QStringLiteral("Docs/%1_v1").arg(name)).toStdString();
        s.ArduiName = joined(appli, QStringLiteral("Docs/%1_v1/%1_v1.ino").arg(name)).toStdString();
        window->setText(control<QLabel>(window, "MessModif"),
                        QStringLiteral("Ce programme existe déjà, voulez-vous le modifier ?"));
        window->visible(control<QLabel>(window, "MessModif"));
        window->visible(control<QRadioButton>(window, "RadioBout1"));
        window->visible(control<QRadioButton>(window, "RadioBout2"));
    }

    // A program as the tool makes it: its folder, Docs, and its own configuration.
    QString makeProgram(const QString& name) {
        const QString appli = joined(applis, name);
        QDir().mkpath(joined(appli, QStringLiteral("Docs/%1_v1").arg(name)));
        QFile f(joined(appli, QStringLiteral("arduino-cli.yaml")));
        const QByteArray config = programConfig(appli);
        if (!f.open(QIODevice::WriteOnly) || f.write(config) != config.size())
            qFatal("cannot write the program's configuration");
        return appli;
    }

    void clickOui() {
        QTest::mouseClick(control<QRadioButton>(window, "RadioBout1"), Qt::LeftButton);
    }
    void clickNon() {
        QTest::mouseClick(control<QRadioButton>(window, "RadioBout2"), Qt::LeftButton);
    }

    // The run ended with status 0 and the window went.
    void verifyRunEnded() {
        QTRY_VERIFY(window.isNull());
        QCOMPARE(ended->size(), 1);
        QCOMPARE(ended->at(0).at(0).toInt(), 0);
    }

    // The window is still open and says why the answer failed.
    void verifyStillOpenWith(const QString& start) {
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY2(test::fullTextOf(control<QLabel>(window, "Messereur")).startsWith(start),
                 qPrintable(test::fullTextOf(control<QLabel>(window, "Messereur"))));
        QVERIFY(control<QLabel>(window, "Messereur")->isVisible());
        QCOMPARE(ended->size(), 0);
    }

    // The file manager was started once, on path. After a refused answer, the start of
    // the corrected one is the barrier: a start the refusal made would show beside it.
    void verifyXdgOpenCalledWith(const QString& path) {
#ifdef _WIN32
        // Windows shows the folder through its shell (Explorer), which has no stand-in.
        Q_UNUSED(path);
        return;
#endif
        QTRY_COMPARE(world->callsOf(QStringLiteral("xdg-open")).size(), 1);
        QCOMPARE(world->startsEnded(QStringLiteral("xdg-open")), QString());
        QCOMPARE(world->callsOf(QStringLiteral("xdg-open")), QList<QStringList>{{path}});
    }

private slots:
    void init() {
        world = std::make_unique<TestWorld>();
        world->addRecordingTool(QStringLiteral("xdg-open"));
    }

    void cleanup() {
        ended.reset();
        world.reset();
    }

    void ouiForAProgramPublishesItsConfigurationAndOpensDocs() {
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        askFor(QStringLiteral("Test1"));

        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
        QCOMPARE(bytesOf(joined(appli, QStringLiteral("arduino-cli.yaml"))), programConfig(appli));
        CHECK(verifyXdgOpenCalledWith(joined(appli, QStringLiteral("Docs"))));
    }

    void ouiWhileTheIdeRunsPublishesNothing() {
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        // A real program stands for the IDE, started from the configured PathExe.
        const QString ide = world->path(QStringLiteral("fakebin/arduino-ide" ORVELIN_EXE_SUFFIX));
        QProcess running;
#ifdef _WIN32
        // The stand-in IDE, left open.
        QVERIFY(QFile::copy(test::fakeIdePath(), ide));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELIN_FAKE_IDE_STAY"), QStringLiteral("60"));
        running.setProcessEnvironment(env);
        running.start(ide, {});
#else
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), ide));
        QVERIFY(QFile::setPermissions(ide, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        running.start(ide, {QStringLiteral("60")});
#endif
        QVERIFY(running.waitForStarted());
        askFor(QStringLiteral("Test1"));

        clickOui();

        CHECK(verifyStillOpenWith(
            QStringLiteral("Erreur : l'IDE Arduino est déjà ouvert, le fermer puis recommencer")));
        QCOMPARE(bytesOf(ideFile), kIdeConfig);
        QCOMPARE(world->callsOf(QStringLiteral("xdg-open")).size(), 0);

        // Once the IDE is closed, the same answer goes through.
        running.kill();
        running.waitForFinished();
        clickOui();
        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
        CHECK(verifyXdgOpenCalledWith(joined(appli, QStringLiteral("Docs"))));
    }

    void ouiForABareFolderOpensTheFolderAndLeavesTheIdeAlone() {
        CHECK(startWith());
        const QString appli = world->makeDir(QStringLiteral("applis/Vieux1"));
        askFor(QStringLiteral("Vieux1"));
        window->setText(control<QLabel>(window, "Messereur"),
                        QStringLiteral("La version de carte V2 existe déjà !"));

        clickOui();

        // The earlier message goes as soon as a button is chosen (the window itself goes
        // once the event loop runs again).
        QVERIFY(window);
        QCOMPARE(control<QLabel>(window, "Messereur")->text(), QString());
        CHECK(verifyRunEnded());
        CHECK(verifyXdgOpenCalledWith(appli));
        QCOMPARE(bytesOf(ideFile), kIdeConfig);
    }

    void nonAsksForAnotherNameAndOuiStillWorksAfterIt() {
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        askFor(QStringLiteral("Test1"));
        control<QLineEdit>(window, "TextBox1")->setText(QStringLiteral("Test1"));
        window->setText(control<QLabel>(window, "Messereur"),
                        QStringLiteral("Saisir le nom et numéro de version de la carte"));

        clickNon();

        QCOMPARE(window->varbout(), QStringLiteral("N"));
        QCOMPARE(control<QLabel>(window, "Messereur")->text(), kNonMessage);
        QCOMPARE(control<QLabel>(window, "Messereur")->pos(), QPoint(150, 500));
        QVERIFY(window->isVisible());
        QCOMPARE(control<QLineEdit>(window, "TextBox1")->text(), QStringLiteral("Test1"));
        QCOMPARE(ended->size(), 0);
        QCOMPARE(bytesOf(ideFile), kIdeConfig);

        // Non again calls the handler again, and says the same.
        window->setText(control<QLabel>(window, "Messereur"), QStringLiteral("autre chose"));
        clickNon();
        QCOMPARE(control<QLabel>(window, "Messereur")->text(), kNonMessage);

        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
        CHECK(verifyXdgOpenCalledWith(joined(appli, QStringLiteral("Docs"))));
    }

    // Spaces are kept in the applications folder; the program folder's own name holds
    // what a command interpreter would act on. xdg-open must get the path as it is.
    void ouiHandsAnOddPathToXdgOpenAsOneArgument_data() {
        QTest::addColumn<QString>("applisName");
        QTest::addColumn<QString>("name");
        QTest::newRow("spaces") << QStringLiteral("Mes applis Arduino") << QStringLiteral("Prog_1");
        QTest::newRow("quotes") << QStringLiteral("applis") << QStringLiteral("Prog'1\"2");
        QTest::newRow("semicolon")
            << QStringLiteral("applis") << QStringLiteral("Prog;touch${IFS}PWNED");
        QTest::newRow("substitution")
            << QStringLiteral("applis") << QStringLiteral("Prog$(touch${IFS}PWNED)");
        QTest::newRow("backquotes")
            << QStringLiteral("applis") << QStringLiteral("Prog`touch${IFS}PWNED`");
        QTest::newRow("everything") << QStringLiteral("Mes applis; $(touch PWNED)")
                                    << QStringLiteral("Été_'\"&|<>*?`touch${IFS}PWNED`");
    }

    void ouiHandsAnOddPathToXdgOpenAsOneArgument() {
#ifdef _WIN32
        QSKIP("xdg-open is Linux's; Windows shows the folder through its shell");
#endif
        QFETCH(QString, applisName);
        QFETCH(QString, name);
        CHECK(startWith(applisName));
        const QString appli = world->makeDir(applisName + QLatin1Char('/') + name);
        QVERIFY(QFileInfo(appli).isDir());
        askFor(name);

        clickOui();

        CHECK(verifyRunEnded());
        CHECK(verifyXdgOpenCalledWith(appli));
        for (const QString& folder : {world->root(), world->work(), world->fakeBin()})
            QVERIFY2(!QFileInfo::exists(joined(folder, QStringLiteral("PWNED"))),
                     qPrintable(folder));
    }

    void ouiWithThePublishFailingKeepsTheWindowOpen_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("IDE folder gone") << QStringLiteral("gone");
        QTest::newRow("a file stands for the IDE folder") << QStringLiteral("file");
    }

    void ouiWithThePublishFailingKeepsTheWindowOpen() {
        QFETCH(QString, what);
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        askFor(QStringLiteral("Test1"));
        QVERIFY(QDir(ideDir).removeRecursively());
        if (what == QStringLiteral("file"))
            world->makeFile(QStringLiteral("ide"), "not a folder");

        clickOui();

        CHECK(verifyStillOpenWith(QStringLiteral("Erreur : ")));
        QVERIFY(world->callsOf(QStringLiteral("xdg-open")).isEmpty());

        // Once the IDE's folder is back, the same answer goes through.
        QFile::remove(ideDir);
        world->makeFile(QStringLiteral("ide/arduino-cli.yaml"), kIdeConfig);
        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
        CHECK(verifyXdgOpenCalledWith(joined(appli, QStringLiteral("Docs"))));
    }

    void ouiWithoutAFileManagerKeepsTheWindowOpenAfterPublishing() {
#ifdef _WIN32
        QSKIP("the file manager is looked for on PATH on Linux only");
#endif
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        askFor(QStringLiteral("Test1"));
        qputenv("PATH", QFile::encodeName(world->path(QStringLiteral("empty-bin"))));

        clickOui();

        CHECK(verifyStillOpenWith(QStringLiteral("Erreur : impossible de lancer « xdg-open »")));
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
    }

    void ouiForANameThatIsAFileOpensNothing() {
        CHECK(startWith());
        // Anything at the program's place counts as existing, a file too; the default
        // action on a file would open or run it.
        world->makeFile(QStringLiteral("applis/Prog.sh"), "#!/bin/sh\ntouch PWNED\n");
        askFor(QStringLiteral("Prog.sh"));

        clickOui();

        CHECK(verifyStillOpenWith(QStringLiteral("Erreur : ")));
        QVERIFY(control<QLabel>(window, "Messereur")
                    ->text()
                    .contains(QStringLiteral("n'est pas un dossier")));
        QCOMPARE(bytesOf(ideFile), kIdeConfig);
#ifndef _WIN32
        const QString started = world->startedOnlyAtBarrier(QStringLiteral("xdg-open"));
        QVERIFY2(started.isEmpty(), qPrintable(started));
#endif
    }

    // The configuration is published all the same, and the program folder is shown in
    // place of the missing Docs.
    void ouiForAFolderWithoutDocsOpensTheProgramFolder() {
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        QVERIFY(QDir(joined(appli, QStringLiteral("Docs"))).removeRecursively());
        askFor(QStringLiteral("Test1"));

        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
        CHECK(verifyXdgOpenCalledWith(appli));
    }

    // From the saved settings through the name to the answer, on the real controls.
    void nonThenAnotherNameThenOuiFromTheSettings() {
        CHECK(startWith());
        world->makeDir(QStringLiteral("cartes/avr_1.8.6"));
        const QString appli = makeProgram(QStringLiteral("Test1"));
        world->makeDir(QStringLiteral("applis/Test2"));
        QVERIFY(control<QPushButton>(window, "ButtonOK0")->isVisible());
        QTest::mouseClick(control<QPushButton>(window, "ButtonOK0"), Qt::LeftButton);
        QVERIFY(control<QPushButton>(window, "ButtonOK1")->isVisible());

        control<QLineEdit>(window, "TextBox1")->setText(QStringLiteral("Test2"));
        QTest::mouseClick(control<QPushButton>(window, "ButtonOK1"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(window, "MessModif")->text(),
                 QStringLiteral("Ce programme existe déjà, voulez-vous le modifier ?"));
        QVERIFY(control<QRadioButton>(window, "RadioBout2")->isVisible());
        clickNon();
        QCOMPARE(control<QLabel>(window, "Messereur")->text(), kNonMessage);
        QVERIFY(control<QLabel>(window, "Messereur")->isVisible());
        QVERIFY(control<QLineEdit>(window, "TextBox1")->isVisible());
        QVERIFY(control<QPushButton>(window, "ButtonOK1")->isVisible());
        QCOMPARE(ended->size(), 0);

        // Spaces typed in the name go before the folder is looked for.
        control<QLineEdit>(window, "TextBox1")->setText(QStringLiteral("Te st1"));
        QTest::mouseClick(control<QPushButton>(window, "ButtonOK1"), Qt::LeftButton);
        QVERIFY(control<QRadioButton>(window, "RadioBout1")->isVisible());
        QVERIFY(control<QRadioButton>(window, "RadioBout2")->isChecked());
        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(appli));
        CHECK(verifyXdgOpenCalledWith(joined(appli, QStringLiteral("Docs"))));
    }

    // A copy that is no configuration is refused and nothing published; one whose
    // program folder moved is set back on it before it is published.
    void ouiPublishesOnlyAUsableConfiguration() {
        CHECK(startWith());
        const QString appli = makeProgram(QStringLiteral("Test1"));
        world->makeFile(QStringLiteral("applis/Test1/arduino-cli.yaml"),
                        "board_manager:\n  additional_urls: []\n");
        askFor(QStringLiteral("Test1"));
        const auto before = test::treeSnapshot(world->root(), {"fakebin"});

        clickOui();

        CHECK(verifyStillOpenWith(
            QStringLiteral("Erreur : configuration du programme inutilisable « ") +
            shown(joined(appli, QStringLiteral("arduino-cli.yaml"))) +
            QStringLiteral(" » : entrée « directories » absente de la configuration")));
        const auto after = test::treeSnapshot(world->root(), {"fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        QVERIFY(world->callsOf(QStringLiteral("xdg-open")).isEmpty());

        // The program was made under another applications folder, since renamed.
        world->makeFile(QStringLiteral("applis/Test1/arduino-cli.yaml"),
                        "directories:\n  data: /cartes/v1\n  user: /ancien/applis/Test1\n");
        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(joined(appli, QStringLiteral("arduino-cli.yaml"))), repairedConfig(appli));
        QCOMPARE(bytesOf(ideFile), repairedConfig(appli));
        CHECK(verifyXdgOpenCalledWith(joined(appli, QStringLiteral("Docs"))));
    }

    // While the user worked on A, the IDE wrote a changed setting into its own file. Oui
    // on B then keeps that change in A's copy before B's configuration replaces it.
    void ouiOnAnotherProgramKeepsTheIdesChangesInTheFirstOnesCopy() {
        CHECK(startWith());
        const QString a = makeProgram(QStringLiteral("ProgA"));
        const QString b = makeProgram(QStringLiteral("ProgB"));
        const QByteArray changed =
            programConfig(a) + "network:\n  proxy: http://proxy.example:3128\n";
        world->makeFile(QStringLiteral("ide/arduino-cli.yaml"), changed);
        QTest::mouseClick(control<QPushButton>(window, "ButtonOK0"), Qt::LeftButton);
        control<QLineEdit>(window, "TextBox1")->setText(QStringLiteral("ProgB"));
        QTest::mouseClick(control<QPushButton>(window, "ButtonOK1"), Qt::LeftButton);
        QVERIFY(control<QRadioButton>(window, "RadioBout1")->isVisible());
        test::StreamCapture out(1);

        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(joined(a, QStringLiteral("arduino-cli.yaml"))), changed);
        // A's copy as it was before is kept beside it.
        const QStringList kept =
            QDir(a).entryList({QStringLiteral("arduino-cli.yaml.sauvegarde-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytesOf(joined(a, kept.at(0))), programConfig(a));
        QCOMPARE(bytesOf(ideFile), programConfig(b));
        QCOMPARE(bytesOf(joined(b, QStringLiteral("arduino-cli.yaml"))), programConfig(b));
        QCOMPARE(QDir(ideDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("arduino-cli.yaml")});
        // The copy is named with one separator throughout, though its folder comes from
        // the IDE's file in "/"-form on Windows and its name is joined natively.
        QVERIFY2(out.text().contains(QStringLiteral("Configuration de l'IDE reportée dans ") +
                                     shown(joined(a, QStringLiteral("arduino-cli.yaml"))) + '\n'),
                 qPrintable(out.text()));
        CHECK(verifyXdgOpenCalledWith(joined(b, QStringLiteral("Docs"))));
    }

    // The IDE's file is a link to A's copy: publishing B through it would replace A's
    // configuration. "Oui" refuses, names the link and where it leads, and changes
    // nothing; with the IDE's own file back, the same answer goes through.
    void ouiRefusesAnIdeFileLinkedIntoAProgram() {
#ifdef _WIN32
        QSKIP("QFile::link makes a .lnk shortcut on Windows, which is no link to the file "
              "system");
#endif
        CHECK(startWith());
        const QString a = makeProgram(QStringLiteral("ProgA"));
        const QString b = makeProgram(QStringLiteral("ProgB"));
        const QString copyA = joined(a, QStringLiteral("arduino-cli.yaml"));
        QVERIFY(QFile::remove(ideFile));
        QVERIFY(QFile::link(copyA, ideFile));
        askFor(QStringLiteral("ProgB"));
        const auto before = test::treeSnapshot(world->root(), {"fakebin"});

        clickOui();

        CHECK(
            verifyStillOpenWith(QStringLiteral("Erreur : le fichier de configuration de l'IDE « ") +
                                shown(ideFile) + QStringLiteral(" » mène à « ") + shown(copyA) +
                                QStringLiteral(" », dans le répertoire des applications ; ")));
        const auto after = test::treeSnapshot(world->root(), {"fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());

        QVERIFY(QFile::remove(ideFile));
        world->makeFile(QStringLiteral("ide/arduino-cli.yaml"), kIdeConfig);
        clickOui();

        CHECK(verifyRunEnded());
        QCOMPARE(bytesOf(ideFile), programConfig(b));
        QCOMPARE(bytesOf(copyA), programConfig(a));
        CHECK(verifyXdgOpenCalledWith(joined(b, QStringLiteral("Docs"))));
    }

    void openPathKeepsAHyphenPathAPath() {
#ifdef _WIN32
        QSKIP("xdg-open's options are Linux's");
#endif
        world->makeDir(QStringLiteral("work/-Prog"));
        open_path("-Prog");
        QTRY_COMPARE(world->callsOf(QStringLiteral("xdg-open")).size(), 1);
        QCOMPARE(world->callsOf(QStringLiteral("xdg-open")).at(0),
                 QStringList{QStringLiteral("./-Prog")});
    }
};

QTEST_MAIN(TestReopen)
#include "tst_reopen.moc"
