#include "ui/FormMain.h"

#include "ui/AlertWindow.h"
#include "ui/CorrectionSnapshot.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/FolderListing.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"
#include "workspace/program/Boards.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCollator>
#include <QColor>
#include <QComboBox>
#include <QCompleter>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvelin {

enum class FontKind { Default, Bold11, Bold12 };

using ControlSlot =
    std::variant<QLabel * FormMain::*, QPushButton * FormMain::*, QLineEdit * FormMain::*,
                 QComboBox * FormMain::*, QRadioButton * FormMain::*>;

struct ControlRow {
    ControlSlot slot;
    const char* name;
    const char* text;
    const char* textColour; // nullptr: the toolkit's default
    const char* background; // nullptr: the toolkit's default
    QPoint pos;
    int widthChars; // entry fields and the drop-down list
    void (FormMain::*action)();
    bool hideable;
    FontKind font = FontKind::Default;
};

namespace {

const char* const kFixedPos = "orvelinFixedPos";
const char* const kHideable = "orvelinHideable";
const char* const kTextAsTip = "orvelinTextAsTip";
const char* const kFitInWindow = "orvelinFitInWindow";
// A label fitted in the window: the whole of its text, fitted again wherever it goes.
const char* const kWholeText = "orvelinWholeText";

// Room kept between a red message and the window's right edge.
constexpr int kRightMargin = 10;

} // namespace

