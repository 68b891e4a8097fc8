// The program name, the workspace paths derived from it and the board-version list,
// on the real window offscreen.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <dirent.h>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// A macro, because QVERIFY2 returns from the function it stands in: a hidden button then ends the
// test itself. For the same reason it fits void functions, and reachName(), which returns a
// pointer, clicks directly. The argument is evaluated more than once, so pass an expression
// without side effects.
#define CLICK(button)                                                                              \
    do {                                                                                           \
        QVERIFY2((button)->isVisible(), qPrintable((button)->objectName() + " not shown"));        \
        QTest::mouseClick((button), Qt::LeftButton);                                               \
    } while (0)

// Also serves as the mark of an accepted name in the table of nameLength().
const QString kNew = QStringLiteral("Ceci est un nouveau programme");
const QString kExists = QStringLiteral("Ce programme existe déjà, voulez-vous le modifier ?");
// "Plus de 3" means that four characters is the shortest accepted name.
const QString kTooShort = QStringLiteral("Le nom du programme doit avoir plus de 3 caractères");

// The IDE's folders, absolute on the system: with a drive on Windows, where "/home"
// would be taken on the current drive.
#ifdef _WIN32
const QString kIdeFolder = QStringLiteral("C:/Users/u/.arduinoIDE");
#else
const QString kIdeFolder = QStringLiteral("/home/u/.arduinoIDE");
#endif

// A returning user's parameter file, written by hand.
void writeParam(const TestWorld& world, const QString& cartes, const QString& applis) {
    // Must be written before startSession(), so that the session finds the settings of a returning
    // user.
    QJsonObject o;
    o.insert("PathExe", "/opt/arduino/arduino-ide");
    o.insert("CartesPath", cartes);
    o.insert("YamlPath", kIdeFolder);
    o.insert("YamlFile", kIdeFolder + "/arduino-cli.yaml");
    o.insert("RepertApplis", applis);
    world.makeFile(QStringLiteral("work/Fiparam.json"), QJsonDocument(o).toJson());
}

// Reads what the window displays, in display order; toQ() gives the same form to the list held in
// the state, so both can be compared with one expected list.
QStringList itemsOf(QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

QStringList toQ(const std::vector<std::string>& v) {
    QStringList out;
    for (const std::string& s : v)
        out << q(s);
    return out;
}

// The entries of a folder in the system's own listing order (wide on Windows: the test
// world's folder has accents there).
QStringList readdirOrder(const QString& folder) {
    // The list is expected in the order the system returns entries, which is not sorted;
    // QDir::entryList() sorts by name by default and so could not serve here. A folder that cannot
    // be opened gives an empty list.
    QStringList names;
#ifdef _WIN32
    // utf16() gives 16-bit units, the size of wchar_t on Windows, hence the cast.
    if (_WDIR* d = ::_wopendir(reinterpret_cast<const wchar_t*>(folder.utf16()))) {
        while (_wdirent* e = ::_wreaddir(d)) {
            const QString n = QString::fromWCharArray(e->d_name);
            if (n != "." && n != "..")
                names << n;
        }
        ::_wclosedir(d);
    }
#else
    if (DIR* d = ::opendir(QFile::encodeName(folder).constData())) {
        // The entry may be overwritten by the next readdir() call, so its name is copied into a
        // QString at once.
        while (dirent* e = ::readdir(d)) {
            const QString n = QFile::decodeName(e->d_name);
            if (n != "." && n != "..")
                names << n;
        }
        ::closedir(d);
    }
#endif
    return names;
}

} // namespace

