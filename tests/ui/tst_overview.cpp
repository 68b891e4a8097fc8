// The window "Versions de cartes et programmes", opened from its menu entry in a real
// session: the two lists, the sizes filled in by the count's thread, a version put in a
// trash under a temporary XDG_DATA_HOME (on Windows the Recycle Bin, which Wine keeps in
// the XDG_DATA_HOME that run_ui.sh gives it), a version in use refused, the folders shown
// by the "xdg-open" stand-in (on Windows by the shell), and the window closed while sizes
// are being counted.

#include "support/TestSupport.h"
#include "ui/support/WindowTest.h"
#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"
#include "ui/Session.h"
#include "workspace/overview/DiskUsage.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#ifdef _WIN32
#include <QDirIterator>

#include <windows.h>
#endif

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

const QString kEntry = QStringLiteral("Versions de cartes et programmes…");

// A program's copy as the IDE writes it: the system's own paths.
QByteArray copyOn(const QString& data) {
    return "directories:\n  data: " + QDir::toNativeSeparators(data).toUtf8() +
           "\n  user: " + QDir::toNativeSeparators(QStringLiteral("/u")).toUtf8() + "\n";
}

// A board version kept outside the board-versions folder.
#ifdef _WIN32
const QString kOutside = QStringLiteral("D:\\arduino15");
#else
const QString kOutside = QStringLiteral("/opt/arduino15");
#endif

QTreeWidgetItem* rowNamed(QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    return nullptr;
}

// Chooses a row as a click would: it alone is selected.
void choose(QTreeWidget* list, const QString& name) {
    QTreeWidgetItem* item = rowNamed(list, name);
    QVERIFY(item);
    list->setCurrentItem(item);
}

#ifdef _WIN32
// The allocation size of one entry, asked of the system.
qint64 allocationOf(const QString& entry) {
    const QString native = QDir::toNativeSeparators(entry);
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FILE_STANDARD_INFO info{};
    const bool ok = h != INVALID_HANDLE_VALUE &&
                    GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return ok ? info.AllocationSize.QuadPart : -1;
}

// The room a folder takes on disk, as Explorer counts it: the allocation of the folder
// and of every entry under it (the trees here hold no file of two names).
qint64 duBytes(const QString& folder) {
    qint64 total = allocationOf(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        total += allocationOf(it.next());
    return total;
}
#else
// What `du -s -B1` says of a folder.
qint64 duBytes(const QString& folder) {
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), folder});
    du.waitForFinished(60000);
    return QString::fromUtf8(du.readAllStandardOutput())
        .section(QLatin1Char('\t'), 0, 0)
        .toLongLong();
}
#endif

// The folder the trash keeps a version's files in: the freedesktop.org one of
// XDG_DATA_HOME; on Windows under Wine, which keeps its Recycle Bin there, that of the
// Unix side, through the Z: drive ("" when the run gives none).
QString trashFiles(const QString& dataHome) {
#ifdef _WIN32
    Q_UNUSED(dataHome);
    const QString unixSide = qEnvironmentVariable("XDG_DATA_HOME");
    return unixSide.isEmpty() ? QString() : QStringLiteral("Z:") + unixSide + "/Trash/files";
#else
    return dataHome + "/Trash/files";
#endif
}