// The window's controls, in creation order. Positions are from the top-left corner of
// the client area, below the menu bar.
std::span<const ControlRow> FormMain::controlRows() {
    // clang-format off
    static const ControlRow kControls[] = {
 {&FormMain::LabExArdui,  "LabExArdui",  QT_TRANSLATE_NOOP("orvelin::FormMain", "Fichier de l'exe de l'IDE Arduino ?"), "White", "Teal", {10, 10}, 0, nullptr, true},
 {&FormMain::LabExeArd1,  "LabExeArd1",  QT_TRANSLATE_NOOP("orvelin::FormMain", "Fichier de l'exe de l'IDE Arduino : "), nullptr, "PapayaWhip", {15, 15}, 0, nullptr, true},
 {&FormMain::LabExeArd2,  "LabExeArd2",  "", "RoyalBlue", "PapayaWhip", {250, 15}, 0, nullptr, true},
 {&FormMain::TBExeArd,    "TBExeArd",    "", nullptr, nullptr, {255, 15}, 53, nullptr, true},
 {&FormMain::ButtonOK9,   "ButtonOK9",   QT_TRANSLATE_NOOP("orvelin::FormMain", "OK"), "Black", "PaleGreen", {690, 10}, 0, &FormMain::ClicButtonOk9, true},
 {&FormMain::Label0,      "Label0",      QT_TRANSLATE_NOOP("orvelin::FormMain", "Chemin complet à copier depuis la ligne \"Cible\" dans \"Propriétés\" de l'icone de l'IDE Arduino sur le bureau"), "DarkOliveGreen", "PapayaWhip", {20, 40}, 0, nullptr, true},
 {&FormMain::BoutYaml,    "BoutYaml",    QT_TRANSLATE_NOOP("orvelin::FormMain", "Fichier 'arduino-cli.yaml' utilisé par l'IDE Arduino ?"), "White", "Teal", {10, 75}, 0, &FormMain::ClicBoutYaml, true},
 {&FormMain::LabYaml1,    "LabYaml1",    QT_TRANSLATE_NOOP("orvelin::FormMain", "Fichier pref. de l'IDE Arduino : "), nullptr, "PapayaWhip", {15, 80}, 0, nullptr, true},
 {&FormMain::LabYaml2,    "LabYaml2",    "", "RoyalBlue", "PapayaWhip", {250, 80}, 0, nullptr, true},
 {&FormMain::BoutParam,   "BoutParam",   QT_TRANSLATE_NOOP("orvelin::FormMain", "Répertoire des dossiers de versions de cartes ?"), "White", "Teal", {10, 110}, 0, &FormMain::ClicBoutParam, true},
 {&FormMain::Labela,      "Labela",      QT_TRANSLATE_NOOP("orvelin::FormMain", "Répertoire des versions de cartes : "), "Black", "PapayaWhip", {15, 115}, 0, nullptr, true},
 {&FormMain::Labelb,      "Labelb",      QT_TRANSLATE_NOOP("orvelin::FormMain", "Répertoire des versions de cartes : "), "RoyalBlue", "PapayaWhip", {250, 115}, 0, nullptr, true},
 {&FormMain::Labelc,      "Labelc",      QT_TRANSLATE_NOOP("orvelin::FormMain", "Les 3 questions ci-dessus ne sont posées que lors de la première utilisation de ce programme"), "DarkOliveGreen", "PapayaWhip", {20, 145}, 0, nullptr, true},
 {&FormMain::ButtonSelect,"ButtonSelect",QT_TRANSLATE_NOOP("orvelin::FormMain", "Répertoire des applications"), "Black", "PaleGreen", {10, 180}, 0, &FormMain::ClicButtonSelect, true},
 {&FormMain::Label1,      "Label1",      "", "RoyalBlue", "PapayaWhip", {220, 185}, 0, nullptr, true},
 {&FormMain::ButtonOK0,   "ButtonOK0",   QT_TRANSLATE_NOOP("orvelin::FormMain", "OK"), "Black", "PaleGreen", {670, 180}, 0, &FormMain::ClicButtonOk0, true},
 {&FormMain::Label2,      "Label2",      QT_TRANSLATE_NOOP("orvelin::FormMain", "Entrer le nom du programme (sans .ino)"), "Black", "PapayaWhip", {20, 230}, 0, nullptr, true},
 {&FormMain::TextBox1,    "TextBox1",    "", nullptr, nullptr, {320, 230}, 20, nullptr, false},
 {&FormMain::ButtonOK1,   "ButtonOK1",   QT_TRANSLATE_NOOP("orvelin::FormMain", "OK"), "Black", "PaleGreen", {530, 228}, 0, &FormMain::ClicButtonOk1, true},
 {&FormMain::Label3,      "Label3",      QT_TRANSLATE_NOOP("orvelin::FormMain", "Choix de la version de carte à utiliser"), "Black", "PapayaWhip", {20, 330}, 0, nullptr, true},
 {&FormMain::ComboBox,    "ComboBox",    "", nullptr, nullptr, {320, 330}, 20, &FormMain::on_select_carte, false},
 {&FormMain::MessModif,   "MessModif",   "", "Red", "PapayaWhip", {75, 275}, 0, nullptr, true, FontKind::Bold11},
 {&FormMain::RadioBout1,  "RadioBout1",  QT_TRANSLATE_NOOP("orvelin::FormMain", "Oui"), nullptr, nullptr, {490, 273}, 0, &FormMain::BoutRad_sel, true},
 {&FormMain::RadioBout2,  "RadioBout2",  QT_TRANSLATE_NOOP("orvelin::FormMain", "Non"), nullptr, nullptr, {560, 273}, 0, &FormMain::BoutRad_sel, true},
 {&FormMain::Label4,      "Label4",      "", "Black", "PapayaWhip", {20, 380}, 0, nullptr, true},
 {&FormMain::TextBox,     "TextBox",     "", nullptr, nullptr, {320, 380}, 20, nullptr, true},
 {&FormMain::Boutonvalid, "Boutonvalid", QT_TRANSLATE_NOOP("orvelin::FormMain", "Valider"), "Black", "PaleGreen", {350, 430}, 0, &FormMain::ClicButtonValid, false},
 {&FormMain::Messereur,   "Messereur",   "", "Red", "PapayaWhip", {150, 500}, 0, nullptr, true, FontKind::Bold12},
 {&FormMain::LabCarteActu,"LabCarteActu","", "RoyalBlue", "PapayaWhip", {75, 302}, 0, nullptr, true},
 {&FormMain::LabVerif,    "LabVerif",    "", "Red", "PapayaWhip", {20, 208}, 0, nullptr, true, FontKind::Bold11},
 {&FormMain::BoutAnnuler, "BoutAnnuler", QT_TRANSLATE_NOOP("orvelin::FormMain", "Annuler"), "Black", "PaleGreen", {670, 215}, 0, &FormMain::ClicBoutAnnuler, true},
};
    // clang-format on
    return kControls;
}