// Most tests follow one path: make the folders in a TestWorld, call reachName() to write the
// settings and open the window up to the name field, call confirm() with a name, then compare the
// texts shown with the paths held in state(). Each test, and each row of a data table, has its own
// world, so folders left by one cannot change the result of another.
class TestProgramName : public QObject {
    Q_OBJECT

private:
    // Starts a returning session with the given folders and confirms the settings.
    FormMain* reachName(TestWorld& world, const QString& cartes, const QString& applis) {
        // The settings come first, since the session is started with them in place.
        writeParam(world, cartes, applis);
        FormMain* w = world.startSession().mainWindow();
        // Gives null instead of clicking a hidden button; the callers check the result with
        // QVERIFY, which reports the failure in the test concerned.
        if (!control<QPushButton>(w, "ButtonOK0")->isVisible())
            return nullptr;
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        // Both the field and its button must be on screen, as confirm() uses the two.
        return control<QLineEdit>(w, "TextBox1")->isVisible() &&
                       control<QPushButton>(w, "ButtonOK1")->isVisible()
                   ? w
                   : nullptr;
    }

    // Two separate events reach the window: the field's text changes, which hides the board list
    // of an earlier name, then the button confirms the new text.
    void confirm(FormMain* w, const QString& name) {
        control<QLineEdit>(w, "TextBox1")->setText(name);
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
    }

private slots:
    // A slot ending in _data fills the table for the slot of the same name, which QTest then runs
    // once for each row.
    void settingsConfirmedShowTheNameField();
    void nameLength_data();
    void nameLength();
    void derivedPaths_data();
    void derivedPaths();
    void boardVersionList();
    void unlistableBoardsFolderStopsTheHandler_data();
    void unlistableBoardsFolderStopsTheHandler();
    void existingProgram_data();
    void existingProgram();
    void lookAlikeNameIsTheExistingProgram_data();
    void lookAlikeNameIsTheExistingProgram();
    void nonStaysMarkedForTheNextExistingName();
    void tooShortNameAfterAValidOneKeepsTheEarlierPaths();
    void nameLeavingTheApplicationsFolderIsRefused_data();
    void nameLeavingTheApplicationsFolderIsRefused();
    void earlierBoardChoiceIsStillShown();
};

void TestProgramName::settingsConfirmedShowTheNameField() {
    TestWorld world;
    writeParam(world, world.makeDir("Cartes"), world.makeDir("Applis"));
    FormMain* w = world.startSession().mainWindow();
    QVERIFY(!control<QLineEdit>(w, "TextBox1")->isVisible());
    w->activateWindow();
    // A widget has the focus only in the active window, so the hasFocus() check below depends on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(w));
    CLICK(control<QPushButton>(w, "ButtonOK0"));
    QVERIFY(control<QLabel>(w, "Label2")->isVisible());
    QVERIFY(control<QLineEdit>(w, "TextBox1")->isVisible());
    QVERIFY(control<QPushButton>(w, "ButtonOK1")->isVisible());
    QVERIFY(control<QLineEdit>(w, "TextBox1")->hasFocus());
    // Pressing it again changes nothing more.
    CLICK(control<QPushButton>(w, "ButtonOK0"));
    QVERIFY(control<QLineEdit>(w, "TextBox1")->isVisible());
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

// The length is judged after the spaces are taken out and in characters as seen, not in bytes,
// UTF-16 units or code points. The second column is the name as it is then held in the state.
void TestProgramName::nameLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nomProg");
    QTest::addColumn<QString>("message"); // kNew: accepted
    QTest::newRow("3 letters") << "abc"
                               << "abc" << kTooShort;
    QTest::newRow("3 letters, a space among them") << "a bc"
                                                   << "abc" << kTooShort;
    // Nine characters typed, three left once the six spaces are gone: still too short.
    QTest::newRow("3 letters, spaces everywhere") << "  a b c  "
                                                  << "abc" << kTooShort;
    QTest::newRow("only spaces") << "      "
                                 << "" << kTooShort;
    // Each of these characters takes two UTF-16 units. Counting units would give 6 and accept the
    // name; counting characters gives 3.
    QTest::newRow("3 characters, 6 UTF-16 units")
        << QStringLiteral("\U0001F600\U0001F600\U0001F600")
        << QStringLiteral("\U0001F600\U0001F600\U0001F600") << kTooShort;
    // Z, o, e and a combining accent make four code points, but the accent joins the e, which
    // leaves three characters seen.
    QTest::newRow("3 letters seen, one of them decomposed")
        << QStringLiteral("Zoe\u0301") << QStringLiteral("Zoe\u0301") << kTooShort;
    QTest::newRow("4 letters") << "abcd"
                               << "abcd" << kNew;
    QTest::newRow("4 letters, spaces everywhere") << " ab c d "
                                                  << "abcd" << kNew;
    QTest::newRow("4 characters, 8 bytes") << "Été1"
                                           << "Été1" << kNew;
    // Kept, not taken away as a space; a Windows file name cannot hold it.
#ifdef _WIN32
    QTest::newRow("a tab is no space")
        << "ab\tc"
        << "ab\tc" << QStringLiteral("Nom de programme invalide : caractère de contrôle interdit");
#else
    // The tab stays and counts: a, b, tab and c make four characters, just enough.
    QTest::newRow("a tab is no space") << "ab\tc"
                                       << "ab\tc" << kNew;
#endif
    // U+00A0 is kept in the name as typed and counts as the fourth character.
    QTest::newRow("a no-break space is no space")
        << QStringLiteral("ab\u00A0c") << QStringLiteral("ab\u00A0c") << kNew;
}

