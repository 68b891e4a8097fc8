// The window on Windows (built with the Windows Qt, run under Wine on the offscreen
// platform), walked as a Windows user does: first use with the IDE's path pasted from a
// shortcut's "Cible" (quotes and backslashes), a creation that starts the stand-in IDE
// (tests/windows/fakes/orvelin_recording_ide.cpp) on the sketch folder and publishes the
// program's copy over the IDE's file, a reopening, and the refusals. Every path has a
// drive, spaces and accents (the test world's folder is named so on Windows).

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <windows.h>

#include <algorithm>
#include <memory>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// The IDE's configuration as a Windows IDE writes it.
const QByteArray kIdeConfig = "directories:\r\n"
                              "  data: C:\\Users\\Nadia\\AppData\\Local\\Arduino15\r\n"
                              "  user: C:\\Users\\Nadia\\Documents\\Arduino\r\n"
                              "locale: fr\r\n";

} // namespace

class TestWindowsWalk : public QObject {
    Q_OBJECT

private:
    // One world per test: board versions ESP32_v3 and Uno, an applications folder, the
    // IDE's folder and configuration, and the stand-in IDE as its executable.
    struct Fixture {
        TestWorld world;
        QString cartes, applis, ideFolder, yamlFile, ideExe;
        QPointer<FormMain> w;
        std::unique_ptr<QSignalSpy> ended;

        Fixture() {
            cartes = world.makeDir(QStringLiteral("Cartes Arduino"));
            world.makeDir(QStringLiteral("Cartes Arduino/ESP32_v3"));
            world.makeDir(QStringLiteral("Cartes Arduino/Uno"));
            applis = world.makeDir(QStringLiteral("Mes programmes"));
            ideFolder = world.makeDir(QStringLiteral("Préférences IDE"));
            yamlFile =
                world.makeFile(QStringLiteral("Préférences IDE/arduino-cli.yaml"), kIdeConfig);
            ideExe = world.useFakeIde(yamlFile);
        }

        // The settings a finished first use saves.
        Param param() const {
            Param p;
            p.PathExe = ideExe.toStdString();
            p.CartesPath = cartes.toStdString();
            p.YamlPath = ideFolder.toStdString();
            p.YamlFile = yamlFile.toStdString();
            p.RepertApplis = applis.toStdString();
            return p;
        }

        void start() {
            Session& session = world.startSession();
            w = world.window();
            ended = std::make_unique<QSignalSpy>(&session, &Session::finished);
        }
        // Returning mode: the saved settings, OK, then the name.
        void startWithSettings() {
            world.writeParam(param());
            start();
            QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        }

        // Typed or pasted (QTest types ASCII only).
        void confirmName(const QString& name) {
            control<QLineEdit>(w, "TextBox1")->setText(name);
            QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
        }
        // Picks an entry of the drop-down list as a user does: open it, pick the row.
        void choose(const QString& entry) {
            test::chooseInList(control<QComboBox>(w, "ComboBox"), entry);
        }
        void validate() {
            QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
        }
        QStringList applisEntries() const {
            return QDir(applis).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        }
    };