namespace {

// The style sheet rules of one coloured button: filled with exactly its colour, raised
// by a border of the same colour and sunk while pressed, and as wide as its text rather
// than the style's minimum width, since the OK buttons sit close to the window's right
// edge.
QString buttonRules(const ControlRow& row) {
    const QString name = QLatin1String(row.name);
    const QString colour = QLatin1String(row.background);
    QString fill = QStringLiteral("background-color: %1; border: 2px outset %1; padding: 2px 8px;")
                       .arg(colour);
    if (row.textColour)
        fill += QStringLiteral(" color: %1;").arg(QLatin1String(row.textColour));
    return QStringLiteral("QPushButton#%1 { %2 }\n"
                          "QPushButton#%1:pressed { border-style: inset; }\n")
        .arg(name, fill);
}

void applyLabelColours(QWidget* label, const ControlRow& row) {
    QPalette p = label->palette();
    if (row.textColour)
        p.setColor(QPalette::WindowText, QColor(QLatin1String(row.textColour)));
    if (row.background) {
        p.setColor(QPalette::Window, QColor(QLatin1String(row.background)));
        label->setAutoFillBackground(true);
    }
    label->setPalette(p);
}

// A tooltip shows rich text when its text looks like it (a tag, an entity): a path such
// as "apps/<b>R&amp;D</b>" is then given as rich text that shows it as it stands.
QString plainTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// The first `count` characters of text and its last `count`, never splitting a pair of
// UTF-16 units.
QString headOf(const QString& text, qsizetype count) {
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}
QString tailOf(const QString& text, qsizetype count) {
    if (count > 0 && count < text.size() && text.at(text.size() - count).isLowSurrogate())
        --count;
    return text.right(count);
}

// text with its middle left out, at most `keep` characters of it kept around the "…".
QString elideMiddle(const QString& text, qsizetype keep) {
    if (text.size() <= keep + 1)
        return text;
    return headOf(text, keep / 2) + QChar(0x2026) + tailOf(text, keep - keep / 2);
}

// What comes before and after a quoted path in the run's language ("« " and " »" in
// French), as the catalogue quotes one.
struct PathQuotes {
    QString open, close;
};
const PathQuotes& pathQuotes() {
    static const PathQuotes quotes = [] {
        const QString quoted = QString::fromStdString(messageText(Msg::QuotedPath, "\x01"));
        const qsizetype at = quoted.indexOf(QChar(1));
        return at < 0 ? PathQuotes{} : PathQuotes{quoted.left(at), quoted.mid(at + 1)};
    }();
    return quotes;
}

// text with every quoted path longer than `keep` characters elided in its middle.
QString elideQuoted(const QString& text, qsizetype keep) {
    const PathQuotes& q = pathQuotes();
    if (q.open.isEmpty() || q.close.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(q.open, from);
        const qsizetype inside = open + q.open.size();
        const qsizetype close = open < 0 ? -1 : text.indexOf(q.close, inside);
        if (close < 0)
            break;
        out += text.mid(from, inside - from);
        out += elideMiddle(text.mid(inside, close - inside), keep);
        from = close;
    }
    return out + text.mid(from);
}

// The length of the longest quoted path of text (0 when none).
qsizetype longestQuoted(const QString& text) {
    const PathQuotes& q = pathQuotes();
    if (q.open.isEmpty() || q.close.isEmpty())
        return 0;
    qsizetype longest = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(q.open, from);
        const qsizetype inside = open + q.open.size();
        const qsizetype close = open < 0 ? -1 : text.indexOf(q.close, inside);
        if (close < 0)
            return longest;
        longest = std::max(longest, close - inside);
        from = close;
    }
}