void TestProgramName::nameLength() {
    QFETCH(QString, typed);
    QFETCH(QString, nomProg);
    QFETCH(QString, message);
    // Any message other than kNew is a refusal, so a row with its own message, such as the tab on
    // Windows, takes the refusal branch and is compared with that message.
    const bool accepted = message == kNew;
    TestWorld world;
    const QString applis = world.makeDir("Applis");
    FormMain* w = reachName(world, world.makeDir("Cartes"), applis);
    QVERIFY(w);
    confirm(w, typed);
    // The name is recorded even when it is refused; the paths are not.
    QCOMPARE(q(w->state().NomProg), nomProg);
    QVERIFY(control<QLabel>(w, "MessModif")->isVisible());
    // The applications folder is empty, so no row can bring up the question about an existing
    // program.
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isVisible());
    QVERIFY(!control<QRadioButton>(w, "RadioBout2")->isVisible());
    if (accepted) {
        QCOMPARE(control<QLabel>(w, "MessModif")->text(), kNew);
        QCOMPARE(q(w->state().AppliPath), applis + "/" + nomProg);
        QVERIFY(control<QComboBox>(w, "ComboBox")->isVisible());
    } else {
        QCOMPARE(control<QLabel>(w, "MessModif")->text(), message);
        // No earlier name was confirmed in this session, so a refusal leaves the paths and the
        // board list at their empty starting values.
        QVERIFY(w->state().AppliPath.empty());
        QVERIFY(w->state().ListCartes.empty());
        QVERIFY(!control<QLabel>(w, "Label3")->isVisible());
        QVERIFY(!control<QComboBox>(w, "ComboBox")->isVisible());
    }
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

// Each row gives an applications folder and a name, then the program folder and the sketch folder
// expected from them; the test builds the other paths from those two.
void TestProgramName::derivedPaths_data() {
    QTest::addColumn<QString>("applis"); // "<root>" stands for the test's folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("appli");
    QTest::addColumn<QString>("ino");

#ifdef _WIN32
    QTest::newRow("D:/Applis") << "D:/Applis"
                               << "Test1"
                               << "D:/Applis/Test1"
                               << "D:/Applis/Test1/Docs/Test1_v1";
    // The backslash of the setting comes out as "/" in the derived paths.
    QTest::newRow("backslashes") << "D:\\Applis"
                                 << "Test1"
                                 << "D:/Applis/Test1"
                                 << "D:/Applis/Test1/Docs/Test1_v1";
#else
    // A relative folder, taken from the folder the tool started in.
    QTest::newRow("D:/Applis") << "D:/Applis"
                               << "Test1"
                               << "<root>/work/D:/Applis/Test1"
                               << "<root>/work/D:/Applis/Test1/Docs/Test1_v1";
#endif
    // An empty setting is not replaced by the starting folder: the paths stay relative and begin
    // with the name itself.
    QTest::newRow("empty applications folder") << ""
                                               << "Test1"
                                               << "Test1"
                                               << "Test1/Docs/Test1_v1";
    // The whole name, with its subfolder, is repeated under Docs, while the .ino file takes just
    // the last component.
    QTest::newRow("name holding /") << "<root>/Applis"
                                    << "Sous/Test2"
                                    << "<root>/Applis/Sous/Test2"
                                    << "<root>/Applis/Sous/Test2/Docs/Sous/Test2_v1";
}

