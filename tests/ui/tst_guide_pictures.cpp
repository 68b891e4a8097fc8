// The pictures of the user's guide (docs/images), taken of the real main window offscreen
// at each step of a user's road, in a tree of fixed paths. With
// ORVELIN_GUIDE_PICTURES_WRITE=1 the pictures and their texts are written into docs/images;
// otherwise each step is compared with what is committed there: the texts the window
// shows (every visible control with its place, the menus, the list's entries) must be the
// same word for word, the picture the same size, and, once the walks are done, its pixels
// the same but for a small share (font smoothing may differ a little from machine to
// machine). A step that no longer matches leaves what the window draws now in the build
// tree, beside the tests.
// The same guide serves Windows users: there the walks go through a tree of the run's own
// with a Windows IDE, and each step's texts must be the guide's with Windows' paths (the
// settings as the tool keeps them, with "/", the messages in the system's form, "\").
// Those paths are drawn in place of the guide's, so the pixels are not compared there.

#include "support/TestSupport.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/HistoryWindow.h"
#include "ui/OverviewWindow.h"
#include "ui/ProfileWindow.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"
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
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <map>
#include <memory>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// The tree the pictures show. Its name is fixed so that the paths in the pictures are
// the same at every run; in the guide it stands for the user's home folder.
const QString kRoot = QStringLiteral("/tmp/orvelin-guide");
const QString kImages = QStringLiteral(ORVELIN_SOURCE_DIR "/docs/images");

// The IDE's executable before and after its update, as the guide names them.
const QString kGuideIdeOld = QStringLiteral("arduino-ide_2.3.4_Linux_64bit.AppImage");
const QString kGuideIdeNew = QStringLiteral("arduino-ide_2.3.6_Linux_64bit.AppImage");
#ifdef _WIN32
// A Windows IDE is an .exe, its download named the same way.
const QString kIdeOld = QStringLiteral("arduino-ide_2.3.4_Windows_64bit.exe");
const QString kIdeNew = QStringLiteral("arduino-ide_2.3.6_Windows_64bit.exe");
#else
const QString kIdeOld = kGuideIdeOld;
const QString kIdeNew = kGuideIdeNew;
#endif

// The tree's folder in this run: kRoot on Linux, a fresh one on Windows.
QString g_root = kRoot;

// A configuration file as the IDE writes it.
QByteArray ideConfig(const QString& data, const QString& user) {
    return QStringLiteral("board_manager:\n"
                          "  additional_urls: []\n"
                          "directories:\n"
                          "  data: %1\n"
                          "  downloads: %3\n"
                          "  user: %2\n"
                          "locale: fr\n")
        .arg(data, user, QDir::toNativeSeparators(data + QStringLiteral("/staging")))
        .toUtf8();
}

QString at(const QString& relative) {
    return g_root + QLatin1Char('/') + relative;
}

// A line of the guide's texts as this run's window must show it: each path of the guide's
// tree names the same entry of this run's tree, the IDE by this system's name, in the
// system's own form, as the window shows every path; but the executable's field shows
// what was typed in it, as it was typed.
QString thisRunsForm(const QString& guideLine) {
    if (g_root == kRoot)
        return guideLine;
    static const QRegularExpression path(QRegularExpression::escape(kRoot) +
                                         QStringLiteral("[^\\s»]*"));
    const bool typed = guideLine.startsWith(QStringLiteral("TBExeArd "));
    QString line;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& m : path.globalMatch(guideLine)) {
        QString p = g_root + m.captured().mid(kRoot.size());
        p.replace(kGuideIdeOld, kIdeOld).replace(kGuideIdeNew, kIdeNew);
        line += guideLine.mid(done, m.capturedStart() - done) +
                (typed ? p : QDir::toNativeSeparators(p));
        done = m.capturedEnd();
    }
    return line + guideLine.mid(done);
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