// The largest n in [low, high] for which fits(n) holds, fits growing false with n; low
// when none does.
template <typename Fits> qsizetype largestFitting(qsizetype low, qsizetype high, Fits fits) {
    while (low < high) {
        const qsizetype mid = low + (high - low + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace

FormMain::FormMain(const StartupValues& values, QWidget* parent)
    : QMainWindow(parent), m_values(values), m_choosers(std::make_unique<DialogChoosers>()) {
    m_state.LocActu = values.LocActu;
    m_state.FiParam = values.FiParam;
    m_state.Datjour = values.Datjour;

    setWindowTitle(tr("Orvelin : Création ou modification d'un programme Arduino"));
    setFont(QFont(QStringLiteral("Arial"), 11));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(QStringLiteral("PapayaWhip")));
    setPalette(background);
    setAutoFillBackground(true);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setFixedSize(750, 550);
    setCentralWidget(m_client);
    // The window keeps the size of its menu bar and client area; the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    move(300, 200);
}

FormMain::~FormMain() = default;

void FormMain::setAlertWindow(AlertWindow* alert) {
    m_alert = alert;
}

void FormMain::createControls() {
    // Buttons take their colours from one style sheet, a rule per button, parsed once
    // (native styles ignore a button's palette); labels take them from their palette,
    // which costs far less at start-up.
    // Every push button of the window, made now or later, presses on Return and Enter:
    // the filter is put on each as it is polished.
    m_client->installEventFilter(this);
    QString sheet;
    for (const ControlRow& row : controlRows()) {
        if (std::holds_alternative<QPushButton * FormMain::*>(row.slot) && row.background)
            sheet += buttonRules(row);
    }
    m_client->setStyleSheet(sheet);
    for (const ControlRow& row : controlRows()) {
        // The table's texts are the source texts of their translations (French).
        const QString text = *row.text ? tr(row.text) : QString();
        QWidget* widget = std::visit(
            [&](auto member) -> QWidget* {
                using W = std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
                auto* w = new W(m_client);
                this->*member = w;
                if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QPushButton> ||
                              std::is_same_v<W, QRadioButton>)
                    w->setText(text);
                if constexpr (std::is_same_v<W, QComboBox>)
                    w->setEditable(false);
                return w;
            },
            row.slot);
        widget->setObjectName(QLatin1String(row.name));

        // Each control gets its font explicitly: under a style sheet a child does not
        // reliably take its parent's font.
        QFont font(QStringLiteral("Arial"), row.font == FontKind::Bold12 ? 12 : 11);
        font.setBold(row.font != FontKind::Default);
        widget->setFont(font);
        // No background given: the toolkit's own, not the window's colour showing through.
        if (!row.background)
            widget->setAutoFillBackground(true);

        if (row.widthChars > 0) {
            // Widths in characters of the control's font, as the width of "0" counts them,
            // plus the frame (and the arrow of the drop-down list).
            const int chars =
                widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * row.widthChars;
            widget->setFixedWidth(chars + (qobject_cast<QComboBox*>(widget) ? 32 : 8));
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // Names and paths are shown as they are, never read as markup.
            label->setTextFormat(Qt::PlainText);
            applyLabelColours(widget, row);
        }
        widget->setProperty(kFixedPos, row.pos);
        widget->setProperty(kHideable, row.hideable);
        widget->adjustSize();
        widget->move(row.pos);
        widget->hide();
    }

    // Error messages name paths and can be longer than the window is wide: they wrap
    // onto a second line rather than run off the window's edge.
    Messereur->setWordWrap(true);
    Messereur->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Messereur->setFixedWidth(m_client->width() - Messereur->x() - kRightMargin);
    // Paths, messages and the notes that name them can run past the window's edge: they
    // stay inside it (the red messages down to their cause at the end), elided when they
    // must be, the whole text being the label's tooltip, kept up to date by setText.
    for (QLabel* label :
         {LabExeArd2, LabYaml2, Labelb, Label1, Labelc, MessModif, Messereur, LabCarteActu}) {
        label->setProperty(kFitInWindow, true);
        label->setProperty(kTextAsTip, true);
        setText(label, label->text());
    }
    // The table of steps names every control of the window, and nothing else.
    const QList<QWidget*> controls = m_client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (stepTable().size() != static_cast<std::size_t>(controls.size()))
        throw std::logic_error("the table of steps does not name every control of the window");
    for (const StepRow& row : stepTable())
        if (!controlNamed(row.control))
            throw std::logic_error(std::string("the table of steps names no control: ") +
                                   row.control);

    // Enter in the board-version list validates once "Valider" is shown.
    ComboBox->installEventFilter(this);

    // Actions: buttons and radio buttons call their handler on each click, the list
    // on each choice of an entry.
    for (const ControlRow& row : controlRows()) {
        if (!row.action)
            continue;
        const auto action = row.action;
        if (auto* member = std::get_if<QPushButton * FormMain::*>(&row.slot)) {
            connect(this->**member, &QPushButton::clicked, this,
                    [this, action] { guarded(action); });
        } else if (auto* radio = std::get_if<QRadioButton * FormMain::*>(&row.slot)) {
            QRadioButton* button = this->**radio;
            const QString value = button == RadioBout1 ? QStringLiteral("O") : QStringLiteral("N");
            connect(button, &QRadioButton::clicked, this, [this, action, value] {
                m_varbout = value;
                guarded(action);
            });
        } else if (auto* combo = std::get_if<QComboBox * FormMain::*>(&row.slot)) {
            connect(this->**combo, &QComboBox::activated, this,
                    [this, action](int /*event*/) { guarded(action); });
        }
    }

    // Enter in an entry field does what the button beside it does.
    connect(TBExeArd, &QLineEdit::returnPressed, this,
            [this] { guarded(&FormMain::ClicButtonOk9); });
    connect(TextBox1, &QLineEdit::returnPressed, this, [this] {
        if (!std::exchange(m_enterChoseProgram, false))
            guarded(&FormMain::ClicButtonOk1);
    });
    connect(TextBox, &QLineEdit::returnPressed, this, [this] {
        if (Boutonvalid->isVisible())
            guarded(&FormMain::ClicButtonValid);
    });

    // What "Valider" and "Oui" act on is what the window shows: a name changed after its
    // "OK" takes the window back to the name step, and a new board version's name changed
    // after a refusal takes the refusal away.
    connect(TextBox1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_confirmedName && text != *m_confirmedName)
            backToNameStep();
    });
    connect(TextBox, &QLineEdit::textEdited, this, [this] {
        if (std::exchange(m_validRefused, false))
            setText(Messereur, QString());
    });
}