void TestProgramName::derivedPaths() {
    QFETCH(QString, applis);
    QFETCH(QString, name);
    QFETCH(QString, appli);
    QFETCH(QString, ino);
    TestWorld world;
    world.makeDir("Applis");
    const QString cartes = world.makeDir("Cartes");
    // The world's folder is known only at run time, so the table holds a marker that is replaced
    // here in all three paths.
    applis.replace("<root>", world.root());
    appli.replace("<root>", world.root());
    ino.replace("<root>", world.root());
    // Taken before the session starts, with hidden entries included, so that anything created by
    // confirming a name would show up in the comparison at the end.
    const QStringList rootBefore =
        QDir(world.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The parameter file is not there yet: reachName() writes it later, which is why it is removed
    // from the second listing.
    const QStringList workBefore =
        QDir(world.work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    FormMain* w = reachName(world, cartes, applis);
    QVERIFY(w);
    confirm(w, name);
    const AppState& s = w->state();
    // The sketch file is named by the name's last component.
    const QString last = QString(name).replace('\\', '/').section('/', -1);
    QCOMPARE(q(s.AppliPath), appli);
    QCOMPARE(q(s.YamlLocal), appli + "/arduino-cli.yaml");
    QCOMPARE(q(s.ProgPath), appli + "/Docs");
    QCOMPARE(q(s.InoPath), ino);
    QCOMPARE(q(s.ArduiName), ino + "/" + last + "_v1.ino");
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), kNew);
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());

    // Confirming a name creates nothing.
    QCOMPARE(QDir(world.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             rootBefore);
    QStringList workAfter =
        QDir(world.work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    workAfter.removeAll("Fiparam.json");
    QCOMPARE(workAfter, workBefore);
    // This folder is made for every row, even where the setting points elsewhere, and must stay
    // empty.
    QVERIFY(QDir(world.path("Applis")).isEmpty());
}

void TestProgramName::boardVersionList() {
    TestWorld world;
    const QString cartes = world.makeDir("Cartes");
    world.makeDir("Cartes/esp32 3.0.1");
    world.makeDir("Cartes/avr 1.8.6");
    // A plain file among the versions, which must not be offered as one.
    world.makeFile("Cartes/lisez-moi.txt", "x");
    FormMain* w = reachName(world, cartes, world.makeDir("Applis"));
    QVERIFY(w);
    confirm(w, "Test1");
    QStringList expected = readdirOrder(cartes);
    expected.removeAll("lisez-moi.txt");
    // Shows that the helper really read the folder and that just the two version folders are left.
    QCOMPARE(expected.size(), 2);
    // The entry for a new version comes after the folders, wherever the system places those.
    expected << "AUTRE CARTE";
    QVERIFY(control<QLabel>(w, "Label3")->isVisible());
    QVERIFY(control<QComboBox>(w, "ComboBox")->isVisible());
    QCOMPARE(toQ(w->state().ListCartes), expected);
    QCOMPARE(itemsOf(control<QComboBox>(w, "ComboBox")), expected);
    // Nothing chosen yet, and nothing looks chosen.
    QCOMPARE(control<QComboBox>(w, "ComboBox")->currentIndex(), -1);

    // Each confirmation lists the folder again.
    world.makeDir("Cartes/nouvelle");
    // One folder added and one removed since the first confirmation: a list that was merely added
    // to would still hold the removed one.
    QDir(world.path("Cartes/esp32 3.0.1")).removeRecursively();
    confirm(w, "Test2");
    // Read again rather than edited, since the system's order may shift when entries come and go.
    expected = readdirOrder(cartes);
    expected.removeAll("lisez-moi.txt");
    expected << "AUTRE CARTE";
    QCOMPARE(itemsOf(control<QComboBox>(w, "ComboBox")), expected);
    QVERIFY(!expected.contains("esp32 3.0.1"));

    // An empty board-versions folder offers only a new version.
    TestWorld other;
    // w now points to the second world's window; the first world stays alive until the end of the
    // test.
    w = reachName(other, other.makeDir("Cartes"), other.makeDir("Applis"));
    QVERIFY(w);
    confirm(w, "Test1");
    QCOMPARE(itemsOf(control<QComboBox>(w, "ComboBox")), QStringList{"AUTRE CARTE"});
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

// An empty path is not combined with an earlier success, because a first listing needs a folder to
// read.
void TestProgramName::unlistableBoardsFolderStopsTheHandler_data() {
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<bool>("earlierSuccess");
    QTest::newRow("missing folder, first confirmation") << false << false;
    QTest::newRow("empty path, first confirmation") << true << false;
    QTest::newRow("missing folder after a listed one") << false << true;
}

void TestProgramName::unlistableBoardsFolderStopsTheHandler() {
    QFETCH(bool, emptyPath);
    QFETCH(bool, earlierSuccess);
    TestWorld world;
    // Names the folder without making it; it exists just for the row that needs a first success.
    const QString cartes = emptyPath ? QString() : world.path("Cartes");
    if (earlierSuccess)
        world.makeDir("Cartes/avr");
    const QString applis = world.makeDir("Applis");
    world.makeDir("Applis/Prog2"); // exists: the question must not come
    FormMain* w = reachName(world, cartes, applis);
    QVERIFY(w);

    QStringList listBefore;
    QString messBefore;
    // Confirms one name while the folder can be read, keeps what the window then shows, and
    // deletes the folder so that the second confirmation fails.
    if (earlierSuccess) {
        confirm(w, "Prog1");
        QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
        listBefore = itemsOf(control<QComboBox>(w, "ComboBox"));
        QCOMPARE(listBefore, (QStringList{"avr", "AUTRE CARTE"}));
        messBefore = control<QLabel>(w, "MessModif")->text();
        QDir(world.path("Cartes")).removeRecursively();
    }

    {
        // The block limits the capture to this one confirmation, and the lines are read before it
        // ends.
        orvelin::test::StreamCapture capture(1);
        confirm(w, "Prog2");
        const QStringList lines = capture.lines();
        const QString appli = applis + "/Prog2";
        // All seven paths are printed in this order although the listing fails, because they are
        // worked out before the boards folder is read.
        const QStringList expectedTrace{
            "YamlLocal = " + native(appli + "/arduino-cli.yaml"),
            "YamlPath = " + native(kIdeFolder),
            "ProgPath = " + native(appli + "/Docs"),
            "AppliPath = " + native(appli),
            "CartesPath = " + native(cartes),
            "InoPath = " + native(appli + "/Docs/Prog2_v1"),
            "ArduiName = " + native(appli + "/Docs/Prog2_v1/Prog2_v1.ino"),
        };
        QCOMPARE(lines, expectedTrace);
    }
    // The whole message: a long one is shown with its paths elided, whole in its tooltip.
    QCOMPARE(orvelin::test::fullTextOf(control<QLabel>(w, "Messereur")),
             "Erreur : impossible de lire le répertoire des versions de cartes « " +
                 native(cartes) +
                 " » : " + (emptyPath ? "aucun répertoire indiqué" : "dossier introuvable"));
    QVERIFY(control<QLabel>(w, "Messereur")->isVisible());
    // The paths already follow the new name and are not rolled back when the listing fails.
    QCOMPARE(q(w->state().AppliPath), applis + "/Prog2");
    QCOMPARE(q(w->state().ArduiName), applis + "/Prog2/Docs/Prog2_v1/Prog2_v1.ino");
    QVERIFY(control<QLabel>(w, "MessModif")->isVisible());
    // The handler stops before it looks for the program: the text is still that of "Prog1", or
    // empty on a first confirmation, and the question does not appear although "Prog2" exists.
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), messBefore);
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isVisible());
    QVERIFY(!control<QRadioButton>(w, "RadioBout2")->isVisible());
    // The failed listing does not empty the list: the state and the box both keep the earlier
    // entries, or none on a first confirmation.
    QCOMPARE(toQ(w->state().ListCartes), listBefore);
    QCOMPARE(itemsOf(control<QComboBox>(w, "ComboBox")), listBefore);
    // Typing the new name took the list of the earlier one away.
    QVERIFY(!control<QComboBox>(w, "ComboBox")->isVisible());
    QVERIFY(!control<QLabel>(w, "Label3")->isVisible());
}

