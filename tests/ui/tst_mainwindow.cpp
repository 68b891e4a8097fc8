// The real main window, offscreen: its frame and controls, the two start modes, the
// show/hide mechanism, the ways a run ends, and saving and erasing the parameter file.

#include "settings/ParamFile.h"
#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// The window's controls as the user must see them, in creation order.
struct Expected {
    // Serves as the object name that findChild() looks up and, in controlTable_data, as the name
    // of the data row.
    const char* name;
    // Compared with the exact class name from the meta-object, so a control replaced by a subclass
    // with its own Q_OBJECT would fail its row.
    const char* kind;
    // UTF-8 text the control has after a first-use start, before a test changes it. It is decoded
    // with fromUtf8() because several entries hold accented letters.
    const char* text;
    const char* colour;     // nullptr: the toolkit's default
    const char* background; // nullptr: the toolkit's default
    // Top-left corner in the coordinates of the central widget, so the menu bar's height plays no
    // part in it.
    QPoint pos;
    // False for TextBox1, ComboBox and Boutonvalid, which invisible() must leave on screen;
    // controlsWithoutHideStayShown covers those three.
    bool hideable;
    // The default is the window's own size, so rows name a size just where it differs or where
    // bold, the next field, has to be given.
    int pointSize = 11;
    bool bold = false;
};

// clang-format off
const Expected kTable[] = {
    {"LabExArdui", "QLabel", "Fichier de l'exe de l'IDE Arduino ?", "White", "Teal", {10, 10}, true},
    {"LabExeArd1", "QLabel", "Fichier de l'exe de l'IDE Arduino : ", nullptr, "PapayaWhip", {15, 15}, true},
    {"LabExeArd2", "QLabel", "", "RoyalBlue", "PapayaWhip", {250, 15}, true},
    {"TBExeArd", "QLineEdit", "", nullptr, nullptr, {255, 15}, true},
    {"ButtonOK9", "QPushButton", "OK", "Black", "PaleGreen", {690, 10}, true},
    {"Label0", "QLabel", "Chemin complet à copier depuis la ligne \"Cible\" dans \"Propriétés\" de l'icone de l'IDE Arduino sur le bureau", "DarkOliveGreen", "PapayaWhip", {20, 40}, true},
    {"BoutYaml", "QPushButton", "Fichier 'arduino-cli.yaml' utilisé par l'IDE Arduino ?", "White", "Teal", {10, 75}, true},
    {"LabYaml1", "QLabel", "Fichier pref. de l'IDE Arduino : ", nullptr, "PapayaWhip", {15, 80}, true},
    {"LabYaml2", "QLabel", "", "RoyalBlue", "PapayaWhip", {250, 80}, true},
    {"BoutParam", "QPushButton", "Répertoire des dossiers de versions de cartes ?", "White", "Teal", {10, 110}, true},
    {"Labela", "QLabel", "Répertoire des versions de cartes : ", "Black", "PapayaWhip", {15, 115}, true},
    {"Labelb", "QLabel", "Répertoire des versions de cartes : ", "RoyalBlue", "PapayaWhip", {250, 115}, true},
    {"Labelc", "QLabel", "Les 3 questions ci-dessus ne sont posées que lors de la première utilisation de ce programme", "DarkOliveGreen", "PapayaWhip", {20, 145}, true},
    {"ButtonSelect", "QPushButton", "Répertoire des applications", "Black", "PaleGreen", {10, 180}, true},
    {"Label1", "QLabel", "", "RoyalBlue", "PapayaWhip", {220, 185}, true},
    {"ButtonOK0", "QPushButton", "OK", "Black", "PaleGreen", {670, 180}, true},
    {"Label2", "QLabel", "Entrer le nom du programme (sans .ino)", "Black", "PapayaWhip", {20, 230}, true},
    {"TextBox1", "QLineEdit", "", nullptr, nullptr, {320, 230}, false},
    {"ButtonOK1", "QPushButton", "OK", "Black", "PaleGreen", {530, 228}, true},
    {"Label3", "QLabel", "Choix de la version de carte à utiliser", "Black", "PapayaWhip", {20, 330}, true},
    {"ComboBox", "QComboBox", "", nullptr, nullptr, {320, 330}, false},
    {"MessModif", "QLabel", "", "Red", "PapayaWhip", {75, 275}, true, 11, true},
    {"RadioBout1", "QRadioButton", "Oui", nullptr, nullptr, {490, 273}, true},
    {"RadioBout2", "QRadioButton", "Non", nullptr, nullptr, {560, 273}, true},
    {"Label4", "QLabel", "", "Black", "PapayaWhip", {20, 380}, true},
    {"TextBox", "QLineEdit", "", nullptr, nullptr, {320, 380}, true},
    {"Boutonvalid", "QPushButton", "Valider", "Black", "PaleGreen", {350, 430}, false},
    {"Messereur", "QLabel", "", "Red", "PapayaWhip", {150, 500}, true, 12, true},
    {"LabCarteActu", "QLabel", "", "RoyalBlue", "PapayaWhip", {75, 302}, true},
    {"LabVerif", "QLabel", "", "Red", "PapayaWhip", {20, 208}, true, 11, true},
    {"BoutAnnuler", "QPushButton", "Annuler", "Black", "PaleGreen", {670, 215}, true},
};
// clang-format on