void FormMain::backToNameStep() {
    m_confirmedName.reset();
    m_nameEdited = true;
    // The list and "Valider" go too, though once shown they otherwise stay: here they
    // would act on the name confirmed before.
    showStep(Step::NameChanged);
    if (std::exchange(m_validRefused, false))
        setText(Messereur, QString());
}

void FormMain::offerProgramNames() {
    if (!m_programs) {
        m_programs = new QCompleter(new QStringListModel(this), this);
        m_programs->setCaseSensitivity(Qt::CaseInsensitive);
        m_programs->setFilterMode(Qt::MatchContains);
        TextBox1->setCompleter(m_programs);
        // The list hands Enter on to the field once it has filled it in; the filter sees
        // it first and keeps it from pressing OK.
        m_programs->popup()->installEventFilter(this);
    }
    QStringList names;
    for (const std::string& name : programNames(m_state.RepertApplis))
        names.append(QString::fromStdString(name));
    // In French alphabetical order: letter case and accents aside, numbers by value.
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    static_cast<QStringListModel*>(m_programs->model())->setStringList(names);
}

bool FormMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_client && event->type() == QEvent::ChildPolished) {
        if (auto* button = qobject_cast<QPushButton*>(static_cast<QChildEvent*>(event)->child()))
            button->installEventFilter(this);
    }
    if (event->type() == QEvent::KeyPress && enterPressed(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (m_programs && watched == m_programs->popup() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_programs->popup()->isVisible() &&
            m_programs->popup()->currentIndex().isValid())
            m_enterChoseProgram = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool FormMain::enterPressed(QObject* watched, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    QPushButton* button = qobject_cast<QPushButton*>(watched);
    // On the list, with "Valider" shown, Enter presses "Valider" (an open list is a popup
    // of its own and takes Enter itself).
    if (watched == ComboBox && Boutonvalid->isVisible())
        button = Boutonvalid;
    if (!button || button->window() != this)
        return false;
    // Once per key press, as Space presses a button: held down, it presses no more.
    if (!event->isAutoRepeat() && button->isVisible() && button->isEnabled())
        button->click();
    return true;
}

void FormMain::setChoosers(std::unique_ptr<Choosers> choosers) {
    m_choosers = std::move(choosers);
}

Choosers& FormMain::choosers() {
    return *m_choosers;
}

void FormMain::visible(QWidget* control) {
    control->move(control->property(kFixedPos).toPoint());
    refit(control);
    control->show();
}

void FormMain::refit(QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label || !label->property(kFitInWindow).toBool())
        return;
    const QString whole = label->property(kWholeText).toString();
    if (const QString shown = fittedText(label, whole); shown != label->text()) {
        label->setText(shown);
        if (label->wordWrap())
            label->resize(label->width(), label->heightForWidth(label->width()));
        else
            label->adjustSize();
    }
}

void FormMain::invisible(QWidget* control) {
    if (control->property(kHideable).toBool())
        control->hide();
}

QWidget* FormMain::controlNamed(const char* name) const {
    return m_client->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void FormMain::showStep(Step step, const CorrectionSnapshot* before) {
    // Hidden first, then shown: as when a step's controls take the place of another's.
    std::vector<QWidget*> shown;
    for (const StepRow& row : stepTable()) {
        QWidget* control = controlNamed(row.control);
        switch (stepCell(row, step)) {
        case Shown::Kept:
            break;
        case Shown::Yes:
            shown.push_back(control);
            break;
        case Shown::No:
            control->hide();
            break;
        case Shown::WithText:
            if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty())
                shown.push_back(control);
            else
                control->hide();
            break;
        case Shown::AsBefore:
            if (before && before->wasShown(control))
                shown.push_back(control);
            else if (before)
                control->hide();
            break;
        }
    }
    for (QWidget* control : shown)
        visible(control);
}

void FormMain::setPathText(QWidget* control, const std::string& path) {
    setText(control, QString::fromStdString(shownPath(path)));
}

void FormMain::setText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        const bool fit = label->property(kFitInWindow).toBool();
        if (fit)
            label->setProperty(kWholeText, text);
        label->setText(fit ? fittedText(label, text) : text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    auto* label = qobject_cast<QLabel*>(control);
    if (label && label->property(kTextAsTip).toBool())
        label->setToolTip(plainTip(text));
    if (label && label->wordWrap())
        label->resize(label->width(), label->heightForWidth(label->width()));
    else
        control->adjustSize();
}

QString FormMain::fittedText(const QLabel* label, const QString& text) const {
    // Where the label stands now: visible() fits it again at its fixed place.
    const QPoint pos = label->pos();
    const int width =
        label->wordWrap() ? label->width() : m_client->width() - pos.x() - kRightMargin;
    const int height = m_client->height() - pos.y();
    const QFontMetrics metrics(label->font());
    // As the label lays it out: wrapped at word boundaries when it wraps; a word longer
    // than a line runs past it, which does not fit either.
    const auto fits = [&](const QString& shown) {
        const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect room(0, 0, width, INT_MAX / 2);
        const QRect used = metrics.boundingRect(room, flags, shown);
        return used.width() <= width && used.height() <= height;
    };
    if (fits(text))
        return text;
    // The paths it quotes, elided in their middle as little as needed; then, if that is
    // not enough, the text itself, keeping its start and its end (the cause).
    constexpr qsizetype kShortestQuote = 12;
    if (const qsizetype longest = longestQuoted(text); longest > kShortestQuote) {
        const qsizetype keep = largestFitting(
            kShortestQuote, longest - 1, [&](qsizetype n) { return fits(elideQuoted(text, n)); });
        const QString shown = elideQuoted(text, keep);
        if (fits(shown))
            return shown;
    }
    const qsizetype keep =
        largestFitting(0, text.size() - 1, [&](qsizetype n) { return fits(elideMiddle(text, n)); });
    return elideMiddle(text, keep);
}

void FormMain::moveControl(QWidget* control, QPoint pos) {
    control->setProperty(kFixedPos, pos);
    control->move(pos);
}

void FormMain::guarded(void (FormMain::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::filesystem::filesystem_error& e) {
        // The library's own text is English: the path and a French reason instead.
        const std::string path = fromFsPath(e.path1());
        const QString reason = QString::fromStdString(systemReason(e.code()));
        reportFailure(path.empty() ? tr("opération sur les fichiers impossible : %1").arg(reason)
                                   : tr("opération impossible sur %1 : %2")
                                         .arg(QString::fromStdString(quotedPath(path)), reason));
    } catch (const std::bad_alloc&) {
        reportFailure(tr("mémoire insuffisante"));
    } catch (const std::exception& e) {
        reportFailure(QString::fromStdString(e.what()));
    } catch (...) {
        reportFailure(tr("erreur inattendue"));
    }
}

void FormMain::reportFailure(const QString& description) {
    const QString text = tr("Erreur : %1").arg(description);
    std::cerr << text.toStdString() << std::endl;
    setText(Messereur, text);
    visible(Messereur);
}

void FormMain::destroyWindow() {
    m_ending = true;
    hide();
    deleteLater();
}

void FormMain::Quitter() {
    emit runEnded(0);
    destroyWindow();
}

void FormMain::closeEvent(QCloseEvent* event) {
    event->accept();
    if (!m_ending)
        Quitter();
}

} // namespace orvelin