// Whatever bears the name counts as existing, be it a folder or a plain file.
void TestProgramName::existingProgram_data() {
    QTest::addColumn<bool>("asFile");
    QTest::newRow("program folder") << false;
    QTest::newRow("a file of that name") << true;
}

void TestProgramName::existingProgram() {
    QFETCH(bool, asFile);
    TestWorld world;
    const QString cartes = world.makeDir("Cartes");
    world.makeDir("Cartes/avr");
    const QString applis = world.makeDir("Applis");
    if (asFile)
        world.makeFile("Applis/Prog1", "x");
    else
        world.makeDir("Applis/Prog1/Docs");
    FormMain* w = reachName(world, cartes, applis);
    QVERIFY(w);
    // Planted to tell the two outcomes apart: an existing name leaves this message in place, a new
    // name clears it.
    w->setText(control<QLabel>(w, "Messereur"), QStringLiteral("message antérieur"));

    confirm(w, "Prog1");
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), kExists);
    QVERIFY(control<QLabel>(w, "MessModif")->isVisible());
    QVERIFY(control<QRadioButton>(w, "RadioBout1")->isVisible());
    QVERIFY(control<QRadioButton>(w, "RadioBout2")->isVisible());
    QVERIFY(control<QLabel>(w, "Label3")->isVisible());
    QVERIFY(control<QComboBox>(w, "ComboBox")->isVisible());
    QCOMPARE(itemsOf(control<QComboBox>(w, "ComboBox")), (QStringList{"avr", "AUTRE CARTE"}));
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QStringLiteral("message antérieur"));

    // A new name takes the question and the red message away.
    confirm(w, "Prog9");
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), kNew);
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isVisible());
    QVERIFY(!control<QRadioButton>(w, "RadioBout2")->isVisible());
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

