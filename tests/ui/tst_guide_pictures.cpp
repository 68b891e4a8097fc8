// The pictures of the user's guide (docs/images), taken of the real main window offscreen
// at each step of a user's road, in a tree of fixed paths. With
// ORVELIN_GUIDE_PICTURES_WRITE=1 the pictures and their texts are written into docs/images;
// otherwise each step is compared with what is committed there: the texts the window
// shows (every visible control with its place, the menus, the list's entries) must be the
// same word for word, the picture the same size, and its pixels the same but for a small
// share (font smoothing may differ a little from machine to machine). A step that no
// longer matches leaves what the window draws now in the build tree, beside the tests.

#include "support/TestSupport.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"
#include "ui/Session.h"
#include "workspace/files/FileOps.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvelin;
using orvelin::test::TestWorld;

namespace {

// The tree the pictures show. Its name is fixed so that the paths in the pictures are
// the same at every run; in the guide it stands for the user's home folder.
const QString kRoot = QStringLiteral("/tmp/orvelin-guide");
const QString kImages = QStringLiteral(ORVELIN_SOURCE_DIR "/docs/images");

// A configuration file as the IDE writes it.
QByteArray ideConfig(const QString& data, const QString& user) {
    return QStringLiteral("board_manager:\n"
                          "  additional_urls: []\n"
                          "directories:\n"
                          "  data: %1\n"
                          "  downloads: %1/staging\n"
                          "  user: %2\n"
                          "locale: fr\n")
        .arg(data, user)
        .toUtf8();
}

QString at(const QString& relative) {
    return kRoot + QLatin1Char('/') + relative;
}

void makeFile(const QString& relative, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(at(relative)).path());
    QFile f(at(relative));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + at(relative).toStdString());
}

// A list's columns and rows. The space a folder takes on disk depends on the file
// system that holds it (its blocks, its folders' own size): the "Taille" column is left
// out.
QString listText(QTreeWidget* list) {
    QStringList columns;
    int sizeColumn = -1;
    for (int c = 0; c < list->columnCount(); ++c) {
        columns << list->headerItem()->text(c);
        if (list->headerItem()->text(c) == QStringLiteral("Taille"))
            sizeColumn = c;
    }
    QStringList rows{columns.join(QStringLiteral(" | "))};
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << (c == sizeColumn ? QStringLiteral("…") : item->text(c));
        rows << (item->isSelected() ? QStringLiteral("[choisi] ") : QString()) +
                    cells.join(QStringLiteral(" | "));
    }
    return rows.join(QStringLiteral(" // "));
}

// What a picture shows, as text: the window's title, its menus, and each control it
// shows, in creation order, with its place in the window and its text.
QStringList textsOf(QWidget* top, QComboBox* openList) {
    QStringList lines;
    lines << QStringLiteral("titre : ") + top->windowTitle();
    if (auto* main = qobject_cast<QMainWindow*>(top)) {
        QStringList menus;
        for (QAction* a : main->menuBar()->actions())
            menus << a->text();
        lines << QStringLiteral("menus : ") + menus.join(QStringLiteral(" | "));
    }
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->window() != top || !w->isVisibleTo(top) || w->objectName().isEmpty())
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text() + (qobject_cast<QRadioButton*>(w) && button->isChecked()
                                         ? QStringLiteral(" [x]")
                                         : QString());
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            text = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            text = combo->currentText();
        else if (auto* list = qobject_cast<QTreeWidget*>(w))
            text = listText(list);
        else
            continue;
        const QPoint place = w->mapTo(top, QPoint(0, 0));
        lines << QStringLiteral("%1 (%2, %3) : %4")
                     .arg(w->objectName())
                     .arg(place.x())
                     .arg(place.y())
                     .arg(text);
    }
    if (openList) {
        // The board versions come in the order the system lists their folder, which
        // differs from one file system to another: they are noted in alphabetical order.
        QStringList entries;
        for (int i = 0; i < openList->count(); ++i)
            entries << openList->itemText(i);
        std::sort(entries.begin(), entries.end());
        lines << QStringLiteral("liste ouverte : ") + entries.join(QStringLiteral(" | "));
    }
    return lines;
}

// The window as drawn, with an open drop-down list painted where it shows.
QImage pictureOf(QWidget* top, QComboBox* openList) {
    QImage image = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (openList) {
        QWidget* popup = openList->view()->window();
        QPainter painter(&image);
        painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - top->mapToGlobal(QPoint(0, 0)),
                           popup->grab());
    }
    return image;
}

