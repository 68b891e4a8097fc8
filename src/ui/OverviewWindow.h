#pragma once
// The window "Versions de cartes et programmes": the board versions with their
// platforms, their size on disk and the programs that use them, and the programs with
// the board version each one uses. Sizes are counted in a thread of their own and
// filled in as they come; closing the window stops the count.

#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/Overview.h"

#include <QDialog>

#include <map>
#include <string>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvelin {

class OverviewWindow : public QDialog {
    Q_OBJECT
public:
    // pathExe: the IDE's executable, which the history of a program checks is not running.
    OverviewWindow(const OverviewRequest& request, QWidget* parent = nullptr,
                   const std::string& pathExe = {});
    ~OverviewWindow() override;

    // Columns of the two lists.
    enum VersionColumn { VersionName, VersionPlatforms, VersionSize, VersionUsers, VersionIde };
    enum ProgramColumn { ProgramName, ProgramVersion, ProgramSketch };

    QTreeWidget* versionsList() const { return m_versions; }
    QTreeWidget* programsList() const { return m_programs; }
    QPushButton* trashButton() const { return m_trash; }
    QPushButton* openVersionButton() const { return m_openVersion; }
    QPushButton* openProgramButton() const { return m_openProgram; }
    QPushButton* historyButton() const { return m_history; }
    QPushButton* profileButton() const { return m_profile; }
    // Under the programs: where the selected program's profile differs from its folders.
    QLabel* programDetail() const { return m_programDetail; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* message() const { return m_message; }
    // Versions whose size is still being counted.
    int sizesPending() const { return m_pending; }

    // Button handlers.
    void ClicCorbeille();
    void ClicOuvrirVersion();
    void ClicOuvrirProgramme();
    // The history of the program chosen in the list (HistoryWindow, modal).
    void ClicHistorique();
    void ClicProfilProgramme();

    // Reads the folders again and counts the sizes not known yet.
    void refresh();

    // Closing (the window's button, Escape) stops the count.
    void done(int result) override;

signals:
    // A version's size is known (final) or counted so far.
    void sizeShown(const QString& version, bool final);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void stopSizes();
    void startSizes();
    void showSize(unsigned generation, const std::string& version, const DiskUsage& usage,
                  bool final);
    void showMessage(const QString& text, bool error);
    const BoardVersionEntry* selectedVersion() const;

    OverviewRequest m_request;
    std::string m_pathExe;
    Overview m_overview;
    std::map<std::string, DiskUsage> m_sizes; // final sizes, by version name
    std::jthread m_worker;
    unsigned m_generation = 0;
    int m_pending = 0;

    QTreeWidget* m_versions = nullptr;
    QTreeWidget* m_programs = nullptr;
    QPushButton* m_trash = nullptr;
    QPushButton* m_openVersion = nullptr;
    QPushButton* m_openProgram = nullptr;
    QPushButton* m_history = nullptr;
    QPushButton* m_profile = nullptr;
    QLabel* m_programDetail = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace orvelin