    // The IDE was started once, on sketchFolder (backslashes, as Windows writes it), and
    // found the configuration `config` at its place.
    static void checkStartedOnceOn(Fixture& f, const QString& sketchFolder,
                                   const QByteArray& config) {
        QTRY_COMPARE_WITH_TIMEOUT(f.world.ideRuns().size(), 1, 20000);
        QCOMPARE(f.world.startsEnded(QStringLiteral("arduino-ide")), QString());
        const QList<test::FakeIdeRun> runs = f.world.ideRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().args, QStringList{sketchFolder});
        QVERIFY(runs.first().sawConfig);
        QCOMPARE(runs.first().config, config);
    }

    // Everything a creation of `name` on board `board` leaves.
    static void checkCreated(Fixture& f, const QString& name, const QString& board) {
        const QString p = native(f.applis + QLatin1Char('/') + name);
        const QString sketch = p + QStringLiteral("\\Docs\\") + name + QStringLiteral("_v1");
        const QByteArray ino =
            bytesOf(sketch + QLatin1Char('\\') + name + QStringLiteral("_v1.ino"));
        QVERIFY2(ino.startsWith(("//" + name + "_v1.ino\r\n// Ecrit le ").toUtf8()),
                 ino.constData());
        QVERIFY2(ino.contains((" pour carte " + board + "\r\n").toUtf8()), ino.constData());

        // The program's copy: data and user on Windows paths, every other entry kept; it is
        // the IDE's configuration now.
        const QByteArray copy = bytesOf(p + QStringLiteral("\\arduino-cli.yaml"));
        QCOMPARE(directoriesEntry(copy, QStringLiteral("data")),
                 native(f.cartes + QLatin1Char('/') + board));
        QCOMPARE(directoriesEntry(copy, QStringLiteral("user")), p);
        QVERIFY2(copy.contains("locale: fr\r\n"), copy.constData());
        QCOMPARE(bytesOf(f.yamlFile), copy);

        // The folder carries the tool's icon: desktop.ini names the copy of the icon kept
        // in %LOCALAPPDATA%\Tovique.
        const QString icon = f.world.localAppData() + QStringLiteral("/Tovique/Tovique.ico");
        QCOMPARE(bytesOf(icon), bytesOf(test::binDir() + QStringLiteral("/Tovique.ico")));
        const QByteArray ini = bytesOf(p + QStringLiteral("\\desktop.ini"));
        const QString iniText =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(ini.constData()), ini.size() / 2);
        QVERIFY2(iniText.contains(native(icon), Qt::CaseInsensitive), qPrintable(iniText));
        const DWORD attributes = GetFileAttributesW(
            reinterpret_cast<const wchar_t*>((p + QStringLiteral("\\desktop.ini")).utf16()));
        QVERIFY(attributes != INVALID_FILE_ATTRIBUTES);
        QVERIFY(attributes & FILE_ATTRIBUTE_HIDDEN);
        // Read back as Explorer reads it (the profile functions take it as UTF-16 only
        // after its byte-order mark), in a folder marked system, which Explorer needs.
        wchar_t resource[MAX_PATH * 2] = {};
        GetPrivateProfileStringW(
            L".ShellClassInfo", L"IconResource", L"", resource, MAX_PATH * 2,
            reinterpret_cast<const wchar_t*>((p + QStringLiteral("\\desktop.ini")).utf16()));
        const QString read = QString::fromWCharArray(resource);
        QVERIFY2(read.compare(native(icon) + QStringLiteral(",0"), Qt::CaseInsensitive) == 0,
                 qPrintable(read));
        QVERIFY(GetFileAttributesW(reinterpret_cast<const wchar_t*>(p.utf16())) &
                FILE_ATTRIBUTE_SYSTEM);

        checkStartedOnceOn(f, sketch, copy);
    }

    static void checkIdeNotStarted(Fixture& f) {
        const QString found = f.world.startedOnlyAtBarrier(QStringLiteral("arduino-ide"));
        QVERIFY2(found.isEmpty(), qPrintable(found));
    }

