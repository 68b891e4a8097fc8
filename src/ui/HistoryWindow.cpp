/*
 * Shows the recorded states of one program's configuration and lets the user restore one or clear
 * out old backups. The constructor builds the widgets and ends with a first read; from then on the
 * list and the detail text are both drawn from m_history. Rows carry an index into
 * m_history.states, so the rows and that vector must be rebuilt together, which refresh does. The
 * two action handlers hand the stored request to the core functions, read the states again, then
 * show the outcome. Messages go to the label at the bottom, and errors also to standard error.
 */
#include "ui/HistoryWindow.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iostream>

namespace orvelin {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Auto-default is turned off because a push button in a QDialog has it by default: Enter typed in
// the number field could otherwise press "Restaurer" or "Faire le ménage".
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

HistoryWindow::HistoryWindow(const HistoryRequest& request, const QString& programName,
                             QWidget* parent)
    : QDialog(parent), m_request(request) {
    setObjectName(QStringLiteral("Historique"));
    setWindowTitle(tr("Historique de « %1 »").arg(programName));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    resize(900, 460);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("États de la configuration du programme, du plus récent au plus "
                                "ancien"),
                             this);
    title->setObjectName(QStringLiteral("TitreHistorique"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    m_states = new QTreeWidget(this);
    m_states->setObjectName(QStringLiteral("StatesList"));
    m_states->setHeaderLabels({tr("Date"), tr("Gardé dans"), tr("Version de carte"),
                               tr("Dossier du programme"),
                               tr("Ce que « Restaurer » changerait")});
    m_states->setRootIsDecorated(false);
    m_states->setSelectionMode(QAbstractItemView::SingleSelection);
    m_states->setWordWrap(true);
    m_states->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The program folder is a whole path: its column leaves room for the differences,
    // and its bubble shows it whole.
    m_states->header()->setSectionResizeMode(ColumnFolder, QHeaderView::Interactive);
    m_states->header()->resizeSection(ColumnFolder, 180);
    // The stretch overrides the resize mode set above for the last column: the differences take
    // the width left over instead of growing with their text.
    m_states->header()->setStretchLastSection(true);
    layout->addWidget(m_states, 1);
    // The chosen state whole: where it is kept and every difference on a line of its own.
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("DetailEtat"));
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a few lines, kept whatever state is chosen: the list above does not jump
    // as the user goes from one state to the next.
    m_detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_detail->setMinimumHeight(6 * m_detail->fontMetrics().lineSpacing());
    layout->addWidget(m_detail);

    auto* buttons = new QHBoxLayout;
    m_restore = makeButton(this, "BoutRestaurer", tr("Restaurer"));
    m_cleanup = makeButton(this, "BoutMenage", tr("Faire le ménage"));
    m_limit = new QCheckBox(tr("ne garder que les"), this);
    m_limit->setObjectName(QStringLiteral("MenageLimiter"));
    m_keep = new QSpinBox(this);
    m_keep->setObjectName(QStringLiteral("MenageNombre"));
    // The minimum of 1 means the limit can never ask for zero backups per file.
    m_keep->setRange(1, 9999);
    m_keep->setValue(10);
    // Starts disabled to match the unticked box: toggled is emitted only on a change, so the
    // connection below does not set this first state.
    m_keep->setEnabled(false);
    auto* keepEnd = new QLabel(tr("plus récentes de chaque fichier"), this);
    keepEnd->setObjectName(QStringLiteral("MenageNombreFin"));
    auto* close = makeButton(this, "BoutFermer", tr("Fermer"));
    buttons->addWidget(m_restore);
    buttons->addSpacing(24);
    buttons->addWidget(m_cleanup);
    buttons->addWidget(m_limit);
    buttons->addWidget(m_keep);
    buttons->addWidget(keepEnd);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MessHistorique"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    connect(m_restore, &QPushButton::clicked, this, &HistoryWindow::ClicRestaurer);
    connect(m_cleanup, &QPushButton::clicked, this, &HistoryWindow::ClicMenage);
    connect(m_limit, &QCheckBox::toggled, m_keep, &QSpinBox::setEnabled);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_states, &QTreeWidget::itemSelectionChanged, this, &HistoryWindow::showDetail);

    // Comes last because it fills the list and the detail, and writes to m_message when reading
    // fails: all of them must exist by now.
    refresh();
}