// A folder synced from a Mac holds its name in decomposed form; the same name typed
// here is composed. It is the same program, reached by its folder's own spelling.
void TestProgramName::lookAlikeNameIsTheExistingProgram_data() {
    QTest::addColumn<QString>("folder"); // under Applis, made with a Docs folder
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nomProg");
    QTest::addColumn<bool>("exists");
    // Both look the same on screen but differ as strings: seven code points here, five in the
    // composed form. A plain comparison would take them for two programs.
    const QString decomposed = QStringLiteral("E\u0301le\u0300ve");
    const QString composed = QStringLiteral("\u00C9l\u00E8ve");
    QTest::newRow("decomposed folder, composed name")
        << decomposed << composed << decomposed << true;
    QTest::newRow("composed folder, decomposed name") << composed << decomposed << composed << true;
    // Each component of the name takes the spelling found on disk, not just the last one.
    QTest::newRow("nested, decomposed folders")
        << QStringLiteral("Cre\u0301ations/") + decomposed
        << QStringLiteral("Cr\u00E9ations/") + composed
        << QStringLiteral("Cre\u0301ations/") + decomposed << true;
    // Only the part that exists is respelled: the family folder takes its decomposed form from
    // disk, while the new program's name stays as typed.
    QTest::newRow("look-alike family folder, new program in it")
        << QStringLiteral("Cre\u0301ations/Autre") << QStringLiteral("Cr\u00E9ations/") + composed
        << QStringLiteral("Cre\u0301ations/") + composed << false;
    // The same letters with the accents elsewhere make a different name, so accents are not
    // ignored in the match.
    QTest::newRow("another name") << decomposed << QStringLiteral("Elevé")
                                  << QStringLiteral("Elevé") << false;
}