// Absolute paths of the system: with a drive on Windows, where "/home" would be taken on
// the current drive.
#ifdef _WIN32
#define ORVELIN_ROOT "C:"
#else
// Empty rather than undefined, so that it can still be joined to the string literal that follows
// it: "" "/opt" is simply "/opt".
#define ORVELIN_ROOT ""
#endif

// Values in the order PathExe, CartesPath, YamlPath, YamlFile, RepertApplis. The initialiser is
// positional and all five are texts, so two swapped entries would still compile. The accented
// letters make the tests cover non-ASCII paths too.
const Param kSaved{ORVELIN_ROOT "/opt/arduino-ide/arduino-ide", ORVELIN_ROOT "/home/éric/Cartes",
                   ORVELIN_ROOT "/home/éric/.arduinoIDE",
                   ORVELIN_ROOT "/home/éric/.arduinoIDE/arduino-cli.yaml",
                   ORVELIN_ROOT "/home/éric/Applis"};

// Names of the controls the user can see.
QSet<QString> shownControls(FormMain* w) {
    // A control that findChild() does not find is left out just like a hidden one. isVisible()
    // also needs the window itself to be shown, so with a hidden window the set is empty whatever
    // the controls' own state.
    QSet<QString> names;
    for (const Expected& e : kTable) {
        auto* c = w->findChild<QWidget*>(QLatin1String(e.name));
        if (c && c->isVisible())
            names.insert(QLatin1String(e.name));
    }
    return names;
}

// Builds the expected side of a comparison with shownControls(). As both are sets, the order in
// which a test lists the names does not matter, but one control too many or too few makes them
// differ.
QSet<QString> names(std::initializer_list<const char*> list) {
    QSet<QString> s;
    for (const char* n : list)
        s.insert(QLatin1String(n));
    return s;
}

// Draws the widget into an image and reads one point of it. The point counts image pixels, which
// match the widget's coordinates at a device pixel ratio of 1.
QColor pixel(QWidget* w, QPoint at) {
    return w->grab().toImage().pixelColor(at);
}

// The colour that covers most of a control as drawn: its background.
QColor dominantColour(QWidget* w) {
    // Draws the control once and counts each colour over the whole image. Looking at one fixed
    // point instead could hit a letter or a border.
    const QImage image = w->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    // Below any real count, so the first entry is taken. On a tie the entry met first is kept, and
    // a hash has no fixed order.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    // This QColor constructor ignores alpha, so the result is opaque and can be compared with a
    // named colour.
    return QColor(best);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file, so tests that care
    // about the difference check existence on their own.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test calls the private slots as tests, except those ending in _data, which first fill the
// rows for the slot of the same name. The class has no fields and each test builds its own
// TestWorld, so no state passes from one test to another through this object.
class TstMainWindow : public QObject {
    Q_OBJECT

private slots:
    void frameOfTheWindow();
    void controlsAreCreatedHiddenInTableOrder();
    void controlTable_data();
    void controlTable();
    void firstUseMode();
    void returningMode();
    void returningModeWithSkippedAnswers();
    void unusableParameterFile_data();
    void unusableParameterFile();
    void aChangeLeftHalfMadeIsTakenBackAtStart();
    void hiddenControlKeepsTextStateAndPlace();
    void controlsWithoutHideStayShown();
    void runEnds_data();
    void runEnds();
    void eraseParameterFile();
    void eraseWithoutParameterFile();
    void eraseRefusedForAFolder();
    void saveOnlyWhenSettingsChanged();
    void saveWritesFileAndTellsWhere();
    void failedSaveKeepsEarlierFileAndLabel_data();
    void failedSaveKeepsEarlierFileAndLabel();
};

void TstMainWindow::frameOfTheWindow() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    // The frame's position and the layout of the menu bar and client area are final only once the
    // window is on screen, so nothing is measured before this.
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QCOMPARE(w->windowTitle(),
             QStringLiteral("Orvelin : Création ou modification d'un programme Arduino"));
    QCOMPARE(w->frameGeometry().topLeft(), QPoint(300, 200));
    QWidget* client = w->centralWidget();
    QCOMPARE(client->size(), QSize(750, 550));
    // The client area starts right under the menu bar. QRect::bottom() is the last row inside the
    // rectangle, hence the + 1: a bar of 22 rows from y = 0 has bottom 21, and the client starts
    // at 22.
    QCOMPARE(client->y(), w->menuBar()->geometry().bottom() + 1);
    QCOMPARE(w->font().family(), QStringLiteral("Arial"));
    QCOMPARE(w->font().pointSize(), 11);
    QCOMPARE(w->menuBar()->font(), w->font());

    // Fixed in both directions: a request for another size changes nothing.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // The size is read back instead of written as a number, since the full window also holds the
    // menu bar, whose height depends on the style. The 750 by 550 applies to the client area
    // alone.
    const QSize before = w->size();
    w->resize(before + QSize(200, 100));
    QCOMPARE(w->size(), before);
    QCOMPARE(client->size(), QSize(750, 550));

    // The client area shows the window's colour where no control stands.
    QCOMPARE(pixel(w, client->mapTo(w, QPoint(740, 540))), QColor(QStringLiteral("papayawhip")));
}

