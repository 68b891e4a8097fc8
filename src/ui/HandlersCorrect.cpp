// Correcting the settings without starting over: "Param" → "Modifier les paramètres…"
// brings the first-use questions back, filled with the current values, each changeable
// alone through its own control, chooser and check; OK saves the parameter file and goes
// on to the program name; Annuler or Escape leaves the window and the state as they were.
// And at a returning start, the settings that no longer hold, shown in red under them,
// with the ARDUINO_* environment variables that the IDE would read over them.

#include "ui/FormMain.h"

#include "ui/CorrectionSnapshot.h"

#include "settings/ParamFile.h"
#include "settings/SettingsCheck.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Trace.h"
#include "workspace/platform/Environment.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <iostream>
#include <utility>
#include <vector>

namespace orvelin {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The space between the settings' rows and OK / Annuler.
constexpr int kCheckWidth = 640;

} // namespace

void FormMain::watchCorrectionEntry(QAction* entry) {
    m_correctionEntry = entry;
    // Nothing to correct yet while the first-use questions are asked, nor during a
    // correction.
    if (auto* menu = qobject_cast<QMenu*>(entry->parent()))
        connect(menu, &QMenu::aboutToShow, this,
                [this] { m_correctionEntry->setEnabled(!m_state.CreParam && !correcting()); });
    m_leaveCorrection = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_leaveCorrection->setContext(Qt::WindowShortcut);
    m_leaveCorrection->setEnabled(false);
    connect(m_leaveCorrection, &QShortcut::activated, this, [this] {
        if (correcting())
            guarded(&FormMain::ClicBoutAnnuler);
    });
}

void FormMain::ModifParam() {
    if (m_state.CreParam || correcting())
        return;
    auto before = std::make_unique<CorrectionSnapshot>(m_client, m_state, m_programs != nullptr);

    // An IDE updated under a new file name beside the old one is proposed, filled in.
    const std::optional<std::string> updated = findUpdatedIde(m_state.PathExe, hostRules());
    if (updated)
        trace("IDE mis à jour trouvé : " + shownPath(*updated));

    m_correction = std::move(before);
    m_leaveCorrection->setEnabled(true);

    const QString exe = qs(updated ? *updated : m_state.PathExe);
    TBExeArd->setText(exe);
    TBExeArd->setToolTip(exe);
    // Back at its place, and in the Tab order again, until it takes the path.
    moveControl(ButtonOK9, QPoint(690, 10));
    ButtonOK9->setFocusPolicy(Qt::StrongFocus);
    // Each question with its current answer beside it; answered again, the row shows the
    // new answer as at first use.
    setPathText(LabYaml2, m_state.YamlFile);
    setPathText(Labelb, m_state.CartesPath);
    setText(Labelc, updated ? tr("Nouvelle version de l'IDE Arduino trouvée, proposée "
                                 "ci-dessus : OK pour l'enregistrer, Annuler pour laisser "
                                 "tout comme avant")
                            : tr("Changer un paramètre puis OK pour enregistrer ; Annuler "
                                 "laisse tout comme avant"));
    // Only the questions are in view: nothing of a later step can be pressed meanwhile.
    // What the start-up found stays in view while it is being corrected.
    showStep(Step::Correction);
    LabYaml2->move(BoutYaml->geometry().right() + 10, LabYaml2->y());
    refit(LabYaml2);
    Labelb->move(BoutParam->geometry().right() + 10, Labelb->y());
    refit(Labelb);
    TBExeArd->setFocus();
    TBExeArd->selectAll();
}

void FormMain::ClicBoutAnnuler() {
    if (!correcting())
        return;
    const std::unique_ptr<CorrectionSnapshot> before = std::move(m_correction);
    m_leaveCorrection->setEnabled(false);
    m_state = before->state();
    before->restore();
    // The name field offers the programs of the applications folder kept, not of one
    // chosen meanwhile; it offered none before the settings were confirmed.
    if (m_programs && !before->offeredPrograms()) {
        TextBox1->setCompleter(nullptr);
        // Forgotten before it goes: its popup's last events still pass the window's
        // event filter, which must not reach a completer half destroyed.
        QCompleter* programs = std::exchange(m_programs, nullptr);
        programs->popup()->removeEventFilter(this);
        QAbstractItemModel* names = programs->model();
        delete programs;
        delete names;
    } else if (m_programs) {
        offerProgramNames();
    }
}