void TestProgramName::lookAlikeNameIsTheExistingProgram() {
    QFETCH(QString, folder);
    QFETCH(QString, typed);
    QFETCH(QString, nomProg);
    QFETCH(bool, exists);
    TestWorld world;
    const QString applis = world.makeDir("Applis");
    world.makeDir("Applis/" + folder + "/Docs");
    // Compared again at the end: had confirming made a second folder beside its look-alike, the
    // listing would hold both spellings.
    const QStringList before = QDir(applis).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    FormMain* w = reachName(world, world.makeDir("Cartes"), applis);
    QVERIFY(w);
    confirm(w, typed);
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), exists ? kExists : kNew);
    QCOMPARE(q(w->state().NomProg), nomProg);
    // The path uses the folder's spelling too; with the typed one, a file system that tells the
    // two forms apart would lead to another folder.
    QCOMPARE(q(w->state().AppliPath), applis + "/" + nomProg);
    QCOMPARE(q(w->state().ProgPath), applis + "/" + nomProg + "/Docs");
    QCOMPARE(QDir(applis).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestProgramName::nonStaysMarkedForTheNextExistingName() {
    TestWorld world;
    const QString applis = world.makeDir("Applis");
    world.makeDir("Applis/Prog1");
    world.makeDir("Applis/Prog2");
    FormMain* w = reachName(world, world.makeDir("Cartes"), applis);
    QVERIFY(w);
    confirm(w, "Prog1");
    CLICK(control<QRadioButton>(w, "RadioBout2"));
    QCOMPARE(w->varbout(), QStringLiteral("N"));
    // Kept as found, since the test cares that the message survives the next name and not what it
    // says.
    const QString red = control<QLabel>(w, "Messereur")->text();

    confirm(w, "Prog2");
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), kExists);
    QVERIFY(control<QRadioButton>(w, "RadioBout2")->isVisible());
    // The answer carries over to the next existing name without a new click: the button, varbout()
    // and the red message all stay, while the paths move on to "Prog2".
    QVERIFY(control<QRadioButton>(w, "RadioBout2")->isChecked());
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isChecked());
    QCOMPARE(w->varbout(), QStringLiteral("N"));
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), red);
    QCOMPARE(q(w->state().AppliPath), applis + "/Prog2");
}

void TestProgramName::tooShortNameAfterAValidOneKeepsTheEarlierPaths() {
    TestWorld world;
    const QString applis = world.makeDir("Applis");
    world.makeDir("Applis/Test1");
    FormMain* w = reachName(world, world.makeDir("Cartes"), applis);
    QVERIFY(w);
    confirm(w, "Test1");
    QVERIFY(control<QRadioButton>(w, "RadioBout1")->isVisible());
    confirm(w, "ab");
    QCOMPARE(control<QLabel>(w, "MessModif")->text(), kTooShort);
    // After a refusal the state mixes two names: NomProg holds the refused one, while the paths
    // still lead to the last accepted program. Code that reads both must not assume that they
    // agree.
    QCOMPARE(w->state().NomProg, std::string("ab"));
    QCOMPARE(q(w->state().AppliPath), applis + "/Test1");
    QCOMPARE(q(w->state().ArduiName), applis + "/Test1/Docs/Test1_v1/Test1_v1.ino");
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isVisible());
    QVERIFY(!control<QRadioButton>(w, "RadioBout2")->isVisible());
    // The list of the earlier name went when the field changed; it keeps its entries.
    QVERIFY(!control<QComboBox>(w, "ComboBox")->isVisible());
    QVERIFY(!control<QPushButton>(w, "Boutonvalid")->isVisible());
    // The boards folder is empty here, so the entry for a new version is the whole list; it is
    // hidden, not cleared.
    QCOMPARE(itemsOf(control<QComboBox>(w, "ComboBox")), QStringList{"AUTRE CARTE"});
}

