#pragma once
// The main window: every control, created hidden at fixed places, and the handlers
// that walk the user from setup to a created or reopened program.

#include "app/AppState.h"
#include "app/StartupValues.h"
#include "ui/Choosers.h"
#include "ui/Steps.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QAction;
class QComboBox;
class QCompleter;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShortcut;
class QWidget;

namespace orvelin {

class AlertWindow;
class CorrectionSnapshot;
class GuideWindow;
struct ControlRow;

class FormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit FormMain(const StartupValues& values, QWidget* parent = nullptr);
    ~FormMain() override;

    // Start-up, after the window exists: the separate alert window (not owned; it
    // outlives this window), the menu bar, then all controls, hidden.
    void setAlertWindow(AlertWindow* alert);
    void createMenus();
    void createControls();

    AppState& state() { return m_state; }
    const StartupValues& startupValues() const { return m_values; }

    // Seams for tests: the choosers, and the pause before the alert window.
    void setChoosers(std::unique_ptr<Choosers> choosers);
    void setAlertPause(std::chrono::milliseconds pause) { m_alertPause = pause; }
    std::chrono::milliseconds alertPause() const { return m_alertPause; }

    // Show / hide. visible places the control at its fixed position (a label that stays
    // inside the window fitted there again) and shows it; invisible hides it, keeping its
    // text and state. Which controls a step shows is the table of steps' (showStep).
    void visible(QWidget* control);
    void invisible(QWidget* control);
    // Sets a label's (or button's) text and resizes it to fit, shown or hidden. Labels
    // show it as plain text; a path, a message or a note too long for the room left in
    // the window shows the middle of the paths it quotes (or of itself) elided, the whole
    // text being its tooltip.
    void setText(QWidget* control, const QString& text);
    // A setting's path beside its question, in the system's own form ("\" on Windows).
    void setPathText(QWidget* control, const std::string& path);
    // Moves a control for good: its fixed position becomes pos.
    void moveControl(QWidget* control, QPoint pos);
    // Offers the programs of the applications folder in the name field (read now).
    void offerProgramNames();

    // The radio buttons' shared value: "-1" until one is chosen, then "O" or "N".
    const QString& varbout() const { return m_varbout; }

    // Runs a handler under the failure rule: an exception abandons it, goes to the error
    // output, and is shown in red in Messereur as "Erreur : " and its description.
    void guarded(void (FormMain::*handler)());

    // The start's two ways in: the three questions of the first use (the focus in the
    // executable's field), or the saved settings `p` with OK to confirm them.
    void showFirstUse();
    void showSavedSettings(const Param& p);
    // The red message under everything (Messereur): shown, and whether it holds one.
    void showMessage(const QString& text);
    bool hasMessage() const;

    // Handlers.
    void Quitter();
    void RazParam();
    void AffAbout();
    void AffInfo();
    // Opens the window "Guide d'utilisation" (one for the run, brought to the front when
    // it is open already).
    void AffGuide();
    // Opens the window "Versions de cartes et programmes" (modal).
    void AffVersions();
    // Opens the history of the program named in the name field (HandlersHistory.cpp).
    void AffHistorique();
    // Opens the window "Historique" of the program in programFolder (modal).
    void openHistory(const QString& programName, const std::string& programFolder);
    // "Fichier" -> the build profile of the program named in the name field.
    void ExporterProfil();
    // "Fichier" -> share the program named in the name field as a zip archive (a save
    // chooser names it), and take a shared program in (an open chooser: a zip, or any
    // file of a sketch folder holding a sketch.yaml) as the program named there.
    void PartageProg();
    void ImportProg();
    void ClicButtonOk9();
    void ClicBoutYaml();
    void ClicBoutParam();
    void ClicButtonSelect();
    void ClicButtonOk0();
    void ClicButtonOk1();
    void on_select_carte();
    void ClicButtonValid();
    void BoutRad_sel();
    // Correcting the settings one by one (HandlersCorrect.cpp): the first-use questions
    // again, filled in; OK (ClicButtonOk0) saves them, Annuler or Escape keeps all.
    void ModifParam();
    void ClicBoutAnnuler();
    bool correcting() const { return m_correction != nullptr; }
    // Checks the settings in the state and shows under them those that no longer hold,
    // then the ARDUINO_* environment variables the IDE would read in their place.
    void showSettingsCheck();

    // The name field changed after its "OK": the window goes back to the name step, so
    // that nothing acts on a name it no longer shows.
    void backToNameStep();

