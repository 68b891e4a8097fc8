#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"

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

} // namespace orvelin
