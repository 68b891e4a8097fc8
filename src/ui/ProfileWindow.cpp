/*
 * Asks which board a program's build profile is for, then has the profile written.
 * writeProfileFromWindow() makes a plan first, shows ProfileBoardDialog with the plan's boards,
 * and passes the chosen identifier to exportProfile(). The outcome tells three endings apart:
 * written, failed with a message, or cancelled.
 */
#include "ui/ProfileWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvelin {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Lists the boards in the order given and preselects the one equal to current. When none matches,
// nothing is selected and the write button stays disabled.
ProfileBoardDialog::ProfileBoardDialog(const QString& program, const QString& version,
                                       const std::vector<BoardEntry>& boards,
                                       const std::string& current, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ChoixCarteProfil"));
    setWindowTitle(tr("Profil de construction"));
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(
        tr("Carte du profil « %1 » du programme « %2 » (sketch.yaml, pour « arduino-cli "
           "compile --profile ») :")
            .arg(version, program),
        this);
    question->setObjectName(QStringLiteral("QuestionCarte"));
    question->setWordWrap(true);
    layout->addWidget(question);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ListeCartes"));
    for (const BoardEntry& board : boards) {
        auto* item = new QListWidgetItem(tr("%1  (%2)").arg(qs(board.name), qs(board.fqbn)), m_list);
        // The identifier is kept apart from the displayed text, so chosenFqbn() does not have to
        // take it out of the label.
        item->setData(Qt::UserRole, qs(board.fqbn));
        if (board.fqbn == current)
            m_list->setCurrentItem(item);
    }
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_write = new QPushButton(tr("Écrire le profil"), this);
    m_write->setObjectName(QStringLiteral("BoutEcrireProfil"));
    m_write->setDefault(true);
    auto* cancel = new QPushButton(tr("Annuler"), this);
    cancel->setObjectName(QStringLiteral("Annuler"));
    buttons->addWidget(m_write);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The choice is the selected board: the list's current row alone is not one, since
    // the list makes its first row current when it takes the focus.
    const auto enable = [this] { m_write->setEnabled(!m_list->selectedItems().isEmpty()); };
    // Called once by hand, because a preselection made above happened before the signal was
    // connected.
    enable();
    connect(m_list, &QListWidget::itemSelectionChanged, this, enable);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_write, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 360);
}

// Empty when no board is selected, which the caller treats as no choice.
std::string ProfileBoardDialog::chosenFqbn() const {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? std::string()
                              : selected.first()->data(Qt::UserRole).toString().toStdString();
}

// The request is taken by value because its fqbn is changed here: emptied for the plan, then set
// to the choice for the export.
ProfileWindowOutcome writeProfileFromWindow(QWidget* parent, ProfileExportRequest request) {
    ProfileWindowOutcome outcome;
    request.fqbn.clear();
    const ProfileExportPlan plan = planProfileExport(request);
    // Without boards there is nothing to choose: the program, its copy or its sketch
    // could not be read, or its board version has none.
    if (plan.boards.empty()) {
        outcome.message = qs(plan.error);
        return outcome;
    }
    ProfileBoardDialog dialog(qs(request.nomProg), qs(plan.versionName), plan.boards,
                              plan.currentFqbn, parent);
    // Without a parent the dialog keeps the application's font.
    if (parent)
        dialog.setFont(parent->font());
    // An accepted dialog with no board selected also counts as cancelled, so exportProfile() is
    // not called with an empty identifier. The message stays empty in that case.
    if (dialog.exec() != QDialog::Accepted || dialog.chosenFqbn().empty()) {
        outcome.cancelled = true;
        return outcome;
    }
    request.fqbn = dialog.chosenFqbn();
    const ProfileExportOutcome written = exportProfile(request);
    // A failed export leaves both done and cancelled false, and the caller then shows the message
    // as an error.
    outcome.done = written.done;
    outcome.message = qs(written.message);
    return outcome;
}

} // namespace orvelin
