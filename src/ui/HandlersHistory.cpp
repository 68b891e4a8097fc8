#include "ui/FormMain.h"
#include "ui/HistoryWindow.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/NameRules.h"

#include <QLineEdit>

#include <filesystem>

namespace orvelin {

// Menu "Fichier" -> "Historique…": the history of the program named in the name field
// (as "OK" reads it: spaces removed, the spelling of an existing folder that looks the
// same), in a modal window.
void FormMain::AffHistorique() {
    const AppState& s = m_state;
    QString typed = TextBox1->text();
    typed.remove(QChar(u' '));
    const std::string name = typed.toStdString();
    const PathRules rules = hostRules();
    if (name.empty() || s.RepertApplis.empty() || nameProblem(name, rules)) {
        showMessage(tr("Erreur : taper d'abord le nom d'un programme existant, puis "
                       "« Fichier » → « Historique… »"));
        return;
    }
    const std::string spelled = existingSpelling(s.RepertApplis, name, rules);
    const std::string folder = nativeForm(joinPath(s.RepertApplis, spelled, rules), rules);
    std::error_code ec;
    if (!std::filesystem::is_directory(toFsPath(folder), ec)) {
        showMessage(tr("Erreur : le programme « %1 » n'est pas dans le répertoire des "
                       "applications")
                        .arg(QString::fromStdString(spelled)));
        return;
    }
    openHistory(QString::fromStdString(spelled), folder);
}

void FormMain::openHistory(const QString& programName, const std::string& programFolder) {
    const AppState& s = m_state;
    auto* window = new HistoryWindow(
        {programFolder, s.YamlName, s.YamlFile, s.CartesPath, s.RepertApplis, s.PathExe},
        programName, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFont(font());
    window->show();
}

} // namespace orvelin