// Whether a line of what the window shows is the guide's. In another run's tree (Windows)
// the font's metrics differ a little from those the guide was taken with (another
// hinting): a control placed after the width of a text (a centred label, a button after
// another one) may stand a few pixels off the guide's place, more the further along a
// row of texts it stands (the fourth control of the history's row of buttons: 9 pixels);
// its name and text may not.
bool sameLine(const QString& shown, const QString& guide) {
    if (shown == guide)
        return true;
    if (g_root == kRoot)
        return false;
    constexpr int kSlack = 12;
    static const QRegularExpression placed(
        QStringLiteral("^(\\S+) \\((-?\\d+), (-?\\d+)\\) : (.*)$"));
    const QRegularExpressionMatch a = placed.match(shown);
    const QRegularExpressionMatch b = placed.match(guide);
    return a.hasMatch() && b.hasMatch() && a.captured(1) == b.captured(1) &&
           a.captured(4) == b.captured(4) &&
           qAbs(a.captured(2).toInt() - b.captured(2).toInt()) <= kSlack &&
           qAbs(a.captured(3).toInt() - b.captured(3).toInt()) <= kSlack;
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
        // A red message too long for the window elides its paths: its tooltip has it whole.
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->toolTip().isEmpty() ? label->text() : orvelin::test::fullTextOf(label);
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
        // A text on several lines stays on one line of its own here, its breaks marked.
        text.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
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
    void historyOfAProgram();
    void picturesMatchTheGuidesPixels();

private:
    // Takes or checks the picture `name` of top (and of its open list, if any).
    void step(const QString& name, QWidget* top, QComboBox* openList = nullptr);
    StartupValues values() const;
    // Leaves what the window drew at step `name` beside the tests.
    void keepActual(const QString& name, const QImage& image, const QStringList& texts) const;

    int m_lock = -1;
    std::unique_ptr<QTemporaryDir> m_tree;
    QString m_exe;
    QString m_record;
    // The pictures taken by the walks, by step, for the comparison of their pixels.
    std::map<QString, QImage> m_taken;
};