// Builds the form directly, without startSession(), so that no start mode has shown any control
// yet.
void TstMainWindow::controlsAreCreatedHiddenInTableOrder() {
    TestWorld world;
    FormMain w(computeStartupValues(toFsPath(test::binDir().toStdString())));
    w.createMenus();
    w.createControls();

    // children() lists objects in the order they were added to the parent, which makes creation
    // order testable. Children that are not widgets are skipped.
    QStringList created;
    for (QObject* child : w.centralWidget()->children())
        if (child->isWidgetType())
            created << child->objectName();
    QStringList table;
    for (const Expected& e : kTable)
        table << QLatin1String(e.name);
    QCOMPARE(created, table);

    // A child made before its window is shown appears along with it unless it was hidden
    // explicitly. Before show() the check below would pass for any control; after it, an empty set
    // proves that each control was hidden.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(shownControls(&w).isEmpty());
}

void TstMainWindow::controlTable_data() {
    // The column holds an index into kTable instead of the entry itself, so Expected needs no
    // registration as a Qt meta type.
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kTable)); ++i)
        QTest::newRow(kTable[i].name) << i;
}

// Kind, text, colours, font and place of each control, as shown.
void TstMainWindow::controlTable() {
    QFETCH(int, row);
    const Expected& e = kTable[row];
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    auto* c = w->findChild<QWidget*>(QLatin1String(e.name));
    QVERIFY(c);
    // The position checked further down is relative to the parent, so it means something only if
    // the parent is the client area.
    QCOMPARE(c->parentWidget(), w->centralWidget());
    // QCOMPARE compares two C strings by content, not by address.
    QCOMPARE(c->metaObject()->className(), e.kind);
    QCOMPARE(textOf(c), QString::fromUtf8(e.text));

    // Many rows are hidden in first-use mode. Showing the control explicitly lets one test body
    // serve them all, whichever mode would normally show them.
    w->visible(c);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(c->isVisible());
    QCOMPARE(c->pos(), e.pos);

    QCOMPARE(c->font().family(), QStringLiteral("Arial"));
    QCOMPARE(c->font().pointSize(), e.pointSize);
    QCOMPARE(c->font().bold(), e.bold);
    // The font really drawn has the size asked for (Arial or its metric twin).
    QCOMPARE(QFontInfo(c->font()).pixelSize(),
             QFontInfo(QFont(QStringLiteral("Arial"), e.pointSize)).pixelSize());

    // A row without a colour is held to the application palette, not to a fixed value, so the test
    // follows the style it runs under.
    const QColor text = e.colour ? QColor(QString::fromLatin1(e.colour).toLower())
                                 : QApplication::palette().color(QPalette::WindowText);
    // The role differs by kind of control: a push button draws its text with ButtonText, a label
    // with WindowText. Line edits and combo boxes are left out; their rows give no colour.
    if (!qobject_cast<QLineEdit*>(c) && !qobject_cast<QComboBox*>(c))
        QCOMPARE(c->palette().color(c->foregroundRole()), text);

    // The background: the given colour, or the toolkit's own (never the window's).
    if (textOf(c).isEmpty() && qobject_cast<QLabel*>(c))
        w->setText(c, QStringLiteral("Texte d'essai"));
    // The letters cover fewer pixels than the surface behind them, so the most frequent colour is
    // the background. An empty label was given a text just above so that it has an area to draw.
    const QColor background = dominantColour(c);
    if (e.background)
        QCOMPARE(background, QColor(QString::fromLatin1(e.background).toLower()));
    else
        QVERIFY2(background != QColor(QStringLiteral("papayawhip")), qPrintable(background.name()));

    if (e.hideable) {
        w->invisible(c);
        QVERIFY(!c->isVisible());
    }
}

void TstMainWindow::firstUseMode() {
    TestWorld world;
    // Started before the session because the start itself prints; a later capture would miss the
    // line checked below. 1 is standard output, 2 is standard error.
    StreamCapture out(1);
    world.startSession();
    FormMain* w = world.window();

    QCOMPARE(shownControls(w), names({"LabExArdui", "Label0", "TBExeArd", "ButtonOK9", "BoutParam",
                                      "BoutYaml", "Labelc", "Messereur"}));
    // Row 12, counted from 0, is Labelc. Inserting or moving a row above it in kTable shifts this
    // index.
    QCOMPARE(control<QLabel>(w, "Labelc")->text(), QString::fromUtf8(kTable[12].text));
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
    // The window remembers its focus child even while inactive, so this holds at once.
    // QApplication::focusWidget() needs an active window, hence the wait before the second check.
    QCOMPARE(w->focusWidget(), control<QLineEdit>(w, "TBExeArd"));
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>(w, "TBExeArd"));

    const AppState& s = w->state();
    // With no parameter file the state is in creation mode: CreParam is set, and ModParam, which
    // marks a later change of settings, is not.
    QVERIFY(s.CreParam);
    QVERIFY(!s.ModParam);
    QCOMPARE(q(s.LocActu), native(world.work()));
    QCOMPARE(q(s.FiParam), world.paramFile());
    QVERIFY(s.PathExe.empty() && s.CartesPath.empty() && s.RepertApplis.empty());
    // Only the shape is checked, two digits, two digits, four digits, because the value depends on
    // the day of the run.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$"))
                .match(q(s.Datjour))
                .hasMatch());
    QCOMPARE(out.lines(), QStringList{QStringLiteral("LocActu = ") + native(world.work())});
    // Starting does not create the file; that is left to saveParam.
    QVERIFY(!QFile::exists(world.paramFile()));
}

