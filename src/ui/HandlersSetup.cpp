// The setup questions, the applications folder, and the program name with the
// workspace paths derived from it.

#include "ui/FormMain.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/files/Trace.h"
#include "workspace/operations/Moving.h"
#include "workspace/program/Boards.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/NameRules.h"
#include "workspace/program/Sketch.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Whether anything (folder, file, or link, even a broken one) is at path.
bool somethingAt(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(toFsPath(path), ec);
    if (ec && st.type() != fs::file_type::not_found)
        throw FileError(QCoreApplication::translate("orvelin::FormMain",
                                                    "impossible de savoir si %1 existe : %2")
                            .arg(qs(quotedPath(path)), qs(systemReason(ec)))
                            .toStdString());
    return fs::exists(st);
}

} // namespace

void FormMain::showFirstUse() {
    m_state.CreParam = true;
    showStep(Step::FirstUse);
    TBExeArd->setFocus();
}

void FormMain::showSavedSettings(const Param& p) {
    m_state.takeSettings(p);
    trace("YamlName= " + m_state.YamlName);
    setPathText(LabExeArd2, m_state.PathExe);
    setPathText(Labelb, m_state.CartesPath);
    setPathText(Label1, m_state.RepertApplis);
    setPathText(LabYaml2, p.YamlFile);
    setText(Labelc, tr("(Paramètres ci-dessus issus de %1").arg(qs(shownPath(m_state.FiParam))));
    showStep(Step::SavedSettings);
}

void FormMain::showMessage(const QString& text) {
    setText(Messereur, text);
    visible(Messereur);
}

bool FormMain::hasMessage() const {
    return !Messereur->text().isEmpty();
}

void FormMain::ClicButtonOk9() {
    QString typed = TBExeArd->text();
    typed.remove(QLatin1Char('"'));
    const std::string path = typed.toStdString();
    // A shorter text cannot be an executable's full path: it is ignored without a word.
    if (characterCount(path) <= 10)
        return;
    m_state.PathExe = slashForm(path);
    trace("PathExe = " + shownPath(m_state.PathExe));
    setPathText(LabExeArd2, m_state.PathExe);
    showStep(Step::ExeGiven);
    // Out of sight on the window's right edge; it is not hidden.
    moveControl(ButtonOK9, QPoint(750, 10));
    // Out of sight, so out of the Tab order too.
    ButtonOK9->setFocusPolicy(Qt::NoFocus);
}

void FormMain::ClicBoutYaml() {
    const QString chosen = choosers().chooseFile(this);
    if (chosen.isEmpty())
        return;
    const std::string path = chosen.toStdString();
    m_state.YamlPath = folderPart(path, hostRules());
    trace("- YamlPath = " + shownPath(m_state.YamlPath));
    const std::string cwd = isAbsolute(path, hostRules()) ? std::string() : currentFolder();
    m_state.YamlFile = slashForm(absoluteNormalised(path, cwd, hostRules()));
    trace("- YamlFile = " + shownPath(m_state.YamlFile));
    m_state.YamlName = lastComponent(m_state.YamlFile, hostRules());
    trace("- YamlName = " + m_state.YamlName);
    setPathText(LabYaml2, chosen.toStdString());
    showStep(Step::YamlGiven);
}

void FormMain::ClicBoutParam() {
    const QString chosen = choosers().chooseFolder(this);
    if (chosen.isEmpty())
        return;
    m_state.CartesPath = chosen.toStdString();
    setPathText(Labelb, chosen.toStdString());
    showStep(Step::BoardsFolderGiven);
}

void FormMain::ClicButtonSelect() {
    const QString chosen = choosers().chooseFolder(this);
    if (chosen.isEmpty())
        return;
    m_state.ModParam = true;
    m_state.RepertApplis = chosen.toStdString();
    setPathText(Label1, m_state.RepertApplis);
    showStep(Step::AppsFolderGiven);
    offerProgramNames();
}

void FormMain::ClicButtonOk0() {
    // During a correction OK saves the corrected settings (HandlersCorrect.cpp).
    if (correcting())
        return finishCorrection();
    shortenSettingsCheck();
    showStep(Step::Name);
    TextBox1->setFocus();
    offerProgramNames();
    saveParam();
}

void FormMain::ClicButtonOk1() {
    AppState& s = m_state;
    // From now on the window acts on this text: changing it takes it back here.
    m_confirmedName = TextBox1->text();
    m_nameEdited = false;
    // Only the space character goes; other white space stays in the name.
    QString name = TextBox1->text();
    name.remove(QChar(u' '));
    s.NomProg = name.toStdString();

    showStep(Step::NameGiven);

    // Counted as the user sees it: a decomposed accent is no character of its own.
    if (visibleCharacterCount(s.NomProg) <= 3) {
        setText(MessModif, tr("Le nom du programme doit avoir plus de 3 caractères"));
        return;
    }
    // The name is joined to the applications folder: it must name a folder inside it.
    if (const auto problem = nameProblem(s.NomProg, hostRules())) {
        setText(MessModif, qs(programNameMessage(*problem)));
        return;
    }

    const PathRules rules = hostRules();
    // A name that looks like an existing program's folder (the same text in another
    // Unicode form) is that program, spelled as its folder is.
    s.NomProg = existingSpelling(s.RepertApplis, s.NomProg, rules);
    s.AppliPath = joinSlash(s.RepertApplis, s.NomProg, rules);
    s.YamlLocal = joinSlash(s.AppliPath, s.YamlName, rules);
    s.ProgPath = joinSlash(s.AppliPath, "Docs", rules);
    s.InoPath = joinSlash(s.ProgPath, s.NomProg + "_v1", rules);
    s.ArduiName = joinSlash(s.InoPath, sketchFileName(s.NomProg, rules), rules);

    trace("YamlLocal = " + shownPath(s.YamlLocal));
    trace("YamlPath = " + shownPath(s.YamlPath));
    trace("ProgPath = " + shownPath(s.ProgPath));
    trace("AppliPath = " + shownPath(s.AppliPath));
    trace("CartesPath = " + shownPath(s.CartesPath));
    trace("InoPath = " + shownPath(s.InoPath));
    trace("ArduiName = " + shownPath(s.ArduiName));

    // Throws when the board-versions folder cannot be listed: the earlier list stays.
    s.ListCartes = boardChoices(s.CartesPath);

    showStep(Step::BoardChoice);
    ComboBox->clear();
    for (const std::string& entry : s.ListCartes)
        ComboBox->addItem(qs(boardChoiceText(entry)), qs(entry));
    // The choice made earlier stays: it is still shown when the new list offers it.
    ComboBox->setCurrentIndex(s.selection ? ComboBox->findData(qs(*s.selection)) : -1);
    // "Valider", and a new board version's field, as the choice shown asks.
    if (ComboBox->currentIndex() < 0)
        showStep(Step::NoBoard);
    else if (ComboBox->currentData().toString() == qs(std::string(kAutreCarte)))
        showStep(Step::OtherBoard);
    else
        showStep(Step::ListedBoard);

    if (somethingAt(s.AppliPath)) {
        setText(MessModif, tr("Ce programme existe déjà, voulez-vous le modifier ?"));
        // "Valider" moves it to the version chosen in the list: say which it uses now.
        setText(LabCarteActu, qs(currentBoardVersionText(s.YamlLocal, s.CartesPath)));
        showStep(Step::Question);
    } else {
        setText(MessModif, tr("Ceci est un nouveau programme"));
        showStep(Step::NewProgram);
        setText(Messereur, QString());
    }
}

} // namespace orvelin
