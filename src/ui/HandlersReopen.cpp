#include "ui/FormMain.h"

#include "workspace/files/Paths.h"
#include "workspace/files/Trace.h"
#include "workspace/operations/Reopening.h"

#include <QLabel>

#include <iostream>

namespace orvelin {

// Oui / Non to "Ce programme existe déjà, voulez-vous le modifier ?". Oui makes the
// program's own configuration the IDE's again, shows its Docs folder (or, for a folder
// without a configuration copy, the folder itself) in the file manager, and ends the
// run. Non asks for another name.
void FormMain::BoutRad_sel() {
    // The name field no longer shows the name the question was about.
    if (m_nameEdited)
        return;
    setText(Messereur, QString());
    if (m_varbout != QStringLiteral("O")) {
        setText(Messereur, tr("Choisir dans ce cas un autre nom pour cette application"));
        return;
    }

    trace("YamlLocal = " + shownPath(m_state.YamlLocal));
    trace("YamlPath = " + shownPath(m_state.YamlPath));
    trace("ProgPath = " + shownPath(m_state.ProgPath));
    trace("AppliPath = " + shownPath(m_state.AppliPath));

    const ReopenOutcome outcome =
        reopenProgram({m_state.YamlLocal, m_state.YamlPath, m_state.ProgPath, m_state.AppliPath,
                       m_state.RepertApplis, m_state.CartesPath, m_state.PathExe});
    if (!outcome.done) {
        std::cerr << outcome.message << std::endl;
        setText(Messereur, QString::fromStdString(outcome.message));
        visible(Messereur);
        return;
    }

    emit runEnded(0);
    destroyWindow();
}

} // namespace orvelin
