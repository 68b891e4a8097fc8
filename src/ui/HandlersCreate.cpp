#include "ui/FormMain.h"

#include "ui/AlertWindow.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Trace.h"
#include "workspace/operations/BoardChoice.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Validation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <iostream>
#include <thread>

namespace orvelin {

std::string FormMain::folderIconFile() const {
#ifdef _WIN32
    return m_values.iconPath;
#else
    return joinPath(m_values.resourceFolder, "Tovique.png", hostRules());
#endif
}

void FormMain::on_select_carte() {
    AppState& s = m_state;
    setText(Messereur, QString());
    // The entry's value: a version's name, or kAutreCarte whatever the list shows.
    const std::string entry = ComboBox->currentData().toString().toStdString();
    s.selection = entry;
    s.VersionCarte = entry;
    if (entry == kAutreCarte) {
        setText(Label4, tr("Entrer le nom de la nouvelle version de carte"));
        showStep(Step::OtherBoard);
        TextBox->clear();
        TextBox->setFocus();
    } else {
        s.CarteSelPath = listedBoardPath(s.CartesPath, entry, hostRules());
        showStep(Step::ListedBoard);
        trace("CarteSelPath= " + shownPath(s.CarteSelPath));
    }
}

void FormMain::ClicButtonValid() {
    // The name field no longer shows the confirmed name: nothing to validate.
    if (m_nameEdited)
        return;
    AppState& s = m_state;
    s.ErrMsg.clear();
    setText(Messereur, QString());
    TextBox->setEnabled(false);
    ComboBox->setEnabled(false);
    // After any failure the user may correct the cause and press "Valider" again.
    const auto refuse = [this](const std::string& message) {
        setText(Messereur, QString::fromStdString(message));
        visible(Messereur);
        m_validRefused = true;
        TextBox->setEnabled(true);
        ComboBox->setEnabled(true);
    };

    CreationRequest request;
    request.selection = s.selection;
    request.typedBoardName = TextBox->text().toStdString();
    request.CartesPath = s.CartesPath;
    request.RepertApplis = s.RepertApplis;
    request.NomProg = s.NomProg;
    request.YamlFile = s.YamlFile;
    request.YamlPath = s.YamlPath;
    request.YamlName = s.YamlName;
    request.PathExe = s.PathExe;
    request.Datjour = s.Datjour;
    request.iconFile = folderIconFile();

    // Nothing is made unless every check passes. A program whose folder exists is
    // moved to the chosen board version rather than created.
    const ValidationOutcome validation = validateProgram(request);
    if (validation.VersionCarte)
        s.VersionCarte = *validation.VersionCarte;
    if (validation.CarteSelPath)
        s.CarteSelPath = *validation.CarteSelPath;
    s.ErrMsg = validation.ErrMsg;
    if (!validation.holds()) {
        refuse(s.ErrMsg);
        return;
    }
    s.NomCarte = validation.NomCarte;
    const bool newBoard = validation.CreaCarte;
    const CreationOutcome& outcome = validation.outcome;
    if (outcome.result != CreationOutcome::Result::Started) {
        std::cerr << outcome.message << std::endl;
        refuse(outcome.message);
        return;
    }

    destroyWindow();
    if (newBoard) {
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
