#pragma once
// The window "Historique" of one program: its configuration's states, newest first (the
// copy now, then every backup the change engine kept of it), each with its date, the
// board version and the program folder it names and what putting it back would change;
// "Restaurer" puts the chosen state back, "Faire le ménage" puts the backups no longer
// needed in the trash. The work is the core's (workspace/history/History.h).

#include "workspace/history/History.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace orvelin {

class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    HistoryWindow(const HistoryRequest& request, const QString& programName,
                  QWidget* parent = nullptr);

    // Columns of the list of states.
    enum Column { ColumnDate, ColumnSource, ColumnVersion, ColumnFolder, ColumnDifferences };

    QTreeWidget* statesList() const { return m_states; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* cleanupButton() const { return m_cleanup; }
    QCheckBox* cleanupLimit() const { return m_limit; }
    QSpinBox* cleanupKeep() const { return m_keep; }
    QLabel* message() const { return m_message; }
    const History& history() const { return m_history; }

    // Button handlers.
    void ClicRestaurer();
    void ClicMenage();

    // Reads the states again.
    void refresh();

private:
    void showMessage(const QString& text, bool error);
    // Under the list: the chosen state, with every difference on a line of its own.
    void showDetail();

    HistoryRequest m_request;
    History m_history;
    QTreeWidget* m_states = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_cleanup = nullptr;
    QCheckBox* m_limit = nullptr;
    QSpinBox* m_keep = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace orvelin