void TstMainWindow::returningMode() {
    TestWorld world;
    // Written by hand: a byte-order mark, another order, a further member.
    const QByteArray file = "\xEF\xBB\xBF{\"RepertApplis\": \"" ORVELIN_ROOT "/home/éric/Applis\", "
                            "\"Extra\": 1,\n\"PathExe\": \"" ORVELIN_ROOT
                            "/opt/arduino-ide/arduino-ide\", \"CartesPath\": \"" ORVELIN_ROOT
                            "/home/éric/Cartes\",\n\"YamlPath\": \"" ORVELIN_ROOT
                            "/home/éric/.arduinoIDE\", \"YamlFile\": \"" ORVELIN_ROOT
                            "/home/éric/.arduinoIDE/arduino-cli.yaml\"}";
    // Written as raw bytes instead of through writeParam(), so that the reader meets a layout the
    // program would not write itself. The same bytes are compared again at the end.
    world.makeFile(QStringLiteral("work/Fiparam.json"), file);
    StreamCapture out(1);
    world.startSession();
    FormMain* w = world.window();

    // None of these paths exists here: the check under the settings names all four.
    QCOMPARE(shownControls(w),
             names({"LabExeArd1", "LabExeArd2", "Labela", "Labelb", "ButtonSelect", "Label1",
                    "LabYaml1", "LabYaml2", "Labelc", "ButtonOK0", "Messereur", "LabVerif"}));
    // The file holds five paths but four have a label here: PathExe, CartesPath, RepertApplis and
    // YamlFile. YamlPath has none.
    QCOMPARE(control<QLabel>(w, "LabVerif")->text().count(QStringLiteral("n'existe plus")), 4);
    QCOMPARE(control<QLabel>(w, "LabExeArd2")->text(), native(q(kSaved.PathExe)));
    QCOMPARE(control<QLabel>(w, "Labelb")->text(), native(q(kSaved.CartesPath)));
    QCOMPARE(control<QLabel>(w, "Label1")->text(), native(q(kSaved.RepertApplis)));
    QCOMPARE(test::wholeText(control<QLabel>(w, "LabYaml2")), native(q(kSaved.YamlFile)));
    QCOMPARE(control<QLabel>(w, "Labelc")->text(),
             QStringLiteral("(Paramètres ci-dessus issus de ") + native(world.paramFile()));
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
    // Shown texts fit their labels.
    QVERIFY(control<QLabel>(w, "LabYaml2")->width() >=
            control<QLabel>(w, "LabYaml2")->sizeHint().width());

    const AppState& s = w->state();
    QVERIFY(!s.CreParam);
    QCOMPARE(q(s.PathExe), q(kSaved.PathExe));
    QCOMPARE(q(s.CartesPath), q(kSaved.CartesPath));
    QCOMPARE(q(s.YamlPath), q(kSaved.YamlPath));
    QCOMPARE(q(s.YamlFile), q(kSaved.YamlFile));
    QCOMPARE(q(s.RepertApplis), q(kSaved.RepertApplis));
    // YamlName is not a member of the file; it is the last part of YamlFile, so
    // .../.arduinoIDE/arduino-cli.yaml gives arduino-cli.yaml.
    QCOMPARE(q(s.YamlName), QStringLiteral("arduino-cli.yaml"));

    // The start echoes the file's text as one line: the byte-order mark is gone and each line
    // break has become a space, so "1,", a line break and "PathExe" come out as "1, " followed by
    // "PathExe". The unknown member Extra is still there, as the text is echoed and not rebuilt
    // from the settings.
    QCOMPARE(out.lines(),
             (QStringList{
                 QStringLiteral("LocActu = ") + native(world.work()),
                 QStringLiteral("{\"RepertApplis\": \"" ORVELIN_ROOT "/home/éric/Applis\", "
                                "\"Extra\": 1, \"PathExe\": \"" ORVELIN_ROOT
                                "/opt/arduino-ide/arduino-ide\", \"CartesPath\": \"" ORVELIN_ROOT
                                "/home/éric/Cartes\", \"YamlPath\": \"" ORVELIN_ROOT
                                "/home/éric/.arduinoIDE\", \"YamlFile\": \"" ORVELIN_ROOT
                                "/home/éric/.arduinoIDE/arduino-cli.yaml\"}"),
                 QStringLiteral("YamlName= arduino-cli.yaml")}));
    // Reading leaves the file byte for byte as it was: mark, order and extra member are not
    // normalised.
    QCOMPARE(fileBytes(world.paramFile()), file);
}