private slots:
    // No Fiparam.json: the first-use questions, answered as on Windows; the settings are
    // saved, and the same window goes on to create a program.
    void firstUseThenACreation() {
        Fixture f;
        f.start();
        FormMain* w = f.w;
        QCOMPARE(w->windowTitle(),
                 QStringLiteral("Orvelin : Création ou modification d'un programme Arduino"));
        QVERIFY(control<QLineEdit>(w, "TBExeArd")->isVisible());

        // The "Cible" of the IDE's shortcut, pasted as Windows gives it.
        control<QLineEdit>(w, "TBExeArd")
            ->setText(QLatin1Char('"') + native(f.ideExe) + QLatin1Char('"'));
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK9"), Qt::LeftButton);
        QCOMPARE(QString::fromStdString(w->state().PathExe), f.ideExe);

        // The configuration file through the real chooser, in French from the texts the
        // executable carries.
        w->setChoosers(std::make_unique<DialogChoosers>());
        QString title;
        QStringList buttons;
        test::FileDialogAnswer answering([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setText(native(f.yamlFile));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(control<QPushButton>(w, "BoutYaml"), Qt::LeftButton);
        const QString failure = answering.outcome();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(title, QStringLiteral("Ouvrir"));
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(buttons, (QStringList{QStringLiteral("&Ouvrir"), QStringLiteral("Annuler")}));
        QCOMPARE(QString::fromStdString(w->state().YamlFile), f.yamlFile);

        auto scripted = std::make_unique<test::ScriptedChoosers>();
        scripted->folders = {f.cartes, f.applis};
        w->setChoosers(std::move(scripted));
        QTest::mouseClick(control<QPushButton>(w, "BoutParam"), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>(w, "ButtonSelect"), Qt::LeftButton);
        QVERIFY(control<QPushButton>(w, "ButtonOK0")->isVisible());
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);

        QFile saved(f.world.paramFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(saved.readAll()).object();
        QCOMPARE(json.value("PathExe").toString(), f.ideExe);
        QCOMPARE(json.value("YamlFile").toString(), f.yamlFile);
        QCOMPARE(json.value("CartesPath").toString(), f.cartes);
        QCOMPARE(json.value("RepertApplis").toString(), f.applis);

        const QString name = QStringLiteral("Détecteur_été");
        f.confirmName(name);
        QCOMPARE(control<QLabel>(w, "MessModif")->text(),
                 QStringLiteral("Ceci est un nouveau programme"));
        CHECK(f.choose(QStringLiteral("ESP32_v3")));
        f.validate();

        QCOMPARE(f.applisEntries(), QStringList{name});
        CHECK(checkCreated(f, name, QStringLiteral("ESP32_v3")));
        QTRY_VERIFY(!f.w);
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->first().first().toInt(), 0);
    }

    // A program made earlier: "Oui" publishes its copy again and keeps what the IDE's
    // file held (a configuration of no program) beside it.
    void reopening() {
        Fixture f;
        f.startWithSettings();
        const QString name = QStringLiteral("Clignotant");
        f.confirmName(name);
        CHECK(f.choose(QStringLiteral("Uno")));
        f.validate();
        const QString p = native(f.applis + QLatin1Char('/') + name);
        CHECK(checkStartedOnceOn(f, p + QStringLiteral("\\Docs\\Clignotant_v1"),
                                 bytesOf(p + QStringLiteral("\\arduino-cli.yaml"))));
        QTRY_VERIFY(!f.w);
        const QByteArray copy = bytesOf(p + QStringLiteral("\\arduino-cli.yaml"));

        // The creation's start is checked: the reopening's records begin afresh.
        QVERIFY(QFile::remove(f.world.path(QStringLiteral("ide-record"))));
        // Meanwhile the IDE's file was replaced by one of no program.
        f.world.makeFile(QStringLiteral("Préférences IDE/arduino-cli.yaml"), kIdeConfig);
        f.startWithSettings();
        f.confirmName(name);
        QCOMPARE(control<QLabel>(f.w, "MessModif")->text(),
                 QStringLiteral("Ce programme existe déjà, voulez-vous le modifier ?"));
        QVERIFY(control<QRadioButton>(f.w, "RadioBout1")->isVisible());
        QTest::mouseClick(control<QRadioButton>(f.w, "RadioBout1"), Qt::LeftButton);

        QTRY_VERIFY(!f.w);
        QCOMPARE(f.ended->size(), 1);
        QCOMPARE(f.ended->first().first().toInt(), 0);
        QCOMPARE(bytesOf(f.yamlFile), copy);
        const QStringList kept =
            QDir(f.ideFolder)
                .entryList({QStringLiteral("arduino-cli.yaml.sauvegarde-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(bytesOf(f.ideFolder + QLatin1Char('/') + kept.first()), kIdeConfig);
        // A reopening starts no IDE: the folder is shown instead.
        CHECK(checkIdeNotStarted(f));
    }

    // Names Windows cannot hold, or that leave the applications folder, are refused at
    // "OK": nothing is made and nothing started.
    void refusedNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("colon") << "Prog:1"
                               << "Nom de programme invalide : caractère « : » interdit";
        QTest::newRow("question mark") << "Prog?"
                                       << "Nom de programme invalide : caractère « ? » interdit";
        QTest::newRow("drive") << "D:\\Programmes\\Prog"
                               << "Nom de programme invalide : lecteur « D: »";
        QTest::newRow("network path") << "\\\\serveur\\partage\\Prog"
                                      << "Nom de programme invalide : chemin absolu";
        QTest::newRow("going up") << "..\\Evasion"
                                  << "Nom de programme invalide : dossier « .. » interdit";
        QTest::newRow("device name")
            << "AUX.ino"
            << "Nom de programme invalide : « AUX.ino » est un nom réservé de Windows";
        QTest::newRow("trailing dot")
            << "Prog."
            << "Nom de programme invalide : « Prog. » finit par un point ou une espace";
    }
    void refusedNames() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        f.startWithSettings();
        f.confirmName(typed);
        QCOMPARE(control<QLabel>(f.w, "MessModif")->text(), message);
        QVERIFY(!control<QComboBox>(f.w, "ComboBox")->isVisible());
        QVERIFY(f.applisEntries().isEmpty());
        QCOMPARE(bytesOf(f.yamlFile), kIdeConfig);
        CHECK(checkIdeNotStarted(f));
    }

    // "Valider" refused before anything is made: the whole world stays as it was, the IDE
    // is not started, and the corrected choice goes through.
    void refusedValidation_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("IDE executable missing") << "exe";
        QTest::newRow("IDE running") << "running";
    }
    void refusedValidation() {
        QFETCH(QString, cause);
        Fixture f;
        QProcess ide;
        const QString missing = QStringLiteral("C:/Program Files/Arduino IDE été/Arduino IDE.exe");
        QString message;
        if (cause == QLatin1String("exe")) {
            Param p = f.param();
            p.PathExe = missing.toStdString();
            f.world.writeParam(p);
            f.start();
            QTest::mouseClick(control<QPushButton>(f.w, "ButtonOK0"), Qt::LeftButton);
            // Saved in "/"-form, shown in Windows' own.
            message = QStringLiteral("Erreur : exécutable de l'IDE « C:\\Program Files\\Arduino "
                                     "IDE été\\Arduino IDE.exe » : introuvable");
        } else {
            // The stand-in IDE, started from the configured path and left open.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORVELIN_FAKE_IDE_STAY"), QStringLiteral("60"));
            env.insert(QStringLiteral("ORVELIN_FAKE_IDE_RECORD"),
                       f.world.path(QStringLiteral("open-ide")));
            ide.setProcessEnvironment(env);
            ide.start(f.ideExe, {});
            QVERIFY(ide.waitForStarted());
            QTRY_VERIFY(QFile::exists(f.world.path(QStringLiteral("open-ide"))));
            f.startWithSettings();
            message = QStringLiteral(
                "Erreur : l'IDE Arduino est déjà ouvert, le fermer puis recommencer");
        }
        f.confirmName(QStringLiteral("Mon programme"));
        CHECK(f.choose(QStringLiteral("AUTRE CARTE")));
        control<QLineEdit>(f.w, "TextBox")->setText(QStringLiteral("Méga 2560"));
        const auto before = test::treeSnapshot(f.world.root(), {"fakebin", "open-ide"});

        f.validate();

        QCOMPARE(control<QLabel>(f.w, "Messereur")->text(), message);
        QVERIFY(f.w->isVisible());
        QCOMPARE(f.ended->size(), 0);
        const auto after = test::treeSnapshot(f.world.root(), {"fakebin", "open-ide"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        QCOMPARE(f.world.ideRuns().size(), 0);

        // Corrected, the same choices go through; that start is the only one.
        if (cause == QLatin1String("exe")) {
            f.w->state().PathExe = f.ideExe.toStdString();
        } else {
            ide.kill();
            QVERIFY(ide.waitForFinished());
        }
        f.validate();
        QTRY_VERIFY(!f.w);
        QVERIFY(QFileInfo(f.cartes + QStringLiteral("/Méga2560")).isDir());
        CHECK(checkCreated(f, QStringLiteral("Monprogramme"), QStringLiteral("Méga2560")));
    }
};

QTEST_MAIN(TestWindowsWalk)
#include "tst_windows_walk.moc"