// Replaces m_history, so references and indexes taken from the earlier states are no longer valid
// afterwards. The selection is lost with the old rows. A read error is shown next to whatever
// states were returned; without one, the message already on screen stays.
void HistoryWindow::refresh() {
    m_history = readHistory(m_request);
    m_states->clear();
    m_detail->clear();
    for (std::size_t i = 0; i < m_history.states.size(); ++i) {
        const HistoryState& state = m_history.states[i];
        auto* item = new QTreeWidgetItem(m_states);
        item->setText(ColumnDate, qs(state.date));
        item->setText(ColumnSource, qs(state.sourceText));
        item->setToolTip(ColumnSource, qs(shownPath(fromFsPath(state.file))));
        item->setText(ColumnVersion, qs(state.boardVersion));
        item->setText(ColumnFolder, qs(state.programFolder));
        item->setToolTip(ColumnFolder, qs(state.programFolder));
        QStringList differences;
        for (const std::string& line : state.differences)
            differences << qs(line);
        // On one line in the list, one per line in the bubble.
        item->setText(ColumnDifferences, differences.join(QStringLiteral(" ; ")));
        item->setToolTip(ColumnDifferences, differences.join(QLatin1Char('\n')));
        // The row's link to its state: showDetail and ClicRestaurer read this number back from the
        // same column and role.
        item->setData(ColumnDate, Qt::UserRole, static_cast<qulonglong>(i));
    }
    if (!m_history.error.empty())
        showMessage(qs(m_history.error), true);
}

void HistoryWindow::showDetail() {
    const auto selected = m_states->selectedItems();
    // With no selection the index is set to the number of states, one past the last: with 5 states
    // it is 5, and the range test below clears the detail for this case too.
    const auto index = selected.isEmpty()
                           ? m_history.states.size()
                           : selected.first()->data(ColumnDate, Qt::UserRole).toULongLong();
    if (index >= m_history.states.size()) {
        m_detail->clear();
        return;
    }
    const HistoryState& state = m_history.states[index];
    QStringList lines{tr("%1 : %2").arg(qs(state.date), qs(shownPath(fromFsPath(state.file))))};
    for (const std::string& line : state.differences)
        lines << QStringLiteral("  • ") + qs(line);
    m_detail->setText(lines.join(QLatin1Char('\n')));
}

void HistoryWindow::showMessage(const QString& text, bool error) {
    QPalette p = m_message->palette();
    p.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QColor(QStringLiteral("DarkGreen")));
    m_message->setPalette(p);
    m_message->setText(text);
    if (error)
        std::cerr << text.toStdString() << std::endl;
}

// The refusals run from the general to the particular: no row chosen, then the current state, then
// an unreadable one. A current copy that cannot be read is therefore reported as the current
// state.
void HistoryWindow::ClicRestaurer() {
    const auto selected = m_states->selectedItems();
    if (selected.isEmpty()) {
        showMessage(tr("Choisir d'abord un état dans la liste."), true);
        return;
    }
    const auto index = selected.first()->data(ColumnDate, Qt::UserRole).toULongLong();
    if (index >= m_history.states.size() ||
        m_history.states[index].source == HistoryState::Source::Now) {
        showMessage(tr("C'est l'état actuel : choisir un état plus ancien dans la liste."), true);
        return;
    }
    const HistoryState& state = m_history.states[index];
    if (!state.usable) {
        showMessage(tr("Cet état est illisible : il ne peut pas être restauré."), true);
        return;
    }
    // The state is a reference into m_history, which refresh replaces: it must not be used after
    // that call. The outcome is a separate object, and its message is shown last so that it, not a
    // read error from refresh, stays in the label.
    const HistoryOutcome outcome = restoreState(m_request, state.file);
    refresh();
    showMessage(qs(outcome.message), !outcome.done);
}

void HistoryWindow::ClicMenage() {
    // Left empty while the box is unticked, so the number shown in the disabled field is not
    // passed on; ticked with the field at 10, it holds 10.
    std::optional<std::size_t> keep;
    if (m_limit->isChecked())
        keep = static_cast<std::size_t>(m_keep->value());
    const HistoryOutcome outcome = cleanUpHistory(m_request, keep);
    refresh();
    showMessage(qs(outcome.message), !outcome.done);
}

} // namespace orvelin
