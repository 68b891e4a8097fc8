/*
 * Fills two lists, board versions and programs, from one reading of the folders, and lets the user
 * trash a version, open folders, see a program's history or write its build profile. refresh() is
 * the centre: it stops the running count, reads m_overview again, rebuilds both lists, then starts
 * a worker thread for the sizes missing from m_sizes. The worker touches no widget; it posts its
 * results to the window's thread, where showSize() updates the row and the progress bar.
 * m_generation ties each posted result to the count that produced it, so stopSizes() must run
 * before the lists or the window go away. Handlers find their entry through keys stored in the
 * rows, since the lists are sorted and m_overview is not.
 */
#include "ui/OverviewWindow.h"

#include "ui/HistoryWindow.h"
#include "ui/Language.h"
#include "ui/ProfileWindow.h"
#include "workspace/files/Paths.h"
#include "workspace/messages/Message.h"
#include "workspace/operations/ProfileExport.h"

#include "workspace/platform/OpenPath.h"

#include <QCloseEvent>
#include <QCollator>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <vector>

namespace orvelin {
namespace {

// The bytes are read as UTF-8, which is what keeps accented names intact; toStdString() is the way
// back.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// An empty vector gives an empty string, so callers that need words for "none" test for it first.
QString joined(const std::vector<std::string>& names) {
    QStringList list;
    for (const auto& name : names)
        list << qs(name);
    return list.join(QStringLiteral(", "));
}

// French alphabetical order, numbers by value (V2 before V10).
template <typename T> std::vector<const T*> inFrenchOrder(const std::vector<T>& items) {
    QCollator collator{QLocale(QLocale::French)};
    // Runs of digits compare as numbers: 2 < 10 puts V2 first, where a plain text comparison would
    // stop at '1' < '2' and put V10 first.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<const T*> sorted;
    for (const T& item : items)
        sorted.push_back(&item);
    // Names that compare equal, such as two that differ only in case, keep the order in which the
    // reading gave them, so rows do not swap places between two refreshes of the same data.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const T* a, const T* b) {
        return collator.compare(qs(a->name), qs(b->name)) < 0;
    });
    return sorted;
}

// Builds a flat list: no expand arrows, and one row selected at most, which is why the handlers
// can take the first selected item. The parent owns the list.
QTreeWidget* makeList(QWidget* parent, const char* name, const QStringList& headers) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    // The view measures one row and uses its height for the others; this holds as long as no row
    // has a taller text or widget.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each column as wide as what it shows (a size counted later widens its column), so
    // that names and sizes are read whole; the last one takes what is left.
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    return list;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // In a QDialog push buttons are auto-default, so Enter could press one of them without the
    // user having aimed at it, the trash button included.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Builds the widgets, then the connections, and reads the folders last: refresh() writes into the