// Empty members are valid answers, not missing ones: the file is accepted, the window opens in
// returning mode, and the labels concerned are shown without text.
void TstMainWindow::returningModeWithSkippedAnswers() {
    TestWorld world;
    world.writeParam(Param{"", "/c", "", "", "/a"});
    world.startSession();
    FormMain* w = world.window();
    QVERIFY(!w->state().CreParam);
    QVERIFY(control<QPushButton>(w, "ButtonOK0")->isVisible());
    QVERIFY(control<QLabel>(w, "LabExeArd2")->isVisible());
    QCOMPARE(control<QLabel>(w, "LabExeArd2")->text(), QString());
    QCOMPARE(test::wholeText(control<QLabel>(w, "LabYaml2")), QString());
    // An empty YamlFile yields an empty name and, as checked next, no error message.
    QCOMPARE(q(w->state().YamlName), QString());
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

void TstMainWindow::unusableParameterFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    // A fragment the message must contain, not the whole message, so the wording around it may
    // change.
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("fichier vide");
    // The byte E9 announces a three-byte UTF-8 sequence, but the letter r that follows cannot
    // continue one, so decoding fails. The rest is well-formed JSON, which keeps this row apart
    // from the next.
    QTest::newRow("not UTF-8") << QByteArray("{\"PathExe\": \"/home/\xE9ric\"}")
                               << QStringLiteral("UTF-8");
    QTest::newRow("not JSON") << QByteArray("PathExe=/opt") << QStringLiteral("JSON");
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringLiteral("objet");
    // Four of the five members are present and empty. As returningModeWithSkippedAnswers shows
    // that empty is accepted, the missing one alone causes the refusal.
    QTest::newRow("missing member")
        << QByteArray(R"({"PathExe": "", "CartesPath": "", "YamlPath": "", "YamlFile": ""})")
        << QStringLiteral("« RepertApplis » absent");
    QTest::newRow("YamlFile not a text")
        << QByteArray(
               R"({"PathExe": "", "CartesPath": "", "YamlPath": "", "YamlFile": 3, "RepertApplis": ""})")
        << QStringLiteral("« YamlFile »");
}

// First-use mode, and a red message naming the file and why; the file is left as it is.
void TstMainWindow::unusableParameterFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TestWorld world;
    world.makeFile(QStringLiteral("work/Fiparam.json"), bytes);
    StreamCapture err(2);
    world.startSession();
    FormMain* w = world.window();

    QVERIFY(w->state().CreParam);
    QCOMPARE(shownControls(w), names({"LabExArdui", "Label0", "TBExeArd", "ButtonOK9", "BoutParam",
                                      "BoutYaml", "Labelc", "Messereur"}));
    QCOMPARE(w->focusWidget(), control<QLineEdit>(w, "TBExeArd"));
    // The whole message: a long one is shown with its paths elided, whole in its tooltip.
    const QString message = orvelin::test::fullTextOf(control<QLabel>(w, "Messereur"));
    QVERIFY2(message.startsWith(QStringLiteral("Fichier de paramètres inutilisable : ") +
                                native(world.paramFile())),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(control<QLabel>(w, "Messereur")->palette().color(QPalette::WindowText),
             QColor(Qt::red));
    // The same complete text goes to standard error, not the shortened one the label may show.
    QVERIFY(err.text().contains(message));
    QCOMPARE(fileBytes(world.paramFile()), bytes);
}

