#include "ui/FormMain.h"

#include "settings/ParamFile.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/Trace.h"

#include <QLabel>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {

void FormMain::RazParam() {
    // The same path as the one loaded at start: the working folder of the start.
    const std::string path = paramFilePathFor(m_values.LocActu);
    const fs::path file = toFsPath(path);
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (!fs::exists(st))
        return; // nothing to erase: the run goes on

    // A folder of that name is no parameter file: it is left alone.
    if (fs::is_directory(st))
        throw FileError(tr("impossible de supprimer %1 : c'est un dossier")
                            .arg(QString::fromStdString(quotedPath(path)))
                            .toStdString());
    const bool removed = fs::remove(file, ec);
    if (ec)
        throw FileError(tr("impossible de supprimer %1 : %2")
                            .arg(QString::fromStdString(quotedPath(path)),
                                 QString::fromStdString(systemReason(ec)))
                            .toStdString());
    if (!removed)
        return; // gone meanwhile: nothing was erased

    trace("Fichier '" + shownPath(path) + "' supprimé");
    emit runEnded(0);
    destroyWindow();
}

void FormMain::saveParam() {
    if (!m_state.CreParam && !m_state.ModParam)
        return;
    trace("FiParam = " + shownPath(m_state.FiParam));
    trace("CartesPath = " + shownPath(m_state.CartesPath));
    trace("YamlPath = " + shownPath(m_state.YamlPath));
    trace("YamlFile = " + shownPath(m_state.YamlFile));
    trace("RepertApplis = " + shownPath(m_state.RepertApplis));

    saveParamFile(toFsPath(m_state.FiParam), m_state.settings());

    setText(Labelc,
            tr("Paramètres enregistrés dans : %1").arg(QString::fromStdString(shownPath(m_state.FiParam))));
    visible(Labelc);
}

} // namespace orvelin