    // Writes the parameter file from the state when CreParam or ModParam is set.
    void saveParam();
    // Shows the alert window naming the board to install.
    void show_alerte(const std::string& cartename);

signals:
    // The run is over: the event loop ends with this exit status.
    void runEnded(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Controls, in creation order (names as in the window's table, each the control's
    // objectName, by which the tests find it).
    QLabel* LabExArdui = nullptr;
    QLabel* LabExeArd1 = nullptr;
    QLabel* LabExeArd2 = nullptr;
    QLineEdit* TBExeArd = nullptr;
    QPushButton* ButtonOK9 = nullptr;
    QLabel* Label0 = nullptr;
    QPushButton* BoutYaml = nullptr;
    QLabel* LabYaml1 = nullptr;
    QLabel* LabYaml2 = nullptr;
    QPushButton* BoutParam = nullptr;
    QLabel* Labela = nullptr;
    QLabel* Labelb = nullptr;
    QLabel* Labelc = nullptr;
    QPushButton* ButtonSelect = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* ButtonOK0 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* TextBox1 = nullptr;
    QPushButton* ButtonOK1 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* ComboBox = nullptr;
    QLabel* MessModif = nullptr;
    QRadioButton* RadioBout1 = nullptr;
    QRadioButton* RadioBout2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* TextBox = nullptr;
    QPushButton* Boutonvalid = nullptr;
    QLabel* Messereur = nullptr;
    // Under the question for an existing program: the board version it uses now.
    QLabel* LabCarteActu = nullptr;
    // Under the settings: those that no longer hold, in red (HandlersCorrect.cpp).
    QLabel* LabVerif = nullptr;
    // Leaves a correction of the settings, keeping everything as it was.
    QPushButton* BoutAnnuler = nullptr;

    // The window's table of controls (FormMain.cpp).
    static std::span<const ControlRow> controlRows();
    // The control named `name` in the table of steps.
    QWidget* controlNamed(const char* name) const;
    // Shows and hides the controls as the table of steps (Steps.cpp) says for `step`;
    // `before`, the correction's snapshot, for the controls shown as before it.
    void showStep(Step step, const CorrectionSnapshot* before = nullptr);

    // The correction's side of the menu entry: greyed when there is nothing to correct,
    // and Escape, which leaves a correction.
    void watchCorrectionEntry(QAction* entry);
    // OK during a correction: the settings saved, then the program-name step.
    void finishCorrection();
    // The settings check in one line, once the name step takes the room below it.
    void shortenSettingsCheck();

    // Destroys the main window (later, once the current handler returns).
    void destroyWindow();
    Choosers& choosers();
    // The failure rule's report: error output, and Messereur in red.
    void reportFailure(const QString& description);
    // The icon a new program's folder is marked with, as this system's decoration takes it.
    std::string folderIconFile() const;
    // text as a label that must stay inside the window shows it where it stands.
    QString fittedText(const QLabel* label, const QString& text) const;
    // A label that stays inside the window: its whole text fitted again where it stands.
    void refit(QWidget* control);
    // Return or Enter on a push button of the window, or on the board-version list.
    bool enterPressed(QObject* watched, QKeyEvent* event);

    StartupValues m_values;
    AppState m_state;
    QPointer<AlertWindow> m_alert;
    // The guide's window, made at its first opening; closing it only hides it.
    QPointer<GuideWindow> m_guide;
    std::unique_ptr<Choosers> m_choosers;
    std::chrono::milliseconds m_alertPause{4000};
    QString m_varbout = QStringLiteral("-1");
    QWidget* m_client = nullptr;
    bool m_ending = false;
    // The name field's list of programs, made when it is first filled.
    QCompleter* m_programs = nullptr;
    // Enter has just chosen an entry of that list: it fills the field and presses nothing.
    bool m_enterChoseProgram = false;
    // The name field's text at the last "OK" beside it, and whether it changed since.
    std::optional<QString> m_confirmedName;
    bool m_nameEdited = false;
    // Messereur holds the refusal of the last "Valider".
    bool m_validRefused = false;
    // How many of the settings check's lines name an environment variable (the last ones).
    int m_environmentChecks = 0;
    // While the settings are being corrected: the window and the state as they were.
    std::unique_ptr<CorrectionSnapshot> m_correction;
    QAction* m_correctionEntry = nullptr; // owned by its menu
    QShortcut* m_leaveCorrection = nullptr;
};

} // namespace orvelin