// A run killed in the middle of a creation left its journal: the next start takes the
// change back before anything else, temporary file included, and says so in one line.
void TstMainWindow::aChangeLeftHalfMadeIsTakenBackAtStart() {
    TestWorld world;
    world.writeParam(Param{"", "/c", "", "", "/a"});
    const QString program = world.path(QStringLiteral("Applis/Moitié"));
    {
        // The description given here is what the start repeats in its message, so it must match
        // the line built further down word for word.
        const auto journal = Journal::onDisk(
            changeJournalFile(), "création du programme « " + native(program).toStdString() + " »");
        // Each step is entered in the journal before it is done. A run killed between the two
        // leaves an entry for something that may not exist, which can still be undone, and not a
        // folder nobody knows about.
        journal->makingFolder(toFsPath(program.toStdString()));
        QVERIFY(QDir().mkpath(program));
        journal->makingFile(toFsPath((program + QStringLiteral("/Moitié.ino")).toStdString()),
                            "//\n");
        world.makeFile(QStringLiteral("Applis/Moitié/Moitié.ino"), "//\n");
        // This file has no entry of its own in the journal, and its content is cut short compared
        // with the announced "//" and line break. The folder can disappear only if it is removed
        // as well.
        world.makeFile(QStringLiteral("Applis/Moitié/.orv-0123456789ab"), "//");
        // The run ends here as a killed one does: the journal stays on disk.
    }
    StreamCapture err(2);
    world.startSession();
    FormMain* w = world.window();

    const QString line = QStringLiteral("Opération interrompue d'Orvelin défaite : création du "
                                        "programme « ") +
                         native(program) + QStringLiteral(" »");
    QCOMPARE(orvelin::test::fullTextOf(control<QLabel>(w, "Messereur")), line);
    QVERIFY(err.text().contains(line));
    QVERIFY(!QFileInfo::exists(program));
    // The hidden entries are listed too: a name starting with a dot would otherwise escape the
    // check on Linux.
    QCOMPARE(QDir(world.path(QStringLiteral("Applis")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // The journal goes once the change is undone, so a further start has nothing left to take
    // back.
    QVERIFY(!QFileInfo::exists(QString::fromStdString(fromFsPath(changeJournalFile()))));
}

void TstMainWindow::hiddenControlKeepsTextStateAndPlace() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Typed as key events, as a user would, so the field's content is real input that the hide and
    // show cycles below must not lose.
    QTest::keyClicks(control<QLineEdit>(w, "TBExeArd"), QStringLiteral("C:\\Arduino\\arduino.exe"));
    control<QRadioButton>(w, "RadioBout2")->setChecked(true);

    for (const Expected& e : kTable) {
        if (!e.hideable)
            continue;
        auto* c = w->findChild<QWidget*>(QLatin1String(e.name));
        if (qobject_cast<QLabel*>(c))
            w->setText(c, QStringLiteral("texte de %1").arg(QLatin1String(e.name)));
        // Shown before text and geometry are read, because the reference must be the control as
        // displayed with its new text. Hiding and showing is then compared with that.
        w->visible(c);
        const QString text = textOf(c);
        const QRect place = c->geometry();
        w->invisible(c);
        QVERIFY2(!c->isVisible(), e.name);
        w->visible(c);
        w->visible(c); // showing it again changes nothing
        QVERIFY2(c->isVisible(), e.name);
        QCOMPARE(textOf(c), text);
        QCOMPARE(c->geometry(), place);
    }
    QCOMPARE(control<QLineEdit>(w, "TBExeArd")->text(), QStringLiteral("C:\\Arduino\\arduino.exe"));
    QVERIFY(control<QRadioButton>(w, "RadioBout2")->isChecked());
    // Checking RadioBout2 excludes RadioBout1, and showing either again must not bring back
    // another choice.
    QVERIFY(!control<QRadioButton>(w, "RadioBout1")->isChecked());

    // A label's text set while hidden shows at once when it is shown.
    w->invisible(control<QLabel>(w, "Label4"));
    w->setText(control<QLabel>(w, "Label4"),
               QStringLiteral("Entrer le nom de la nouvelle version de carte"));
    w->visible(control<QLabel>(w, "Label4"));
    QCOMPARE(control<QLabel>(w, "Label4")->text(),
             QStringLiteral("Entrer le nom de la nouvelle version de carte"));
    // The width follows the new text although it was set while the label was hidden; a label kept
    // at its old width would cut the sentence off.
    QVERIFY(control<QLabel>(w, "Label4")->width() >=
            control<QLabel>(w, "Label4")->sizeHint().width());
}

void TstMainWindow::controlsWithoutHideStayShown() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The casts give the list a single element type; without them the range of a line edit, a
    // combo box and a button could not be deduced.
    for (QWidget* c : {static_cast<QWidget*>(control<QLineEdit>(w, "TextBox1")),
                       static_cast<QWidget*>(control<QComboBox>(w, "ComboBox")),
                       static_cast<QWidget*>(control<QPushButton>(w, "Boutonvalid"))}) {
        // None of the three is shown in first-use mode, so each is shown first; only then does the
        // invisible() call that follows have something it could hide.
        w->visible(c);
        w->invisible(c);
        QVERIFY2(c->isVisible(), qPrintable(c->objectName()));
    }
}

void TstMainWindow::runEnds_data() {
    QTest::addColumn<bool>("viaMenu");
    QTest::newRow("Fichier > Quitter") << true;
    QTest::newRow("close button") << false;
}

// "Quitter" and the window's close button end the run with status 0 and destroy the
// window; the parameter file is left as it is.
void TstMainWindow::runEnds() {
    QFETCH(bool, viaMenu);
    TestWorld world;
    world.writeParam(kSaved);
    const QByteArray saved = fileBytes(world.paramFile());
    Session& session = world.startSession();
    // A QPointer becomes null when the window is destroyed, which is how the end of the test sees
    // it. A plain pointer would dangle.
    QPointer<FormMain> w = world.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Set up before the action, since a spy records only signals emitted after its creation.
    QSignalSpy ended(&session, &Session::finished);

    if (viaMenu) {
        QAction* quit = menuEntry(w, QStringLiteral("Fichier"), QStringLiteral("Quitter"));
        QVERIFY(quit);
        quit->trigger();
    } else {
        QVERIFY(w->close());
    }
    // Exactly one signal: closing the window as part of quitting must not report the end a second
    // time.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    // Retried while events are processed, as the window may be destroyed only after control
    // returns to the event loop.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(fileBytes(world.paramFile()), saved);
}

void TstMainWindow::eraseParameterFile() {
    TestWorld world;
    world.writeParam(kSaved);
    Session& session = world.startSession();
    QPointer<FormMain> w = world.window();
    QSignalSpy ended(&session, &Session::finished);
    // The file erased is the one of the working folder at start.
    const QString elsewhere = world.makeDir(QStringLiteral("ailleurs"));
    // The current folder is moved after the start and given a file of the same name. Had the path
    // been worked out again at the time of erasing, this second file would be the one to go.
    QDir::setCurrent(elsewhere);
    world.makeFile(QStringLiteral("ailleurs/Fiparam.json"), "{}");

    // Captured after the start, so the lines the start prints are not in the comparison.
    StreamCapture out(1);
    QAction* erase =
        menuEntry(w, QStringLiteral("Param"), QStringLiteral("Effacer fichier paramètres"));
    QVERIFY(erase);
    erase->trigger();

    QVERIFY(!QFile::exists(world.paramFile()));
    QVERIFY(QFile::exists(elsewhere + QStringLiteral("/Fiparam.json")));
    QCOMPARE(out.lines(), QStringList{QStringLiteral("Fichier '") + native(world.paramFile()) +
                                      QStringLiteral("' supprimé")});
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toInt(), 0);
    QTRY_VERIFY(w.isNull());
}