void FormMain::finishCorrection() {
    // A path typed but not taken with its own OK is taken now, by the same rule.
    if (TBExeArd->isVisible())
        ClicButtonOk9();
    // Saved in either start mode: the correction is a request to save. A failed write
    // leaves the correction open, and the file as it was.
    const bool chosenFolder = m_state.ModParam;
    m_state.ModParam = true;
    try {
        saveParam();
    } catch (...) {
        m_state.ModParam = chosenFolder;
        throw;
    }
    m_state.ModParam = chosenFolder;

    const std::unique_ptr<CorrectionSnapshot> before = std::move(m_correction);
    m_leaveCorrection->setEnabled(false);

    // The settings as a returning start shows them, with their new values.
    AppState& s = m_state;
    setPathText(LabExeArd2, s.PathExe);
    setPathText(LabYaml2, s.YamlFile);
    setPathText(Labelb, s.CartesPath);
    setPathText(Label1, s.RepertApplis);

    // The program-name step from its start: a name, a list of board versions or an
    // answer found with the earlier settings no longer holds. Once shown, the list and
    // "Valider" stay.
    s.NomProg.clear();
    s.AppliPath.clear();
    s.YamlLocal.clear();
    s.ProgPath.clear();
    s.InoPath.clear();
    s.ArduiName.clear();
    s.ListCartes.clear();
    s.selection.reset();
    s.VersionCarte.clear();
    s.CarteSelPath.clear();
    s.NomCarte.clear();
    s.ErrMsg.clear();
    ComboBox->clear();
    setText(Messereur, QString());
    showStep(Step::Corrected, before.get());
    TextBox1->setFocus();
    offerProgramNames();

    showSettingsCheck();
    shortenSettingsCheck();
}

void FormMain::showSettingsCheck() {
    // The saved settings first, then the ARDUINO_* variables the IDE would read over its
    // configuration: this process's environment is the one the IDE inherits.
    std::vector<SettingProblem> found = checkSettings(m_state.settings());
    const std::vector<SettingProblem> environment =
        checkEnvironment(processEnvironment(), hostRules());
    found.insert(found.end(), environment.begin(), environment.end());
    m_environmentChecks = static_cast<int>(environment.size());
    QStringList lines;
    for (const SettingProblem& problem : found) {
        std::cerr << problem.message << std::endl;
        lines << qs(problem.message);
    }
    LabVerif->setWordWrap(true);
    LabVerif->setFixedWidth(kCheckWidth);
    const QString text = lines.join(QLatin1Char('\n'));
    setText(LabVerif, text);
    LabVerif->setToolTip(text);
    if (lines.isEmpty())
        invisible(LabVerif);
    else
        visible(LabVerif);
}

void FormMain::shortenSettingsCheck() {
    const QString all = LabVerif->toolTip();
    if (all.isEmpty() || !LabVerif->isVisible())
        return;
    // Below it the name step begins: what takes more than one line becomes one, with the
    // whole text in the tooltip.
    const int oneLine = LabVerif->fontMetrics().lineSpacing();
    if (LabVerif->heightForWidth(LabVerif->width()) < 2 * oneLine)
        return;
    const qsizetype variables = m_environmentChecks;
    const qsizetype settings = all.count(QLatin1Char('\n')) + 1 - variables;
    // One and more than one as two texts: French says "0 paramètre" and "1 paramètre"
    // alike, and the source texts are what a French run shows, with no translator.
    const QString settingsPart = settings == 1
                                     ? tr("Un paramètre ne tient plus")
                                     : tr("%1 paramètres ne tiennent plus").arg(settings);
    QString shortened;
    if (variables == 0)
        shortened = tr("%1 (détail en info-bulle) : %2")
                        .arg(settingsPart, qs(correctSettingsText()));
    else if (settings == 0)
        shortened = tr("%1 (détail en info-bulle)")
                        .arg(variables == 1
                                 ? tr("Une variable d'environnement ARDUINO_* est définie")
                                 : tr("%1 variables d'environnement ARDUINO_* sont définies")
                                       .arg(variables));
    else
        shortened = tr("%1 (détail en info-bulle)")
                        .arg(settingsPart +
                             (variables == 1 ? tr(", une variable ARDUINO_* définie")
                                             : tr(", %1 variables ARDUINO_* définies")
                                                   .arg(variables)));
    setText(LabVerif, shortened);
    LabVerif->setToolTip(all);
}

} // namespace orvelin