void TstGuidePictures::initTestCase() {
#ifdef _WIN32
    if (writing())
        QSKIP("the guide's pictures are taken on Linux, in the tree whose paths the guide shows");
    // The tree of this run: what the guide shows as /tmp/orvelin-guide.
    m_tree =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvelin-guide-XXXXXX"));
    QVERIFY(m_tree->isValid());
    g_root = QFileInfo(m_tree->path()).canonicalFilePath();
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
#endif
    // A still cursor: a blinking one would be drawn or not by chance.
    QApplication::setCursorFlashTime(0);

    // The IDE as a Linux user has it: an AppImage in ~/Applications (on Windows the same
    // download as an .exe).
    m_exe = at(QStringLiteral("Applications/") + kIdeNew);
    QDir().mkpath(QFileInfo(m_exe).path());
    QVERIFY(QFile::copy(orvelin::test::fakeIdePath(), m_exe));
    QFile::setPermissions(m_exe,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The IDE writes its paths in the system's own form.
    const auto native = [](const QString& relative) {
        return QDir::toNativeSeparators(at(relative));
    };
    makeFile(QStringLiteral(".arduinoIDE/arduino-cli.yaml"),
             ideConfig(native(QStringLiteral(".arduino15")), native(QStringLiteral("Arduino"))));
    QDir().mkpath(at(QStringLiteral("Arduino/Cartes/AVR_1.8.6")));
    QDir().mkpath(at(QStringLiteral("Arduino/Cartes/ESP32_2.0.17")));
    makeFile(QStringLiteral("Arduino/Applis/Thermostat/arduino-cli.yaml"),
             ideConfig(native(QStringLiteral("Arduino/Cartes/AVR_1.8.6")),
                       native(QStringLiteral("Arduino/Applis/Thermostat"))));
    makeFile(QStringLiteral("Arduino/Applis/Thermostat/Docs/Thermostat_v1/Thermostat_v1.ino"),
             "//Thermostat_v1.ino\n");
    // What the IDE installed in two board versions: one platform each.
    // AVR's boards as its boards.txt names them, for the board list of a profile; the
    // file keeps its size, and so the version its size in the list.
    QByteArray avrBoards = "uno.name=Arduino Uno\n"
                           "uno.build.core=arduino\n"
                           "nano.name=Arduino Nano\n"
                           "nano.build.core=arduino\n"
                           "mega.name=Arduino Mega or Mega 2560\n"
                           "mega.build.core=arduino\n"
                           "leonardo.name=Arduino Leonardo\n"
                           "leonardo.build.core=arduino\n#";
    avrBoards += QByteArray(256 * 1024 - avrBoards.size() - 1, 'a') + "\n";
    makeFile(QStringLiteral("Arduino/Cartes/AVR_1.8.6/packages/arduino/hardware/avr/1.8.6/"
                            "boards.txt"),
             avrBoards);
    makeFile(QStringLiteral("Arduino/Cartes/ESP32_2.0.17/packages/esp32/hardware/esp32/2.0.17/"
                            "boards.txt"),
             QByteArray(1024 * 1024, 'e'));
    m_record = at(QStringLiteral("ide-record"));
    qputenv("ORVELIN_FAKE_IDE_RECORD", QFile::encodeName(m_record));
    qputenv("ORVELIN_FAKE_IDE_CONFIG", QFile::encodeName(at(".arduinoIDE/arduino-cli.yaml")));
    qunsetenv("ORVELIN_FAKE_IDE_STAY");
    if (writing())
        QDir().mkpath(kImages);
}

void TstGuidePictures::cleanupTestCase() {
    m_tree.reset();
#ifndef _WIN32
    if (m_lock < 0)
        return;
    QDir(kRoot).removeRecursively();
    ::close(m_lock);
#endif
}

StartupValues TstGuidePictures::values() const {
    StartupValues v = TestWorld::defaultStartupValues();
    v.LocActu = g_root.toStdString();
    v.FiParam = at(QStringLiteral("Fiparam.json")).toStdString();
    v.Datjour = "25/12/2026";
    return v;
}

void TstGuidePictures::keepActual(const QString& name, const QImage& image,
                                  const QStringList& texts) const {
    QDir().mkpath(actualFolder());
    image.save(actualFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    if (texts.isEmpty())
        return;
    QFile f(actualFolder() + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((texts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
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

    QFile f(txt);
    QVERIFY2(f.open(QIODevice::ReadOnly),
             qPrintable(txt + QStringLiteral(" missing: run with ORVELIN_GUIDE_PICTURES_WRITE=1")));
    QStringList committed;
    for (const QString& line :
         QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        committed << thisRunsForm(line);
    const QImage before(png);
    bool same = committed.size() == texts.size() && before.size() == image.size();
    for (qsizetype i = 0; same && i < texts.size(); ++i)
        same = sameLine(texts[i], committed[i]);
    if (!same) {
        keepActual(name, image, texts);
        for (qsizetype i = 0; i < std::max(committed.size(), texts.size()); ++i)
            if (!sameLine(texts.value(i), committed.value(i)))
                QCOMPARE(texts.value(i), committed.value(i));
        QCOMPARE(image.size(), before.size());
    }
    m_taken[name] = image;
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

    typeText(control<QLineEdit>(w, "TBExeArd"), m_exe);
    step(QStringLiteral("premiere-utilisation"), w);

    world.choosers().files.push_back(at(QStringLiteral(".arduinoIDE/arduino-cli.yaml")));
    world.choosers().folders.push_back(at(QStringLiteral("Arduino/Cartes")));
    world.choosers().folders.push_back(at(QStringLiteral("Arduino/Applis")));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK9"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w, "BoutYaml"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w, "BoutParam"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(w, "ButtonSelect"), Qt::LeftButton);
    step(QStringLiteral("premiere-utilisation-remplie"), w);

    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QVERIFY(QFileInfo::exists(at(QStringLiteral("Fiparam.json"))));
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Thermostat"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
    QVERIFY(control<QRadioButton>(w, "RadioBout1")->isVisible());
    step(QStringLiteral("programme-existant"), w);

    control<QLineEdit>(w, "TextBox1")->clear();
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Station_meteo"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(w, "MessModif")->text(),
             QStringLiteral("Ceci est un nouveau programme"));
    control<QComboBox>(w, "ComboBox")->showPopup();
    step(QStringLiteral("choix-version-carte"), w, control<QComboBox>(w, "ComboBox"));
    control<QComboBox>(w, "ComboBox")->hidePopup();

    orvelin::test::chooseInList(control<QComboBox>(w, "ComboBox"), QStringLiteral("AUTRE CARTE"));
    QTest::keyClicks(control<QLineEdit>(w, "TextBox"), QStringLiteral("ESP32_3.0.7"));
    step(QStringLiteral("autre-carte"), w);

    QPointer<AlertWindow> alert = world.session()->alertWindow();
    QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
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
    const QString gone = at(QStringLiteral("Applications/") + kIdeOld);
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

    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Arrosage"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
    orvelin::test::chooseInList(control<QComboBox>(w, "ComboBox"), QStringLiteral("AVR_1.8.6"));
    QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
    QCOMPARE(orvelin::test::fullTextOf(control<QLabel>(w, "Messereur")),
             QStringLiteral("Erreur : exécutable de l'IDE « ") + QDir::toNativeSeparators(gone) +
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
    QCOMPARE(control<QLineEdit>(w, "TBExeArd")->text(), m_exe);
    step(QStringLiteral("correction-parametres"), w);

    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QVERIFY(control<QLineEdit>(w, "TextBox1")->isVisible());
    QVERIFY(!control<QLabel>(w, "LabVerif")->isVisible());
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

    // "Écrire le profil…" for Thermostat: its board version's boards to choose from.
    QTreeWidget* programs = overview->programsList();
    for (int i = 0; i < programs->topLevelItemCount(); ++i)
        programs->topLevelItem(i)->setSelected(programs->topLevelItem(i)->text(0) ==
                                               QStringLiteral("Thermostat"));
    bool shown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<ProfileBoardDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            watch.stop();
            dialog->move(0, 0);
            dialog->boardList()->setCurrentRow(0);
            step(QStringLiteral("profil-choix-carte"), dialog);
            shown = true;
            dialog->writeButton()->click();
            return;
        }
    });
    watch.start(10);
    overview->profileButton()->click();
    QVERIFY(shown);
    QVERIFY(QFile::exists(at(QStringLiteral("Arduino/Applis/Thermostat/Docs/Thermostat_v1/sketch.yaml"))));
    overview->close();
}

// "Fichier" -> "Historique…" for Thermostat (on AVR_1.8.6), whose copy was kept twice
// before (on ESP32_2.0.17; with the English locale and an ESP32 address) and once in the
// IDE's file, under fixed names so that the dates are the guide's; the state on
// ESP32_2.0.17 chosen.
void TstGuidePictures::historyOfAProgram() {
    const auto native = [](const QString& relative) {
        return QDir::toNativeSeparators(at(relative));
    };
    const QString copy = QStringLiteral("Arduino/Applis/Thermostat/arduino-cli.yaml");
    const QString user = native(QStringLiteral("Arduino/Applis/Thermostat"));
    const QString avr = native(QStringLiteral("Arduino/Cartes/AVR_1.8.6"));
    makeFile(copy + QStringLiteral(".sauvegarde-20261220-101500"),
             ideConfig(native(QStringLiteral("Arduino/Cartes/ESP32_2.0.17")), user));
    makeFile(copy + QStringLiteral(".sauvegarde-20261210-083000"),
             ideConfig(avr, user)
                 .replace("additional_urls: []",
                          "additional_urls:\n  - https://espressif.github.io/"
                          "arduino-esp32/package_esp32_index.json")
                 .replace("locale: fr", "locale: en"));
    makeFile(QStringLiteral(".arduinoIDE/arduino-cli.yaml.sauvegarde-20261201-180000"),
             ideConfig(avr, user).replace("locale: fr", "locale: de"));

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
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
    QTest::keyClicks(control<QLineEdit>(w, "TextBox1"), QStringLiteral("Thermostat"));
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);

    QAction* open = orvelin::test::menuEntry(w, QStringLiteral("Fichier"),
                                             QStringLiteral("Historique…"));
    QVERIFY(open);
    open->trigger();
    const auto windows = w->findChildren<HistoryWindow*>();
    QCOMPARE(windows.size(), 1);
    HistoryWindow* history = windows.first();
    history->move(0, 0);
    QTreeWidget* states = history->statesList();
    QCOMPARE(states->topLevelItemCount(), 4);
    states->setCurrentItem(states->topLevelItem(1));
    step(QStringLiteral("historique"), history);
    history->close();
}

// Every picture of the guide, as the walks above took it, against the committed one.
void TstGuidePictures::picturesMatchTheGuidesPixels() {
    if (writing())
        return;
    if (g_root != kRoot)
        QSKIP("the guide's pictures show the paths of its Linux tree (/tmp/orvelin-guide, an "
              "AppImage): this run's window draws its own paths in their place, so only its "
              "texts and sizes are compared with the guide's");
    const QStringList pictures =
        QDir(kImages).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QVERIFY(!pictures.isEmpty());
    for (const QString& file : pictures) {
        const QString name = QFileInfo(file).completeBaseName();
        const auto taken = m_taken.find(name);
        QVERIFY2(taken != m_taken.end(),
                 qPrintable(name + QStringLiteral(": not taken, its walk stopped before it")));
        const QImage& image = taken->second;
        const QImage before(kImages + QLatin1Char('/') + file);
        QCOMPARE(image.size(), before.size());
        const int perMille = differingPerMille(before.convertToFormat(QImage::Format_RGB32), image);
        if (perMille > 10)
            keepActual(name, image, {});
        QVERIFY2(perMille <= 10, qPrintable(QStringLiteral("%1: %2 ‰ of the pixels differ (see %3)")
                                                .arg(name)
                                                .arg(perMille)
                                                .arg(actualFolder())));
    }
}

QTEST_MAIN(TstGuidePictures)
#include "tst_guide_pictures.moc"