void TstMainWindow::eraseWithoutParameterFile() {
    TestWorld world;
    Session& session = world.startSession();
    FormMain* w = world.window();
    QSignalSpy ended(&session, &Session::finished);
    const QSet<QString> before = shownControls(w);

    menuEntry(w, QStringLiteral("Param"), QStringLiteral("Effacer fichier paramètres"))->trigger();
    // Lets queued events run, so that an end of the run or a change to the window that comes a
    // little late is still caught by the checks below.
    QTest::qWait(20);
    QCOMPARE(ended.count(), 0);
    QVERIFY(world.window());
    QVERIFY(w->isVisible());
    QCOMPARE(shownControls(w), before);
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());
}

// A folder standing where the file would be is not erased: the failure is shown and
// the run goes on.
void TstMainWindow::eraseRefusedForAFolder() {
    TestWorld world;
    // Creating a file below Fiparam.json turns that name into a folder. The file inside also shows
    // whether anything was removed from it.
    world.makeFile(QStringLiteral("work/Fiparam.json/dedans.txt"), "x");
    Session& session = world.startSession();
    FormMain* w = world.window();
    QSignalSpy ended(&session, &Session::finished);
    StreamCapture err(2);

    menuEntry(w, QStringLiteral("Param"), QStringLiteral("Effacer fichier paramètres"))->trigger();
    QTest::qWait(20);
    QCOMPARE(ended.count(), 0);
    QVERIFY(w->isVisible());
    QVERIFY(QFile::exists(world.paramFile() + QStringLiteral("/dedans.txt")));
    QVERIFY2(control<QLabel>(w, "Messereur")->text().startsWith(QStringLiteral("Erreur : ")),
             qPrintable(control<QLabel>(w, "Messereur")->text()));
    QVERIFY(control<QLabel>(w, "Messereur")->isVisible());
    QVERIFY(err.text().contains(control<QLabel>(w, "Messereur")->text()));
}

void TstMainWindow::saveOnlyWhenSettingsChanged() {
    TestWorld world;
    world.writeParam(kSaved);
    const QByteArray saved = fileBytes(world.paramFile());
    world.startSession();
    FormMain* w = world.window();
    const QString labelc = control<QLabel>(w, "Labelc")->text();
    // The value is changed but ModParam is not set. The flags decide whether to save, not a
    // comparison with the file, so this change must stay in memory.
    w->state().RepertApplis = "/autre";

    StreamCapture out(1);
    w->guarded(&FormMain::saveParam);
    QCOMPARE(fileBytes(world.paramFile()), saved);
    QCOMPARE(control<QLabel>(w, "Labelc")->text(), labelc);
    QVERIFY(out.lines().isEmpty());
}

void TstMainWindow::saveWritesFileAndTellsWhere() {
    TestWorld world;
    world.startSession(); // first use: CreParam
    FormMain* w = world.window();
    AppState& s = w->state();
    // Quotes inside the value force the writer to escape them; the expected text below has a
    // backslash before each.
    s.PathExe = "C:/Arduino IDE/Arduino \"IDE\".exe";
    s.CartesPath = "/home/éric/Cartes";
    s.YamlPath = "";
    s.YamlFile = "";
    s.RepertApplis = "/home/éric/Applis";

    StreamCapture out(1);
    w->guarded(&FormMain::saveParam);
    QByteArray expected = "{\n"
                          "  \"PathExe\": \"C:/Arduino IDE/Arduino \\\"IDE\\\".exe\",\n"
                          "  \"CartesPath\": \"/home/\xC3\xA9ric/Cartes\",\n"
                          "  \"YamlPath\": \"\",\n"
                          "  \"YamlFile\": \"\",\n"
                          "  \"RepertApplis\": \"/home/\xC3\xA9ric/Applis\"\n"
                          "}";
#ifdef _WIN32
    // On Windows the file is written with CR LF line ends.
    expected.replace("\n", "\r\n");
#endif
    QCOMPARE(fileBytes(world.paramFile()), expected);
    QCOMPARE(control<QLabel>(w, "Labelc")->text(),
             QStringLiteral("Paramètres enregistrés dans : ") + native(world.paramFile()));
    QVERIFY(control<QLabel>(w, "Labelc")->isVisible());
    // The whole output of the save: the file's path, then four of the five settings. PathExe is
    // written to the file but not printed.
    QCOMPARE(out.lines(),
             (QStringList{
                 QStringLiteral("FiParam = ") + native(world.paramFile()),
                 QStringLiteral("CartesPath = ") + native(QStringLiteral("/home/éric/Cartes")),
                 QStringLiteral("YamlPath = "), QStringLiteral("YamlFile = "),
                 QStringLiteral("RepertApplis = ") + native(QStringLiteral("/home/éric/Applis"))}));
    QCOMPARE(control<QLabel>(w, "Messereur")->text(), QString());

    // Every later save rewrites the whole file.
    s.RepertApplis = "/a";
    // No flag is touched between the two saves, so one save does not stop the next from writing
    // during a first use.
    w->guarded(&FormMain::saveParam);
    QCOMPARE(loadParamFile(toFsPath(world.paramFile().toStdString())).param.RepertApplis, "/a");

    // Returning mode after choosing another applications folder saves too.
    world.startSession();
    // The new session has its own window. w is fetched again, and s, which refers to the earlier
    // window's state, is not used from here on.
    w = world.window();
    QVERIFY(!w->state().CreParam);
    // Set by hand in place of choosing another folder. Without it a returning session would skip
    // the save, as saveOnlyWhenSettingsChanged shows.
    w->state().ModParam = true;
    w->state().RepertApplis = "/b";
    w->guarded(&FormMain::saveParam);
    const ParamLoad back = loadParamFile(toFsPath(world.paramFile().toStdString()));
    QCOMPARE(back.param.RepertApplis, "/b");
#ifdef _WIN32
    QCOMPARE(back.param.PathExe, "C:/Arduino IDE/Arduino \"IDE\".exe");
#else
    // Relative on Linux: the start took it from the folder it started in.
    QCOMPARE(QString::fromStdString(back.param.PathExe),
             world.work() + "/C:/Arduino IDE/Arduino \"IDE\".exe");
#endif
}

