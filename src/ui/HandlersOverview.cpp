#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"
#include "ui/ProfileWindow.h"

#include <QLineEdit>

namespace orvelin {

// Menu "Fichier" -> "Versions de cartes et programmes…": the board versions and the
// programs of the folders in use now, in a modal window that counts sizes while it is
// open.
void FormMain::AffVersions() {
    const AppState& s = m_state;
    auto* window = new OverviewWindow({s.CartesPath, s.RepertApplis, s.YamlName, s.YamlFile}, this,
                                      s.PathExe);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFont(font());
    window->show();
}

// Menu "Fichier" -> "Écrire le profil de construction…": the build profile of the
// program named in the name field, for a board chosen from its board version's list.
void FormMain::ExporterProfil() {
    const QString name = TextBox1->text().trimmed();
    if (name.isEmpty()) {
        showMessage(tr("Écrire d'abord le nom du programme, puis choisir de nouveau "
                       "« Écrire le profil de construction… »."));
        return;
    }
    const AppState& s = m_state;
    const ProfileWindowOutcome outcome =
        writeProfileFromWindow(this, {s.RepertApplis, s.YamlName, name.toStdString(), {}});
    if (!outcome.cancelled)
        showMessage(outcome.message);
}

} // namespace orvelin