void TestProgramName::nameLeavingTheApplicationsFolderIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString start = "Nom de programme invalide : ";
    QTest::newRow("going up") << "../Evasion" << start + "dossier « .. » interdit";
    // Down into Sous, up to the applications folder, then up once more: the path ends beside that
    // folder although it begins inside it.
    QTest::newRow("going up further down")
        << "Sous/../../Evasion" << start + "dossier « .. » interdit";
    QTest::newRow("absolute") << "/tmp/Evasion" << start + "chemin absolu";
    // Two separators in a row would leave an empty component between them; the same message covers
    // a separator at the end.
    QTest::newRow("doubled separator")
        << "Sous//Prog" << start + "séparateur doublé ou en fin de nom";
    QTest::newRow("trailing separator") << "Prog/" << start + "séparateur doublé ou en fin de nom";
    QTest::newRow("current folder") << "./Prog" << start + "dossier « . » interdit";
#ifdef _WIN32
    // A separator on Windows, and a drive or a root leaves the folder there.
    QTest::newRow("backslash") << "..\\Evasion" << start + "dossier « .. » interdit";
    QTest::newRow("drive") << "C:Evasion" << start + "lecteur « C: »";
    QTest::newRow("root with a backslash") << "\\Evasion" << start + "chemin absolu";
#else
    // The paths' "/"-form would read it as a separator.
    QTest::newRow("backslash") << "..\\Evasion" << start + "caractère « \\ » interdit";
#endif
}

// The name is checked beside its length: the message replaces the question, the paths
// of the earlier name stay, and nothing is looked at on disk.
void TestProgramName::nameLeavingTheApplicationsFolderIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestWorld world;
    const QString applis = world.makeDir("Applis");
    // Makes "Test1" an existing program, so that its question and paths are in place before the
    // refused name is typed.
    world.makeDir("Applis/Test1");
    // A real folder beside the applications folder, where "../Evasion" leads: a handler that
    // looked on disk would find it and ask the question about an existing program.
    world.makeDir("Evasion");
    FormMain* w = reachName(world, world.makeDir("Cartes"), applis);
    QVERIFY(w);
    confirm(w, "Test1");
    QVERIFY(control<QRadioButton>(w, "RadioBout1")->isVisible());

    confirm(w, name);

    QCOMPARE(control<QLabel>(w, "MessModif")->text(), message);
    QVERIFY(control<QLabel>(w, "MessModif")->isVisible());
    // The refused name is recorded as typed, as with a name that is too short.
    QCOMPARE(q(w->state().NomProg), name);
    QCOMPARE(q(w->state().AppliPath), applis + "/Test1");
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isVisible());
    QVERIFY(!control<QRadioButton>(w, "RadioBout2")->isVisible());
}

void TestProgramName::earlierBoardChoiceIsStillShown() {
    TestWorld world;
    const QString cartes = world.makeDir("Cartes");
    world.makeDir("Cartes/b1");
    world.makeDir("Cartes/b2");
    FormMain* w = reachName(world, cartes, world.makeDir("Applis"));
    QVERIFY(w);
    confirm(w, "Test1");
    // Set on the state directly, without touching the box, so the name shown at the end can come
    // only from the state.
    w->state().selection = "b2"; // as the list's choice handler records it
    confirm(w, "Test2");
    // Confirming another name fills the list again but does not reset the choice.
    QCOMPARE(w->state().selection, std::optional<std::string>("b2"));
    // The choice is found again by its text in the refilled list; without a recorded choice the
    // box would show nothing selected.
    QCOMPARE(control<QComboBox>(w, "ComboBox")->currentText(), QStringLiteral("b2"));
}

QTEST_MAIN(TestProgramName)
#include "tst_programname.moc"
