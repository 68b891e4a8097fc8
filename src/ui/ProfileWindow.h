#pragma once
// Writing a program's build profile from the window: the boards of its board version
// in a list to choose from, then the file written (operations/ProfileExport.h). Used by
// the "Fichier" entry (the program named in the name field) and by the board versions
// window's program list.

#include "workspace/operations/ProfileExport.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace orvelin {

// The boards to choose from for a program's profile, the profile's own board chosen
// first when it has one.
class ProfileBoardDialog : public QDialog {
    Q_OBJECT
public:
    ProfileBoardDialog(const QString& program, const QString& version,
                       const std::vector<BoardEntry>& boards, const std::string& current,
                       QWidget* parent = nullptr);

    QListWidget* boardList() const { return m_list; }
    QPushButton* writeButton() const { return m_write; }
    // The fqbn of the board chosen; "" when none is.
    std::string chosenFqbn() const;

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_write = nullptr;
};

// What writing a profile from the window came to.
struct ProfileWindowOutcome {
    bool done = false;      // the file is written
    bool cancelled = false; // the list was closed without a choice: nothing to say
    QString message;        // what to show: the file written, or why nothing was
};

// Reads what program request.nomProg offers, lets the user choose the board in a
// ProfileBoardDialog, then writes the profile for it.
ProfileWindowOutcome writeProfileFromWindow(QWidget* parent, ProfileExportRequest request);

} // namespace orvelin