// widgets and starts a thread that posts to this window.
OverviewWindow::OverviewWindow(const OverviewRequest& request, QWidget* parent,
                               const std::string& pathExe)
    : QDialog(parent), m_request(request), m_pathExe(pathExe) {
    setObjectName(QStringLiteral("VersionsProgrammes"));
    setWindowTitle(tr("Versions de cartes et programmes"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    resize(900, 620);

    auto* layout = new QVBoxLayout(this);
    auto* versionsTitle = new QLabel(tr("Versions de cartes"), this);
    QFont bold = versionsTitle->font();
    bold.setBold(true);
    versionsTitle->setFont(bold);
    layout->addWidget(versionsTitle);
    m_versions =
        makeList(this, "VersionsList",
                 {tr("Version"), tr("Plateformes"),
                  tr("Taille"), tr("Programmes"), tr("IDE")});
    layout->addWidget(m_versions, 3);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("VersionDetail"));
    m_detail->setWordWrap(true);
    m_detail->setTextFormat(Qt::PlainText);
    layout->addWidget(m_detail);

    auto* versionButtons = new QHBoxLayout;
    m_trash = makeButton(this, "BoutCorbeille", tr("Mettre à la corbeille"));
    m_openVersion = makeButton(this, "BoutOuvrirVersion", tr("Ouvrir le dossier"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progression"));
    m_progressText = new QLabel(this);
    m_progressText->setObjectName(QStringLiteral("ProgressionTexte"));
    versionButtons->addWidget(m_trash);
    versionButtons->addWidget(m_openVersion);
    versionButtons->addStretch(1);
    versionButtons->addWidget(m_progressText);
    versionButtons->addWidget(m_progress);
    layout->addLayout(versionButtons);

    auto* programsTitle = new QLabel(tr("Programmes"), this);
    programsTitle->setFont(bold);
    layout->addWidget(programsTitle);
    m_programs = makeList(this, "ProgramsList",
                          {tr("Programme"), tr("Version de carte"),
                           tr("Dernière version du croquis")});
    layout->addWidget(m_programs, 3);
    m_programDetail = new QLabel(this);
    m_programDetail->setObjectName(QStringLiteral("ProgramDetail"));
    m_programDetail->setWordWrap(true);
    m_programDetail->setTextFormat(Qt::PlainText);
    // Hidden until a selected program has a drift to show, so that an empty label takes no room in
    // the layout.
    m_programDetail->setVisible(false);
    layout->addWidget(m_programDetail);
    auto* programButtons = new QHBoxLayout;
    m_openProgram = makeButton(this, "BoutOuvrirProgramme", tr("Ouvrir le dossier"));
    programButtons->addWidget(m_openProgram);
    m_history = makeButton(this, "BoutHistorique", tr("Historique…"));
    programButtons->addWidget(m_history);
    m_profile = makeButton(this, "BoutProfilProgramme", tr("Écrire le profil…"));
    programButtons->addWidget(m_profile);
    programButtons->addStretch(1);
    layout->addLayout(programButtons);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("MessOverview"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    connect(m_trash, &QPushButton::clicked, this, &OverviewWindow::ClicCorbeille);
    connect(m_openVersion, &QPushButton::clicked, this, &OverviewWindow::ClicOuvrirVersion);
    connect(m_openProgram, &QPushButton::clicked, this, &OverviewWindow::ClicOuvrirProgramme);
    connect(m_history, &QPushButton::clicked, this, &OverviewWindow::ClicHistorique);
    connect(m_profile, &QPushButton::clicked, this, &OverviewWindow::ClicProfilProgramme);
    // The drift text was stored in the row by refresh(). A row without drift has no such data and
    // gives an empty string, which hides the label again.
    connect(m_programs, &QTreeWidget::itemSelectionChanged, this, [this] {
        const auto selected = m_programs->selectedItems();
        const QString drift =
            selected.isEmpty() ? QString() : selected.first()->data(ProgramVersion, Qt::UserRole).toString();
        m_programDetail->setText(drift);
        m_programDetail->setVisible(!drift.isEmpty());
    });
    // selectedVersion() gives null when the selection is emptied, and the label is then emptied
    // too. The two-argument arg() replaces both marks in one pass, so a "%1" or "%2" inside a name
    // is left as it is.
    connect(m_versions, &QTreeWidget::itemSelectionChanged, this, [this] {
        const BoardVersionEntry* v = selectedVersion();
        m_detail->setText(!v ? QString()
                          : v->users.empty()
                              ? tr("Aucun programme n'utilise %1.").arg(qs(v->name))
                              : tr("Programmes qui utilisent %1 : %2")
                                    .arg(qs(v->name), joined(v->users)));
    });

    refresh();
}

// The worker captures this, so it has to be finished before the members are destroyed.
OverviewWindow::~OverviewWindow() {
    stopSizes();
}

// Accepting and rejecting, Escape included, both end here, so the count stops even when no close
// event is sent.
void OverviewWindow::done(int result) {
    stopSizes();
    QDialog::done(result);
}

// A close event may lead to done() as well; a second stopSizes() finds no thread to join and
// merely moves the generation on.
void OverviewWindow::closeEvent(QCloseEvent* event) {
    stopSizes();
    QDialog::closeEvent(event);
}

void OverviewWindow::stopSizes() {
    // join() blocks the window's thread until the worker sees the request, either between two
    // folders or inside diskUsage(), which is given the stop token. It cannot deadlock on a posted
    // result, because the worker queues its results and does not wait for them to be handled.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    ++m_generation; // what the stopped count had posted is no longer shown
}

void OverviewWindow::refresh() {
    // Must come first: it makes results still in the event queue stale before the rows they were
    // meant for are replaced.
    stopSizes();
    // Replaces the entries, so a pointer obtained earlier from selectedVersion() is no longer
    // valid after this line.
    m_overview = readOverview(m_request);

    m_versions->clear();
    m_detail->clear();
    for (const BoardVersionEntry* v : inFrenchOrder(m_overview.versions)) {
        auto* item = new QTreeWidgetItem(m_versions);
        item->setText(VersionName, qs(v->name));
        item->setToolTip(VersionName,
                         qs(v->folder) +
                             (v->isLink ? QStringLiteral("\n") +
                                             tr("un lien : sa taille et la corbeille ne "
                                                "concernent que le lien")
                                       : QString()));
        const QString platforms = qs(platformsText(v->platforms));
        item->setText(VersionPlatforms, platforms);
        item->setToolTip(VersionPlatforms, platforms);
        // Sizes counted before an earlier refresh are shown at once and not counted again. A
        // version without one shows "…" until showSize() fills it in.
        const auto known = m_sizes.find(v->name);
        item->setText(VersionSize, known != m_sizes.end() ? qs(sizeText(known->second.bytes))
                                                          : QStringLiteral("…"));
        item->setTextAlignment(VersionSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(VersionUsers, QString::number(v->users.size()));
        item->setToolTip(VersionUsers,
                         v->users.empty() ? tr("aucun programme") : joined(v->users));
        item->setText(VersionIde, v->namedByIde ? tr("oui") : QString());
        // The raw name is the row's key: showSize() and selectedVersion() look rows and entries up
        // by it, so it must stay equal to the entry's name whatever the column shows.
        item->setData(VersionName, Qt::UserRole, qs(v->name));
    }
    m_programs->clear();
    for (const ProgramEntry* p : inFrenchOrder(m_overview.programs)) {
        auto* item = new QTreeWidgetItem(m_programs);
        item->setText(ProgramName, qs(p->name));
        item->setToolTip(ProgramName, qs(p->folder));
        item->setText(ProgramVersion, qs(p->use.shown));
        item->setToolTip(ProgramVersion, qs(p->use.shown));
        // The sketch folder's own name; its whole path in the tooltip.
        const std::string& sketchPath = p->newestSketch;
        // With "croquis/Gare_V3" the last separator is at 7 and substr(8) gives "Gare_V3". Without
        // a separator find_last_of() returns npos, and npos + 1 wraps to 0, so the whole text is
        // kept.
        const QString sketch = sketchPath.empty()
                                   ? tr("aucune")
                                   : qs(sketchPath.substr(sketchPath.find_last_of("/\\") + 1));
        item->setText(ProgramSketch, sketch);
        item->setToolTip(ProgramSketch, qs(p->newestSketch));
        // The folder is the row's key here: it is what gets opened, and what the history window is
        // given.
        item->setData(ProgramName, Qt::UserRole, qs(p->folder));
        // A profile that pins other versions than the folders hold: the row in orange, the
        // versions named in its tooltip and, once chosen, under the list.
        const std::vector<std::string> drift = programProfileDrift(
            p->newestSketch, joinPath(p->folder, m_request.YamlName, hostRules()));
        if (!drift.empty()) {
            QStringList lines;
            for (const std::string& line : drift)
                lines << qs(line);
            const QString text =
                qs(messageText(Msg::ProfileDriftMark, lines.join(QStringLiteral(" ; ")).toStdString()));
            // Kept under the version column because the name column's user data already holds the
            // folder. The selection handler reads it from this same place.
            item->setData(ProgramVersion, Qt::UserRole, text);
            for (int c = 0; c < m_programs->columnCount(); ++c)
                item->setForeground(c, QColor(QStringLiteral("DarkOrange")));
            item->setToolTip(ProgramName, qs(p->folder) + QLatin1Char('\n') + text);
        }
    }
    // Stops before the last column, which the header stretches over the remaining width.
    for (QTreeWidget* list : {m_versions, m_programs})
        for (int c = 0; c + 1 < list->columnCount(); ++c)
            list->resizeColumnToContents(c);

    // The two readings can fail separately: both errors are shown, one per line, and the lists
    // keep whatever was read.
    QStringList errors;
    if (!m_overview.versionsError.empty())
        errors << tr("Erreur : %1").arg(qs(m_overview.versionsError));
    if (!m_overview.programsError.empty())
        errors << tr("Erreur : %1").arg(qs(m_overview.programsError));
    if (!errors.isEmpty())
        showMessage(errors.join(QLatin1Char('\n')), true);
    startSizes();
}

void OverviewWindow::startSizes() {
    // The worker gets its own copies of the names and folders, so it reads neither m_overview nor
    // m_sizes and needs no lock.
    std::vector<std::pair<std::string, std::string>> todo; // name, folder
    for (const auto& v : m_overview.versions)
        if (!m_sizes.count(v.name))
            todo.emplace_back(v.name, v.folder);
    // With 5 versions of which 2 are already known, m_pending is 3 and the bar starts at 2 out of
    // 5. The maximum is at least 1 because Qt shows a range of 0 to 0 as a busy bar.
    m_pending = static_cast<int>(todo.size());
    const int total = static_cast<int>(m_overview.versions.size());
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(total - m_pending);
    m_progress->setVisible(m_pending > 0);
    m_progressText->setText(m_pending > 0 ? tr("Calcul des tailles…") : QString());
    if (todo.empty())
        return;
    // Read here, in the window's thread, and passed by value: the worker must not read
    // m_generation, which stopSizes() changes.
    const unsigned generation = m_generation;
    // std::jthread passes its own stop token as the first argument, the one that request_stop() in
    // stopSizes() sets.
    m_worker = std::jthread([this, generation, todo = std::move(todo)](std::stop_token stop) {
        // Nothing may leave the thread: a failure leaves the sizes not counted ("…").
        try {
            for (const auto& item : todo) {
                // Named copies, not structured bindings: the lambda below captures them.
                const std::string& name = item.first;
                const std::string& folder = item.second;
                if (stop.stop_requested())
                    return;
                // This lambda may capture by reference, since it is called within the same turn of
                // the loop. The one queued inside it runs later, perhaps after the thread has
                // ended, and so holds copies.
                const auto post = [&](const DiskUsage& usage, bool final) {
                    // Queued to the window's thread; dropped if the window is gone by then.
                    QMetaObject::invokeMethod(
                        this,
                        [this, generation, name, usage, final] {
                            showSize(generation, name, usage, final);
                        },
                        Qt::QueuedConnection);
                };
                // The callback posts the running total while the folder is being walked, marked as
                // not final.
                const DiskUsage usage =
                    diskUsage(folder, stop, [&](const DiskUsage& u) { post(u, false); });
                // An interrupted total is too small; posting it as final would store it in
                // m_sizes, and the folder would not be counted again.
                if (usage.stopped)
                    return;
                post(usage, true);
            }
        } catch (const std::exception& e) {
            std::cerr << tr("Erreur : calcul des tailles : %1")
                             .arg(QString::fromStdString(e.what()))
                             .toStdString()
                      << std::endl;
        }
    });
}

void OverviewWindow::showSize(unsigned generation, const std::string& version,
                              const DiskUsage& usage, bool final) {
    // A result queued before stopSizes() belongs to an older count. Letting it through would lower
    // m_pending and move the bar for a count that is over; the version dropped here has no entry
    // in m_sizes, so the next startSizes() takes it up again.
    if (generation != m_generation)
        return;
    // Only final totals are remembered and move the progress. With 5 versions and 2 known, the
    // first final result leaves m_pending at 2 and the bar at 3.
    if (final) {
        m_sizes[version] = usage;
        --m_pending;
        m_progress->setValue(m_progress->value() + 1);
        if (m_pending == 0) {
            m_progress->setVisible(false);
            m_progressText->setText(QString());
        }
    }
    const QString name = qs(version);
    // The row is searched by key because its position follows the sorted order, not the order of
    // the count.
    for (int i = 0; i < m_versions->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_versions->topLevelItem(i);
        if (item->data(VersionName, Qt::UserRole).toString() != name)
            continue;
        // A running total of 12 MB would read "12 MB…"; a final one with unreadable entries is
        // marked as a minimum, since what could not be read is not in it.
        QString text = qs(sizeText(usage.bytes));
        if (!final)
            text = QStringLiteral("%1…").arg(text);
        else if (usage.unreadable > 0)
            text = tr("%1 (au moins)").arg(text);
        item->setText(VersionSize, text);
        item->setToolTip(
            VersionSize,
            final ? tr("%1 octets sur le disque, %2 entrées%3")
                        .arg(shownLocale().toString(qulonglong(usage.bytes)))
                        .arg(usage.entries)
                        .arg(usage.unreadable > 0
                                 ? tr(", %1 illisibles").arg(usage.unreadable)
                                 : QString())
                  : tr("calcul en cours"));
    }
    // The bar was moved above, so the text already counts this version: "3 / 5" after the first
    // result of that example.
    if (final)
        m_progressText->setText(m_pending > 0 ? tr("Calcul des tailles : %1 / %2")
                                                    .arg(m_progress->value())
                                                    .arg(m_progress->maximum())
                                              : QString());
    // Sent last, so that a receiver finds the row, m_pending and the bar up to date.
    emit sizeShown(name, final);
}

// Returns a pointer into m_overview, good until the next refresh(), or null when nothing is
// selected or the name is not among the versions read.
const BoardVersionEntry* OverviewWindow::selectedVersion() const {
    const auto selected = m_versions->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    const std::string name =
        selected.first()->data(VersionName, Qt::UserRole).toString().toStdString();
    for (const auto& v : m_overview.versions)
        if (v.name == name)
            return &v;
    return nullptr;
}

// Replaces the previous message. Errors are red and also go to the standard error stream;
// successes are green and stay in the window.
void OverviewWindow::showMessage(const QString& text, bool error) {
    QPalette p = m_message->palette();
    p.setColor(QPalette::WindowText, error ? QColor(Qt::red) : QColor(QStringLiteral("DarkGreen")));
    m_message->setPalette(p);
    m_message->setText(text);
    if (error)
        std::cerr << text.toStdString() << std::endl;
}

// Refuses, in this order, when no version is selected, when programs use it, and when the IDE's
// configuration names it; only then does it ask. These checks rely on the last reading of the
// folders.
void OverviewWindow::ClicCorbeille() {
    const BoardVersionEntry* v = selectedVersion();
    if (!v) {
        showMessage(tr("Choisir d'abord une version de carte dans la liste."), true);
        return;
    }
    // A copy, because it is still needed as the question's text and as the key in m_sizes while v
    // depends on m_overview.
    const QString name = qs(v->name);
    if (!v->users.empty()) {
        showMessage((v->users.size() == 1
                         ? tr("Refusé : la version de carte « %1 » est utilisée par le programme %2.")
                         : tr("Refusé : la version de carte « %1 » est utilisée par les programmes "
                              "%2."))
                        .arg(name, joined(v->users)),
                    true);
        return;
    }
    if (v->namedByIde) {
        showMessage(tr("Refusé : la version de carte « %1 » est celle que nomme "
                                   "maintenant la configuration de l'IDE Arduino.")
                        .arg(name),
                    true);
        return;
    }

    const auto known = m_sizes.find(v->name);
    QString question =
        tr("Mettre la version de carte « %1 » (%2) à la corbeille ?")
            .arg(name, known != m_sizes.end() ? qs(sizeText(known->second.bytes))
                                              : tr("taille en cours de calcul"));
    // An unreadable configuration copy means that program's version is unknown, so an empty list
    // of users does not prove the version unused. The programs concerned are named and the user
    // decides.
    QStringList unknown;
    for (const auto& p : m_overview.programs)
        if (p.use.kind == BoardVersionUse::Kind::Unreadable)
            unknown << qs(p.name);
    if (!unknown.isEmpty())
        question +=
            QStringLiteral("\n\n") +
            tr("Attention : la copie de configuration de %1 est illisible ; "
               "la version de carte qu'elle utilise n'est pas connue.")
                .arg(unknown.join(QStringLiteral(", ")));
    question += QStringLiteral("\n\n") + tr("Elle pourra être restaurée depuis la corbeille.");

    QMessageBox box(QMessageBox::Question, tr("Mettre à la corbeille"), question,
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("ConfirmCorbeille"));
    QPushButton* yes =
        box.addButton(tr("Mettre à la corbeille"), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("Confirmer"));
    QPushButton* no = box.addButton(tr("Annuler"), QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("Annuler"));
    // Enter answers "Annuler": moving a folder to the trash takes a deliberate click or a move of
    // the focus.
    box.setDefaultButton(no);
    // Events keep running while the box is open, so sizes go on arriving in the list behind it;
    // the question keeps the size known when it was built.
    box.exec();
    // Tests for the confirming button alone, so Escape or closing the box counts as a refusal.
    if (box.clickedButton() != yes)
        return;

    // The count of that folder stops before the folder goes.
    stopSizes();
    const TrashVersionOutcome outcome = trashBoardVersion(m_request, v->name);
    // Forgotten whatever the outcome: if the folder is still there, refresh() counts it afresh,
    // and a later version of the same name does not inherit this size.
    m_sizes.erase(name.toStdString());
    refresh();
    // After refresh(), which may write a reading error into the same label: the outcome of the
    // user's action is what remains visible.
    showMessage(qs(outcome.message), !outcome.done);
}

void OverviewWindow::ClicOuvrirVersion() {
    const BoardVersionEntry* v = selectedVersion();
    if (!v) {
        showMessage(tr("Choisir d'abord une version de carte dans la liste."), true);
        return;
    }
    // A folder that cannot be opened becomes a message; an exception must not escape from a slot
    // into Qt's event loop.
    try {
        open_path(v->folder);
    } catch (const std::exception& e) {
        showMessage(tr("Erreur : %1").arg(qs(e.what())), true);
    }
}

void OverviewWindow::ClicOuvrirProgramme() {
    const auto selected = m_programs->selectedItems();
    if (selected.isEmpty()) {
        showMessage(tr("Choisir d'abord un programme dans la liste."), true);
        return;
    }
    try {
        // Takes the folder from the row's key, not the displayed name.
        open_path(selected.first()->data(ProgramName, Qt::UserRole).toString().toStdString());
    } catch (const std::exception& e) {
        showMessage(tr("Erreur : %1").arg(qs(e.what())), true);
    }
}

void OverviewWindow::ClicHistorique() {
    const auto selected = m_programs->selectedItems();
    if (selected.isEmpty()) {
        showMessage(tr("Choisir d'abord un programme dans la liste."), true);
        return;
    }
    const QTreeWidgetItem* item = selected.first();
    auto* window = new HistoryWindow({item->data(ProgramName, Qt::UserRole).toString().toStdString(),
                                      m_request.YamlName, m_request.YamlFile, m_request.CartesPath,
                                      m_request.RepertApplis, m_pathExe},
                                     item->text(ProgramName), this);
    // Being a child of this window, it would otherwise stay in memory after each closing until
    // this window is destroyed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFont(font());
    // A state put back may name another board version: the lists are read again after.
    connect(window, &QDialog::finished, this, [this] { refresh(); });
    // Returns at once; what follows the history's closing is done in the connection above.
    window->show();
}

// "Écrire le profil…" under the programs: the build profile of the chosen program, for a
// board chosen from its board version's list; the list read again, for the drift.
void OverviewWindow::ClicProfilProgramme() {
    const auto selected = m_programs->selectedItems();
    if (selected.isEmpty()) {
        showMessage(tr("Choisir d'abord un programme dans la liste."), true);
        return;
    }
    // The program is passed by name, together with the programs' folder from the request, and not
    // by its full path.
    const std::string name = selected.first()->text(ProgramName).toStdString();
    const ProfileWindowOutcome outcome = writeProfileFromWindow(
        this, {m_request.RepertApplis, m_request.YamlName, name, {}});
    // Nothing was written, so the lists and the message already shown stay as they are.
    if (outcome.cancelled)
        return;
    // The profile just written may remove or change the drift shown in orange. The message comes
    // after, for the same reason as in ClicCorbeille().
    if (outcome.done)
        refresh();
    showMessage(outcome.message, !outcome.done);
}

} // namespace orvelin
