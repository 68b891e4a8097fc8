#include "ui/FormMain.h"

#include "ui/AlertWindow.h"
#include "workspace/BoardChoice.h"
#include "workspace/Decoration.h"
#include "workspace/FileOps.h"
#include "workspace/IdeConfig.h"
#include "workspace/Launch.h"
#include "workspace/Paths.h"
#include "workspace/RunningIde.h"
#include "workspace/Sketch.h"
#include "workspace/Trace.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The checks of "Valider" beyond the board-version choice. Each failing check
// overwrites the message, so the last failing one is shown.
std::string lastFailingCheck(const AppState& s, const std::string& programFolder,
                             std::string message) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(toFsPath(programFolder), ec)))
        message = "Erreur : ce programme existe déjà, répondre Oui pour le modifier";
    if (characterCount(s.NomProg) <= 3)
        message = "Le nom du programme doit avoir plus de 3 caractères";
    if (!fs::is_regular_file(toFsPath(s.YamlFile), ec))
        message = "Erreur : fichier de configuration de l'IDE introuvable";
    if (s.PathExe.empty())
        message = "Erreur : exécutable de l'IDE non renseigné";
    // The IDE reads its configuration only when it starts: while it runs, a hand-over
    // would look like success and leave it on another program's boards and libraries.
    if (isIdeRunning(s.PathExe))
        message = "Erreur : l'IDE Arduino est déjà ouvert, le fermer puis recommencer";
    if (s.RepertApplis.empty())
        message = "Erreur : saisir le chemin du répertoire des applications";
    if (s.NomProg.empty())
        message = "Erreur : saisir un nom de programme";
    return message;
}

} // namespace

void FormMain::on_select_carte() {
    AppState& s = m_state;
    setText(Messereur, QString());
    const std::string entry = ComboBox->currentText().toStdString();
    s.selection = entry;
    s.VersionCarte = entry;
    visible(Boutonvalid);
    if (entry == kAutreCarte) {
        setText(Label4, QStringLiteral("Entrer le nom de la nouvelle version de carte"));
        visible(Label4);
        visible(TextBox);
        TextBox->clear();
        TextBox->setFocus();
    } else {
        s.CarteSelPath = listedBoardPath(s.CartesPath, entry, hostRules());
        invisible(Label4);
        invisible(TextBox);
        trace("CarteSelPath= " + s.CarteSelPath);
    }
}

void FormMain::ClicButtonValid() {
    AppState& s = m_state;
    s.ErrMsg.clear();
    setText(Messereur, QString());
    TextBox->setEnabled(false);
    ComboBox->setEnabled(false);
    const auto enableChoice = [this] {
        TextBox->setEnabled(true);
        ComboBox->setEnabled(true);
    };

    bool CreaCarte = false;
    ProgramLayout layout;
    try {
        const BoardResolution board =
            resolveBoardChoice(s.selection, TextBox->text().toStdString(), s.CartesPath);
        if (board.VersionCarte)
            s.VersionCarte = *board.VersionCarte;
        if (board.CarteSelPath)
            s.CarteSelPath = *board.CarteSelPath;
        CreaCarte = board.CreaCarte;
        s.ErrMsg = board.ErrMsg;

        layout = programLayout(s.RepertApplis, s.NomProg, hostRules());
        s.ErrMsg = lastFailingCheck(s, layout.programFolder, s.ErrMsg);
        if (!s.ErrMsg.empty()) {
            setText(Messereur, QString::fromStdString(s.ErrMsg));
            visible(Messereur);
            enableChoice();
            return;
        }

        s.NomCarte = lastComponent(s.VersionCarte, hostRules());

        // Nothing can refuse the creation any more: the new board version's folder first.
        if (CreaCarte)
            makeFolders(s.CarteSelPath);
        makeFolders(layout.programFolder);
        makeFolders(layout.docsFolder);
        makeFolders(layout.sketchFolder);
        writeFileAtomic(toFsPath(layout.sketchFile),
                        sketchText(s.NomProg, s.Datjour, s.NomCarte, nativeLineEnd()));

#ifdef _WIN32
        set_folder_icon_windows(layout.programFolder, m_values.iconPath);
#else
        set_folder_icon_linux(layout.programFolder,
                              joinPath(m_values.resourceFolder, "Tovique.png", hostRules()));
#endif

        const std::string copy = joinPath(layout.programFolder, s.YamlName, hostRules());
        makeProgramCopy(s.YamlFile, layout.programFolder, s.YamlName);
        rewriteConfigFile(copy, s.CarteSelPath, layout.programFolder);
        publishConfig(copy, s.YamlPath);

        startDetached(s.PathExe, {layout.sketchFolder});
    } catch (...) {
        // The user may correct the cause and press "Valider" again.
        enableChoice();
        throw;
    }

    destroyWindow();
    if (CreaCarte) {
        // Nothing else runs meanwhile: the window is gone and the alert comes after.
        std::this_thread::sleep_for(m_alertPause);
        show_alerte(s.NomCarte);
    } else {
        emit runEnded(0);
    }
}

void FormMain::show_alerte(const std::string& cartename) {
    if (m_alert)
        m_alert->showAlert(QString::fromStdString(cartename));
}

} // namespace orvelin
