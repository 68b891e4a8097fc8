#include "ui/FormMain.h"

#include "workspace/FileOps.h"
#include "workspace/IdeConfig.h"
#include "workspace/OpenPath.h"
#include "workspace/RunningIde.h"
#include "workspace/Trace.h"

#include <QLabel>

#include <filesystem>
#include <system_error>

namespace orvelin {

// Oui / Non to "Ce programme existe déjà, voulez-vous le modifier ?". Oui makes the
// program's own configuration the IDE's again, shows its Docs folder (or, for a folder
// without a configuration copy, the folder itself) in the file manager, and ends the
// run. Non asks for another name.
void FormMain::BoutRad_sel() {
    setText(Messereur, QString());
    if (m_varbout != QStringLiteral("O")) {
        setText(Messereur,
                QStringLiteral("Choisir dans ce cas un autre nom pour cette application"));
        return;
    }

    trace("YamlLocal = " + m_state.YamlLocal);
    trace("YamlPath = " + m_state.YamlPath);
    trace("ProgPath = " + m_state.ProgPath);
    trace("AppliPath = " + m_state.AppliPath);

    std::error_code ec;
    if (std::filesystem::exists(toFsPath(m_state.YamlLocal), ec)) {
        // A running IDE would keep the configuration it loaded: publish nothing then.
        refuseWhileIdeRunning(m_state.PathExe);
        publishConfig(m_state.YamlLocal, m_state.YamlPath);
        open_path(m_state.ProgPath);
    } else {
        open_path(m_state.AppliPath);
    }

    emit runEnded(0);
    destroyWindow();
}

} // namespace orvelin