void TstMainWindow::failedSaveKeepsEarlierFileAndLabel_data() {
    QTest::addColumn<bool>("midway");
    QTest::newRow("write stops midway") << true;
    QTest::newRow("folder in the way") << false;
}

// A failed save keeps the earlier file whole and Labelc's text, and tells the user.
void TstMainWindow::failedSaveKeepsEarlierFileAndLabel() {
    QFETCH(bool, midway);
    TestWorld world;
    world.writeParam(kSaved);
    world.startSession();
    FormMain* w = world.window();
    const QString labelc = control<QLabel>(w, "Labelc")->text();
    w->state().ModParam = true;
    // Long enough that the file cannot fit in the 1024-byte limit set below, so the write breaks
    // off partway.
    w->state().RepertApplis = std::string(3000, 'a');

    QString path = world.paramFile();
    if (!midway) {
        path = world.makeDir(QStringLiteral("work/dossier.json"));
        // The save now aims at a folder, which a file cannot replace. The earlier file keeps its
        // name, so the same checks serve both rows.
        w->state().FiParam = path.toStdString();
    }
    const QByteArray before = fileBytes(world.paramFile());
    // What a refused save leaves: the earlier file alone in the folder, the window as it
    // was, and the failure in red with the file's path.
    const auto checkRefused = [&](const QString& attempt) {
        QVERIFY2(fileBytes(world.paramFile()) == before, qUtf8Printable(attempt));
        // Lists files alone, so the folder dossier.json does not count, but includes hidden and
        // system ones, so a temporary file left behind by the failed save would show up.
        QCOMPARE(QDir(world.work()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("Fiparam.json")});
        QCOMPARE(control<QLabel>(w, "Labelc")->text(), labelc);
        QVERIFY2(control<QLabel>(w, "Messereur")->text().startsWith(QStringLiteral("Erreur : ")),
                 qUtf8Printable(attempt + control<QLabel>(w, "Messereur")->text()));
        // The label may shorten a long path, so the path is looked for in the full text.
        QVERIFY2(test::fullTextOf(control<QLabel>(w, "Messereur")).contains(native(path)),
                 qUtf8Printable(attempt + test::fullTextOf(control<QLabel>(w, "Messereur"))));
        QVERIFY(control<QLabel>(w, "Messereur")->isVisible());
        QVERIFY(w->isVisible());
    };
#ifdef _WIN32
    if (midway) {
        // Windows has no per-process file-size limit to stop a write midway: each change
        // of the save is refused in turn instead, then the save goes through.
        int refused = 0;
        // For each n the n-th change of a save is made to fail. If a save makes three changes, n =
        // 1 to 3 are refused; at n = 4 only three are counted, that save went through, and the
        // loop ends with refused at 3.
        for (int n = 1; n < 20; ++n) {
            // Cleared each round, so that the message checked comes from this attempt and not from
            // the one before.
            w->setText(control<QLabel>(w, "Messereur"), QString());
            faultinjection::failChange(n);
            w->guarded(&FormMain::saveParam);
            // Read before the injection is switched off, while the count still belongs to the save
            // just made.
            const bool reached = faultinjection::changesCounted() >= n;
            faultinjection::failChange(0);
            if (!reached)
                break;
            ++refused;
            checkRefused(QStringLiteral("change %1: ").arg(n));
            // A failed check inside the lambda returns from the lambda only, so the test has to
            // stop itself here.
            if (QTest::currentTestFailed())
                return;
        }
        // Without this, an injection that never takes effect would end the loop in its first round
        // with nothing checked.
        QVERIFY(refused > 0);
        QVERIFY(fileBytes(world.paramFile()).contains(QByteArray(3000, 'a')));
        return;
    }
#endif
    {
        // Held by a pointer so that the limit is set for one row only, and declared in a block so
        // that it is lifted before checkRefused reads files and reports.
        std::unique_ptr<test::FileSizeLimit> limit;
        if (midway)
            limit = std::make_unique<test::FileSizeLimit>(1024);
        w->guarded(&FormMain::saveParam);
    }
    checkRefused(QString());
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