bool underWine() {
#ifdef _WIN32
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace

class TestOverview : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestWorld> world;
    QPointer<FormMain> window;
    QString cartes, applis, ideFile, dataHome;
    QByteArray oldDataHome;

    // Board versions V1 (AVR; Blink and Robots/Bras use it), V2 (the IDE's), V10 (a
    // program outside); the session started on them.
    void startWith() {
        cartes = world->makeDir(QStringLiteral("Cartes"));
        world->makeFile(
            QStringLiteral("Cartes/V1/packages/arduino/hardware/avr/1.8.6/platform.txt"),
            QByteArray(20000, 'p'));
        world->makeDir(QStringLiteral("Cartes/V2/packages/esp32/hardware/esp32/2.0.17"));
        world->makeFile(QStringLiteral("Cartes/V10/outils/gros.bin"), QByteArray(300000, 'g'));
        applis = world->makeDir(QStringLiteral("Applis"));
        world->makeFile(QStringLiteral("Applis/Blink/arduino-cli.yaml"), copyOn(cartes + "/V1"));
        world->makeFile(QStringLiteral("Applis/Blink/Docs/Blink_v4/Blink_v4.ino"), "//");
        world->makeFile(QStringLiteral("Applis/Robots/Bras/arduino-cli.yaml"),
                        copyOn(cartes + "/V1"));
        world->makeFile(QStringLiteral("Applis/Loin/arduino-cli.yaml"), copyOn(kOutside));
        world->makeDir(QStringLiteral("ide"));
        ideFile = world->makeFile(QStringLiteral("ide/arduino-cli.yaml"), copyOn(cartes + "/V2"));
        Param param;
        param.PathExe = world->path(QStringLiteral("fakebin/arduino-ide")).toStdString();
        param.CartesPath = cartes.toStdString();
        param.YamlPath = world->path(QStringLiteral("ide")).toStdString();
        param.YamlFile = ideFile.toStdString();
        param.RepertApplis = applis.toStdString();
        world->writeParam(param);
        world->startSession();
        window = world->window();
        QVERIFY(window);
    }

    OverviewWindow* openOverview() {
        QAction* action = nullptr;
        for (QAction* menu : window->menuBar()->actions())
            if (menu->text() == QStringLiteral("Fichier"))
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == kEntry)
                        action = a;
        if (!action)
            return nullptr;
        action->trigger();
        const auto found = window->findChildren<OverviewWindow*>();
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Answers the next confirmation with `button`, from a timer (the confirmation runs
    // its own event loop inside the click); its text goes to `confirmation`.
    QTimer watch;
    QString answer, confirmation;
    void answerConfirmation(const QString& button) {
        answer = button;
        confirmation.clear();
        watch.disconnect();
        connect(&watch, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() ||
                    box->objectName() != QStringLiteral("ConfirmCorbeille"))
                    continue;
                watch.stop();
                confirmation = box->text();
                if (auto* b = box->findChild<QPushButton*>(answer))
                    b->click();
                return;
            }
        });
        watch.start(10);
    }