// The share of pixels that differ clearly (by more than a quarter of the range in a
// colour), in thousandths.
int differingPerMille(const QImage& a, const QImage& b) {
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(la[x]) - qRed(lb[x])),
                                    std::abs(qGreen(la[x]) - qGreen(lb[x])),
                                    std::abs(qBlue(la[x]) - qBlue(lb[x]))});
            if (d > 64)
                ++differing;
        }
    }
    return static_cast<int>(differing * 1000 / (qint64(a.width()) * a.height()));
}

bool writing() {
    return qEnvironmentVariableIntValue("ORVELIN_GUIDE_PICTURES_WRITE") == 1;
}

// Where a step that no longer matches leaves what the window draws now.
QString actualFolder() {
    return orvelin::test::binDir() + QStringLiteral("/../guide-pictures-actual");
}

} // namespace

class TstGuidePictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstUseThenANewProgram();
    void aSettingThatNoLongerHolds();
    void boardVersionsAndPrograms();

private:
    // Takes or checks the picture `name` of top (and of its open list, if any).
    void step(const QString& name, QWidget* top, QComboBox* openList = nullptr);
    StartupValues values() const;

    int m_lock = -1;
    QString m_exe;
    QString m_record;
};

void TstGuidePictures::initTestCase() {
#ifdef _WIN32
    QSKIP("the guide's pictures are taken on Linux");
#else
    // One run at a time on a machine: the tree's name is fixed.
    m_lock = ::open("/tmp/orvelin-guide.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_lock < 0)
        m_lock = ::open("/tmp/orvelin-guide.lock", O_RDONLY | O_CLOEXEC);
    QVERIFY2(m_lock >= 0, "cannot open /tmp/orvelin-guide.lock");
    ::fchmod(m_lock, 0666);
    QVERIFY(::flock(m_lock, LOCK_EX) == 0);
    if (QFileInfo::exists(kRoot))
        QVERIFY2(QDir(kRoot).removeRecursively(),
                 qPrintable(kRoot + QStringLiteral(" is left from another run: remove it")));
    // A still cursor: a blinking one would be drawn or not by chance.
    QApplication::setCursorFlashTime(0);

    // The IDE as a Linux user has it: an AppImage in ~/Applications.
    m_exe = at(QStringLiteral("Applications/arduino-ide_2.3.6_Linux_64bit.AppImage"));
    QDir().mkpath(QFileInfo(m_exe).path());
    QVERIFY(QFile::copy(orvelin::test::fakeIdePath(), m_exe));
    QFile::setPermissions(m_exe,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    makeFile(QStringLiteral(".arduinoIDE/arduino-cli.yaml"),
             ideConfig(at(QStringLiteral(".arduino15")), at(QStringLiteral("Arduino"))));
    QDir().mkpath(at(QStringLiteral("Arduino/Cartes/AVR_1.8.6")));
    QDir().mkpath(at(QStringLiteral("Arduino/Cartes/ESP32_2.0.17")));
    makeFile(QStringLiteral("Arduino/Applis/Thermostat/arduino-cli.yaml"),
             ideConfig(at(QStringLiteral("Arduino/Cartes/AVR_1.8.6")),
                       at(QStringLiteral("Arduino/Applis/Thermostat"))));
    makeFile(QStringLiteral("Arduino/Applis/Thermostat/Docs/Thermostat_v1/Thermostat_v1.ino"),
             "//Thermostat_v1.ino\n");
    // What the IDE installed in two board versions: one platform each.
    makeFile(QStringLiteral("Arduino/Cartes/AVR_1.8.6/packages/arduino/hardware/avr/1.8.6/"
                            "boards.txt"),
             QByteArray(256 * 1024, 'a'));
    makeFile(QStringLiteral("Arduino/Cartes/ESP32_2.0.17/packages/esp32/hardware/esp32/2.0.17/"
                            "boards.txt"),
             QByteArray(1024 * 1024, 'e'));
    m_record = at(QStringLiteral("ide-record"));
    qputenv("ORVELIN_FAKE_IDE_RECORD", QFile::encodeName(m_record));
    qputenv("ORVELIN_FAKE_IDE_CONFIG", QFile::encodeName(at(".arduinoIDE/arduino-cli.yaml")));
    qunsetenv("ORVELIN_FAKE_IDE_STAY");
    if (writing())
        QDir().mkpath(kImages);
#endif
}

void TstGuidePictures::cleanupTestCase() {
#ifndef _WIN32
    if (m_lock < 0)
        return;
    QDir(kRoot).removeRecursively();
    ::close(m_lock);
#endif
}

StartupValues TstGuidePictures::values() const {
    StartupValues v = TestWorld::defaultStartupValues();
    v.LocActu = kRoot.toStdString();
    v.FiParam = at(QStringLiteral("Fiparam.json")).toStdString();
    v.Datjour = "25/12/2026";
    return v;
}

void TstGuidePictures::step(const QString& name, QWidget* top, QComboBox* openList) {
    QVERIFY(QTest::qWaitForWindowExposed(top));
    QApplication::processEvents();
    const QImage image = pictureOf(top, openList);
    const QStringList texts =
        QStringList{QStringLiteral("taille : %1 x %2").arg(image.width()).arg(image.height())}
        << textsOf(top, openList);
    const QString png = kImages + QLatin1Char('/') + name + QStringLiteral(".png");
    const QString txt = kImages + QLatin1Char('/') + name + QStringLiteral(".txt");
    if (writing()) {
        QVERIFY(image.save(png));
        QFile f(txt);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((texts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }

    const auto keepActual = [&] {
        QDir().mkpath(actualFolder());
        image.save(actualFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
        QFile f(actualFolder() + QLatin1Char('/') + name + QStringLiteral(".txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write((texts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    };
    QFile f(txt);
    QVERIFY2(f.open(QIODevice::ReadOnly),
             qPrintable(txt + QStringLiteral(" missing: run with ORVELIN_GUIDE_PICTURES_WRITE=1")));
    const QStringList committed =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QImage before(png);
    if (committed != texts || before.size() != image.size()) {
        keepActual();
        for (qsizetype i = 0; i < std::max(committed.size(), texts.size()); ++i)
            QCOMPARE(texts.value(i), committed.value(i));
        QCOMPARE(image.size(), before.size());
    }
    const int perMille = differingPerMille(before.convertToFormat(QImage::Format_RGB32), image);
    if (perMille > 10)
        keepActual();
    QVERIFY2(perMille <= 10, qPrintable(QStringLiteral("%1: %2 ‰ of the pixels differ (see %3)")
                                            .arg(name)
                                            .arg(perMille)
                                            .arg(actualFolder())));
}

// First use, the settings confirmed, a program that exists, a new one with its board
// version chosen in the list, a new board version, and the red reminder after it.
void TstGuidePictures::firstUseThenANewProgram() {
    TestWorld world;
    world.addRecordingTool(QStringLiteral("gio"));
    world.addRecordingTool(QStringLiteral("nemo"));
    world.startSession(values());
    FormMain* w = world.window();
    w->move(0, 0); // the offscreen screen is 800 x 600: the list opens inside it

    QTest::keyClicks(w->TBExeArd, m_exe);
    step(QStringLiteral("premiere-utilisation"), w);

    world.choosers().files.push_back(at(QStringLiteral(".arduinoIDE/arduino-cli.yaml")));
    world.choosers().folders.push_back(at(QStringLiteral("Arduino/Cartes")));
    world.choosers().folders.push_back(at(QStringLiteral("Arduino/Applis")));
    QTest::mouseClick(w->ButtonOK9, Qt::LeftButton);
    QTest::mouseClick(w->BoutYaml, Qt::LeftButton);
    QTest::mouseClick(w->BoutParam, Qt::LeftButton);
    QTest::mouseClick(w->ButtonSelect, Qt::LeftButton);
    step(QStringLiteral("premiere-utilisation-remplie"), w);

    QTest::mouseClick(w->ButtonOK0, Qt::LeftButton);
    QVERIFY(QFileInfo::exists(at(QStringLiteral("Fiparam.json"))));
    QTest::keyClicks(w->TextBox1, QStringLiteral("Thermostat"));
    QTest::mouseClick(w->ButtonOK1, Qt::LeftButton);
    QVERIFY(w->RadioBout1->isVisible());
    step(QStringLiteral("programme-existant"), w);

    w->TextBox1->clear();
    QTest::keyClicks(w->TextBox1, QStringLiteral("Station_meteo"));
    QTest::mouseClick(w->ButtonOK1, Qt::LeftButton);
    QCOMPARE(w->MessModif->text(), QStringLiteral("Ceci est un nouveau programme"));
    w->ComboBox->showPopup();
    step(QStringLiteral("choix-version-carte"), w, w->ComboBox);
    w->ComboBox->hidePopup();

    orvelin::test::chooseInList(w->ComboBox, QStringLiteral("AUTRE CARTE"));
    QTest::keyClicks(w->TextBox, QStringLiteral("ESP32_3.0.7"));
    step(QStringLiteral("autre-carte"), w);

    QPointer<AlertWindow> alert = world.session()->alertWindow();
    QTest::mouseClick(w->Boutonvalid, Qt::LeftButton);
    QTRY_VERIFY(alert && alert->isVisible());
    alert->move(0, 0);
    step(QStringLiteral("rappel-rouge"), alert);
    QTRY_COMPARE(orvelin::test::readFakeIdeRuns(m_record).size(), 1);
    QVERIFY(QFileInfo(at(QStringLiteral("Arduino/Cartes/ESP32_3.0.7"))).isDir());
}

// The IDE was updated: the settings still name the old AppImage. The start says so in
// red, "Valider" refuses, and "Param" -> "Modifier les paramètres…" proposes the new one.
void TstGuidePictures::aSettingThatNoLongerHolds() {
    TestWorld world;
    const QString gone = at(QStringLiteral("Applications/arduino-ide_2.3.4_Linux_64bit.AppImage"));
    Param param;
    param.PathExe = gone.toStdString();
    param.CartesPath = at(QStringLiteral("Arduino/Cartes")).toStdString();
    param.YamlPath = at(QStringLiteral(".arduinoIDE")).toStdString();
    param.YamlFile = at(QStringLiteral(".arduinoIDE/arduino-cli.yaml")).toStdString();
    param.RepertApplis = at(QStringLiteral("Arduino/Applis")).toStdString();
    saveParamFile(toFsPath(at(QStringLiteral("Fiparam.json")).toStdString()), param);
    world.startSession(values());
    FormMain* w = world.window();
    w->move(0, 0);
    step(QStringLiteral("demarrage-parametre-perdu"), w);

    QTest::mouseClick(w->ButtonOK0, Qt::LeftButton);
    QTest::keyClicks(w->TextBox1, QStringLiteral("Arrosage"));
    QTest::mouseClick(w->ButtonOK1, Qt::LeftButton);
    orvelin::test::chooseInList(w->ComboBox, QStringLiteral("AVR_1.8.6"));
    QTest::mouseClick(w->Boutonvalid, Qt::LeftButton);
    QCOMPARE(w->Messereur->text(), QStringLiteral("Erreur : exécutable de l'IDE « ") + gone +
                                       QStringLiteral(" » : introuvable"));
    step(QStringLiteral("refus-rouge"), w);

    QAction* correct = nullptr;
    for (QAction* menu : w->menuBar()->actions())
        if (menu->text() == QStringLiteral("Param"))
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == QStringLiteral("Modifier les paramètres…"))
                    correct = entry;
    QVERIFY(correct);
    correct->trigger();
    QCOMPARE(w->TBExeArd->text(), m_exe);
    step(QStringLiteral("correction-parametres"), w);

    QTest::mouseClick(w->ButtonOK0, Qt::LeftButton);
    QVERIFY(w->TextBox1->isVisible());
    QVERIFY(!w->LabVerif->isVisible());
}

// "Fichier" -> "Versions de cartes et programmes…", after the walks above: Thermostat on
// AVR_1.8.6, Station_meteo on the new ESP32_3.0.7 (empty, and named by the IDE's file),
// ESP32_2.0.17 used by no program, and chosen in the list.
void TstGuidePictures::boardVersionsAndPrograms() {
    TestWorld world;
    Param param;
    param.PathExe = m_exe.toStdString();
    param.CartesPath = at(QStringLiteral("Arduino/Cartes")).toStdString();
    param.YamlPath = at(QStringLiteral(".arduinoIDE")).toStdString();
    param.YamlFile = at(QStringLiteral(".arduinoIDE/arduino-cli.yaml")).toStdString();
    param.RepertApplis = at(QStringLiteral("Arduino/Applis")).toStdString();
    saveParamFile(toFsPath(at(QStringLiteral("Fiparam.json")).toStdString()), param);
    world.startSession(values());
    FormMain* w = world.window();

    QAction* open = nullptr;
    for (QAction* menu : w->menuBar()->actions())
        if (menu->text() == QStringLiteral("Fichier"))
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == QStringLiteral("Versions de cartes et programmes…"))
                    open = entry;
    QVERIFY(open);
    open->trigger();
    const auto windows = w->findChildren<OverviewWindow*>();
    QCOMPARE(windows.size(), 1);
    OverviewWindow* overview = windows.first();
    overview->move(0, 0);
    QTRY_COMPARE(overview->sizesPending(), 0);
    QTreeWidget* versions = overview->versionsList();
    QCOMPARE(versions->topLevelItemCount(), 3);
    versions->setCurrentItem(versions->topLevelItem(1));
    QCOMPARE(versions->currentItem()->text(0), QStringLiteral("ESP32_2.0.17"));
    step(QStringLiteral("versions-et-programmes"), overview);
    overview->close();
}

QTEST_MAIN(TstGuidePictures)
#include "tst_guide_pictures.moc"
