#include "ui/FormMain.h"

#include "ui/AlertWindow.h"
#include "workspace/files/Paths.h"
#include "workspace/operations/Export.h"
#include "workspace/operations/Import.h"

#include <QFileInfo>
#include <QLineEdit>

#include <iostream>

namespace orvelin {
namespace {

// The name field's text as a program's name: without its spaces, as "OK" takes it.
std::string programNameOf(const QLineEdit* field) {
    QString name = field->text();
    name.remove(QChar(u' '));
    return name.toStdString();
}

} // namespace

void FormMain::PartageProg() {
    const AppState& s = m_state;
    const std::string name = programNameOf(TextBox1);
    if (name.empty()) {
        showMessage(tr("Erreur : saisir dans le champ du nom le programme à partager"));
        return;
    }
    const QString suggested =
        QString::fromStdString(lastComponent(name, hostRules())) + QStringLiteral(".zip");
    const QString chosen = choosers().chooseSaveFile(this, suggested);
    if (chosen.isEmpty())
        return;
    ProgramExportRequest request;
    request.RepertApplis = s.RepertApplis;
    request.YamlName = s.YamlName;
    request.NomProg = name;
    request.target = chosen.toStdString();
    request.replace = true; // the chooser asked before naming an existing file
    const ProgramExportOutcome outcome = exportProgram(request);
    if (!outcome.done)
        std::cerr << outcome.message << std::endl;
    showMessage(QString::fromStdString(outcome.message));
}

void FormMain::ImportProg() {
    const AppState& s = m_state;
    const std::string name = programNameOf(TextBox1);
    if (name.empty()) {
        showMessage(tr("Erreur : saisir dans le champ du nom le nom du nouveau programme"));
        return;
    }
    const QString chosen = choosers().chooseFile(this);
    if (chosen.isEmpty())
        return;
    // A zip archive, or a file of a sketch folder (its sketch.yaml): that folder.
    const QFileInfo file(chosen);
    const QString source = file.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0
                               ? chosen
                               : file.absolutePath();
    ImportRequest request;
    request.source = source.toStdString();
    request.NomProg = name;
    request.CartesPath = s.CartesPath;
    request.RepertApplis = s.RepertApplis;
    request.YamlFile = s.YamlFile;
    request.YamlName = s.YamlName;
    request.iconFile = folderIconFile();
    const ImportOutcome outcome = importProgram(request);
    if (outcome.result != ImportOutcome::Result::Done) {
        std::cerr << outcome.message << std::endl;
        showMessage(QString::fromStdString(outcome.message));
        return;
    }
    showMessage(QString::fromStdString(outcome.message));
    offerProgramNames();
    // A new board version: the red reminder says what to install in it, and from where.
    if (outcome.plan.newBoard && m_alert)
        m_alert->showText(QString::fromStdString(installReminder(outcome.plan)));
}

} // namespace orvelin