private slots:
    void init() {
        world = std::make_unique<TestWorld>();
#ifndef _WIN32
        oldDataHome = qgetenv("XDG_DATA_HOME");
        dataHome = world->path(QStringLiteral("donnees"));
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
#endif
    }
    void cleanup() {
        watch.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
        world.reset();
#ifndef _WIN32
        qputenv("XDG_DATA_HOME", oldDataHome);
#endif
    }

    void showsBothListsAndFillsInTheSizes() {
        startWith();
        const auto before = test::treeSnapshot(world->root(), {"work", "home", "fakebin"});
        OverviewWindow* w = openOverview();
        QVERIFY(w);
        QVERIFY(w->isModal());
        QCOMPARE(w->windowTitle(), QStringLiteral("Versions de cartes et programmes"));

        QTreeWidget* versions = w->versionsList();
        QCOMPARE(versions->topLevelItemCount(), 3);
        // French order, numbers by value; the size column is checked once counted.
        QCOMPARE(rowOf(versions, 0).at(0), QStringLiteral("V1"));
        QCOMPARE(rowOf(versions, 0).at(OverviewWindow::VersionPlatforms),
                 QStringLiteral("arduino:avr 1.8.6"));
        QCOMPARE(rowOf(versions, 0).at(OverviewWindow::VersionUsers), QStringLiteral("2"));
        QCOMPARE(versions->topLevelItem(0)->toolTip(OverviewWindow::VersionUsers),
                 QStringLiteral("Blink, Robots/Bras"));
        QCOMPARE(rowOf(versions, 0).at(OverviewWindow::VersionIde), QString());
        QCOMPARE(rowOf(versions, 1).at(0), QStringLiteral("V2"));
        QCOMPARE(rowOf(versions, 1).at(OverviewWindow::VersionPlatforms),
                 QStringLiteral("esp32:esp32 2.0.17"));
        QCOMPARE(rowOf(versions, 1).at(OverviewWindow::VersionUsers), QStringLiteral("0"));
        QCOMPARE(rowOf(versions, 1).at(OverviewWindow::VersionIde), QStringLiteral("oui"));
        QCOMPARE(rowOf(versions, 2).at(0), QStringLiteral("V10"));
        QCOMPARE(rowOf(versions, 2).at(OverviewWindow::VersionPlatforms),
                 QStringLiteral("aucune plateforme installée"));

        QTreeWidget* programs = w->programsList();
        QCOMPARE(programs->topLevelItemCount(), 3);
        QCOMPARE(rowOf(programs, 0), (QStringList{QStringLiteral("Blink"), QStringLiteral("V1"),
                                                  QStringLiteral("Blink_v4")}));
        QCOMPARE(rowOf(programs, 1),
                 (QStringList{QStringLiteral("Loin"), kOutside, QStringLiteral("aucune")}));
        QCOMPARE(rowOf(programs, 2), (QStringList{QStringLiteral("Robots/Bras"),
                                                  QStringLiteral("V1"), QStringLiteral("aucune")}));

        QTRY_COMPARE(w->sizesPending(), 0);
        QVERIFY(!w->progress()->isVisible());
        for (const QString& v : {QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("V10")})
            QCOMPARE(rowNamed(versions, v)->text(OverviewWindow::VersionSize),
                     QString::fromStdString(
                         sizeText(static_cast<std::uint64_t>(duBytes(cartes + "/" + v)))));
        const auto after = test::treeSnapshot(world->root(), {"work", "home", "fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        w->close();
    }

    void putsAnUnusedVersionInTheTrashAfterConfirmation() {
        const QString trash = trashFiles(dataHome);
        if (underWine() && trash.isEmpty())
            QSKIP("under Wine the Recycle Bin is the Unix user's trash: run_ui.sh gives a scratch "
                  "XDG_DATA_HOME, without one this test would fill the real trash");
        startWith();
        // A copy that cannot be read: the version it uses is not known.
        world->makeFile(QStringLiteral("Applis/Casse/arduino-cli.yaml"), "directories: [a\n");
        OverviewWindow* w = openOverview();
        QVERIFY(w);
        QTRY_COMPARE(w->sizesPending(), 0);
        const QString size =
            rowNamed(w->versionsList(), QStringLiteral("V10"))->text(OverviewWindow::VersionSize);

        // "Annuler" leaves it.
        choose(w->versionsList(), QStringLiteral("V10"));
        answerConfirmation(QStringLiteral("Annuler"));
        QTest::mouseClick(w->trashButton(), Qt::LeftButton);
        QCOMPARE(confirmation,
                 QStringLiteral("Mettre la version de carte « V10 » (%1) à la corbeille ?\n\n"
                                "Attention : la copie de configuration de Casse est illisible ; la "
                                "version de carte qu'elle utilise n'est pas connue.\n\n"
                                "Elle pourra être restaurée depuis la corbeille.")
                     .arg(size));
        QVERIFY(QFileInfo(cartes + "/V10").isDir());
        if (!trash.isEmpty())
            QVERIFY(!QFileInfo::exists(trash + "/V10"));

        answerConfirmation(QStringLiteral("Confirmer"));
        QTest::mouseClick(w->trashButton(), Qt::LeftButton);
        QVERIFY(!confirmation.isEmpty());
        QVERIFY(!QFileInfo::exists(cartes + "/V10"));
        if (!trash.isEmpty())
            QCOMPARE(bytesOf(trash + "/V10/outils/gros.bin"), QByteArray(300000, 'g'));
#ifndef _WIN32
        QVERIFY(bytesOf(dataHome + "/Trash/info/V10.trashinfo")
                    .startsWith("[Trash Info]\nPath=" + QFile::encodeName(cartes) + "/V10\n"));
#endif
        QCOMPARE(w->message()->text(),
                 QStringLiteral("La version de carte « V10 » est dans la corbeille."));
        QVERIFY(!rowNamed(w->versionsList(), QStringLiteral("V10")));
        QCOMPARE(w->versionsList()->topLevelItemCount(), 2);
        w->close();
    }

    void refusesAVersionInUseWithItsPrograms() {
        startWith();
        OverviewWindow* w = openOverview();
        QVERIFY(w);
        const auto before = test::treeSnapshot(world->root(), {"work", "home", "fakebin"});
        // No confirmation may come up: one would be answered "Confirmer" here.
        answerConfirmation(QStringLiteral("Confirmer"));
        for (const char* v : {"V1", "V2"}) {
            choose(w->versionsList(), QLatin1String(v));
            QTest::mouseClick(w->trashButton(), Qt::LeftButton);
            if (QLatin1String(v) == QLatin1String("V1"))
                QCOMPARE(w->message()->text(),
                         QStringLiteral("Refusé : la version de carte « V1 » est utilisée par les "
                                        "programmes Blink, Robots/Bras."));
            else
                QCOMPARE(w->message()->text(),
                         QStringLiteral("Refusé : la version de carte « V2 » est celle que nomme "
                                        "maintenant la configuration de l'IDE Arduino."));
        }
        QTRY_COMPARE(w->sizesPending(), 0);
        QCOMPARE(confirmation, QString());
        const auto after = test::treeSnapshot(world->root(), {"work", "home", "fakebin"});
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        w->close();
    }

    void opensTheFoldersInTheFileManager() {
        world->addRecordingTool(QStringLiteral("xdg-open"));
        startWith();
        OverviewWindow* w = openOverview();
        QVERIFY(w);
        choose(w->versionsList(), QStringLiteral("V2"));
        QTest::mouseClick(w->openVersionButton(), Qt::LeftButton);
        choose(w->programsList(), QStringLiteral("Robots/Bras"));
        QTest::mouseClick(w->openProgramButton(), Qt::LeftButton);
        // The file manager took both folders without a complaint.
        QCOMPARE(w->message()->text(), QString());
#ifdef _WIN32
        w->close();
        QSKIP("Windows shows the folders in Explorer through its shell, which has no stand-in "
              "to record which folder it was given");
#endif
        QTRY_COMPARE(world->callsOf(QStringLiteral("xdg-open")).size(), 2);
        QCOMPARE(world->startsEnded(QStringLiteral("xdg-open")), QString());
        // The two file managers run side by side: each records its call when it runs,
        // in either order.
        QList<QStringList> calls = world->callsOf(QStringLiteral("xdg-open"));
        std::sort(calls.begin(), calls.end());
        QCOMPARE(calls, (QList<QStringList>{{applis + "/Robots/Bras"}, {cartes + "/V2"}}));
        w->close();
    }

    void aFolderGoneSinceTheListShowedIsSaidInRed_data() {
        QTest::addColumn<bool>("version");
        QTest::newRow("version de carte") << true;
        QTest::newRow("programme") << false;
    }

    // The folder went after the window listed it: nothing is started, the message names
    // it in the system's own form.
    void aFolderGoneSinceTheListShowedIsSaidInRed() {
        QFETCH(bool, version);
        world->addRecordingTool(QStringLiteral("xdg-open"));
        startWith();
        OverviewWindow* w = openOverview();
        QVERIFY(w);
        QTRY_COMPARE(w->sizesPending(), 0);
        const QString gone = version ? cartes + "/V10" : applis + "/Robots/Bras";
        QVERIFY(QDir(gone).removeRecursively());
        if (version) {
            choose(w->versionsList(), QStringLiteral("V10"));
            QTest::mouseClick(w->openVersionButton(), Qt::LeftButton);
        } else {
            choose(w->programsList(), QStringLiteral("Robots/Bras"));
            QTest::mouseClick(w->openProgramButton(), Qt::LeftButton);
        }
        QCOMPARE(w->message()->text(), QStringLiteral("Erreur : dossier introuvable « ") +
                                           QDir::toNativeSeparators(gone) + QStringLiteral(" »"));
#ifndef _WIN32
        const QString started = world->startedOnlyAtBarrier(QStringLiteral("xdg-open"));
        QVERIFY2(started.isEmpty(), qPrintable(started));
#endif
        w->close();
    }

    void closingStopsTheCount() {
        startWith();
        // Enough entries that the count is still going when the window closes.
        for (int d = 0; d < 4; ++d) {
            const QString dir = world->makeDir(QStringLiteral("Cartes/V1/beaucoup/d%1").arg(d));
            for (int f = 0; f < 2500; ++f) {
                QFile file(dir + QStringLiteral("/f%1").arg(f));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QPointer<OverviewWindow> w = openOverview();
        QVERIFY(w);
        QCOMPARE(w->sizesPending(), 3);
        w->close();
        QTRY_VERIFY(!w);
        // Escape closes it as well, the count going on.
        w = openOverview();
        QVERIFY(w);
        QVERIFY(w->sizesPending() > 0);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
        // The main window goes on, and the window opens again with its sizes.
        QPointer<OverviewWindow> again = openOverview();
        QVERIFY(again);
        QTRY_COMPARE(again->sizesPending(), 0);
        QCOMPARE(
            rowNamed(again->versionsList(), QStringLiteral("V1"))
                ->text(OverviewWindow::VersionSize),
            QString::fromStdString(sizeText(static_cast<std::uint64_t>(duBytes(cartes + "/V1")))));
        again->close();
    }
};

QTEST_MAIN(TestOverview)
#include "tst_overview.moc"
